/*
 * Builds question panels from fixture records and checks what they show, how they react to clicks
 * and what they ask the speaker to say. Most panels come through make(), where the record's level
 * and the display type together decide which side is to be recalled and which widgets exist. Child
 * widgets are reached by object name, and speech is observed as strings collected by a
 * RecordingSpeaker. The autoread setting is shared by the tests, so it is cleared before each of
 * them. The fixture has to be opened and filled before the first panel is made.
 */
#include "panelfixture.h"
#include "vetestmain.h"

#include "choicequestion.h"
#include "normalquestion.h"

#include <QLabel>
#include <QToolButton>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// Loads the record at the given level and lets the creator pick the panel class. The caller owns
// the result, and the tests hold it in a scoped pointer.
QuestionBase *make(int id, int level, VE_QUESTION_DISPLAY_TYPE display)
{
    return QuestionCreator::instance()->create(loadKrecord(id, level), nullptr, QVariant(), display);
}

// Returns null when the panel has no such child, which some tests use to prove that a widget was
// never built.
template <typename T> T *child(QWidget *panel, const char *name)
{
    return panel->findChild<T *>(QLatin1String(name));
}

// A hidden answer is a label painted transparent, not a hidden widget. The style sheet is compared
// as a whole, so any other text in it counts as shown.
bool transparent(QLabel *label)
{
    return label->styleSheet() == QLatin1String("color: transparent");
}

} // namespace

class TestNormalQuestion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
    }
    // Runs before every test function and every data row. The invalid variant stands for a setting
    // never made, the "default on" case of autoRead.
    void init() { setSetting("autoread", QVariant()); }

    // Display 3 is the study view and 2 the detail view. The last two columns go together: a side
    // to be recalled has the hand cursor and toggles on a click, another has the arrow and does
    // not.
    void targetView_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("questionText");
        QTest::addColumn<QString>("answerText");
        QTest::addColumn<int>("answerCursor");
        QTest::addColumn<bool>("answerClickToggles");

        const QString q = QStringLiteral("apple");
        const QString a = QStringLiteral("n. apple; the fruit");
        QTest::newRow("study, answer to recall")
            << 3 << 0 << q << a << int(Qt::PointingHandCursor) << true;
        // At level 1 the texts trade places: the question label shows the meaning and the answer
        // label shows "apple", so what is recalled always sits in the answer label.
        QTest::newRow("study, question to recall: reversed")
            << 3 << 1 << a << QStringLiteral("apple") << int(Qt::PointingHandCursor) << true;
        QTest::newRow("study, answer and sound mark")
            << 3 << 2 << q << a << int(Qt::PointingHandCursor) << true;
        QTest::newRow("study, nothing to recall")
            << 3 << 3 << q << a << int(Qt::ArrowCursor) << false;
        // Level 1 again, but the detail view keeps the texts in their normal places and makes
        // nothing a target.
        QTest::newRow("detail view never reversed")
            << 2 << 1 << q << a << int(Qt::ArrowCursor) << false;
    }
    void targetView()
    {
        QFETCH(int, display);
        QFETCH(int, level);
        QFETCH(int, answerCursor);
        QFETCH(bool, answerClickToggles);
        QScopedPointer<QuestionBase> panel(
            make(kCourseWord, level, VE_QUESTION_DISPLAY_TYPE(display)));
        auto *question = child<QLabel>(panel.data(), "q_normal");
        auto *answer = child<QLabel>(panel.data(), "a_normal");
        QVERIFY(question && answer);
        // QTEST fetches the expected value from the named column itself, which is why the two text
        // columns have no QFETCH above.
        QTEST(question->text(), "questionText");
        QTEST(answer->text(), "answerText");
        QCOMPARE(int(answer->cursor().shape()), answerCursor);
        // Selecting text and toggling by click exclude each other: a label that is a target offers
        // no text interaction.
        QCOMPARE(answer->textInteractionFlags() == Qt::NoTextInteraction, answerClickToggles);

        // The panel starts with the answer not shown, so after one press the flag equals the
        // column: true for a target, still false otherwise.
        QTest::mousePress(answer, Qt::LeftButton);
        QCOMPARE(panel->answerShown, answerClickToggles);
        // The question label always toggles.
        const bool before = panel->answerShown;
        QTest::mousePress(question, Qt::LeftButton);
        QCOMPARE(panel->answerShown, !before);
    }

    void answerHiddenWithoutMoving()
    {
        QScopedPointer<QuestionBase> panel(make(kCourseWord, 0, VE_QUESTION_DISPLAY_STUDY));
        // The panel gets a fixed size and is shown so that the layout has run and the geometry
        // compared below is a real one.
        panel->resize(400, 300);
        panel->show();
        auto *answer = child<QLabel>(panel.data(), "a_normal");
        panel->showAnswer(false);
        QVERIFY(transparent(answer));
        // Taken while the answer is transparent and compared once it is visible. Hiding the label
        // itself could let the layout move its neighbours.
        const QRect where = answer->geometry();
        panel->showAnswer(true);
        QVERIFY(!transparent(answer));
        QCOMPARE(answer->geometry(), where);
        QCOMPARE(answer->text(), QStringLiteral("n. apple; the fruit"));
    }

    void soundRow_data()
    {
        QTest::addColumn<int>("krecord");
        QTest::addColumn<int>("display");
        QTest::addColumn<bool>("soundMarkShown");
        QTest::addColumn<QString>("soundMarkText");
        QTest::addColumn<bool>("speakerShown");
        QTest::addColumn<bool>("autoReadShown");
        QTest::newRow("pronounced with sound mark")
            << int(kCourseWord) << 3 << true << QStringLiteral("[ˈæpl]") << true << true;
        // A missing sound mark hides only its label; the speaker and the auto-read switch depend
        // on whether the record is pronounced.
        QTest::newRow("pronounced without sound mark")
            << int(kCourseEmpty) << 3 << false << QString() << true << true;
        // The reverse case: the mark is shown as text although nothing can be spoken, so both
        // buttons are away.
        QTest::newRow("not pronounced") << int(kSilentWord) << 3 << true << QStringLiteral("[hʌʃ]")
                                        << false << false;
        QTest::newRow("detail view, pronounced")
            << int(kCourseWord) << 2 << true << QStringLiteral("[ˈæpl]") << true << false;
    }
    void soundRow()
    {
        QFETCH(int, krecord);
        QFETCH(int, display);
        QFETCH(bool, soundMarkShown);
        QFETCH(bool, speakerShown);
        QFETCH(bool, autoReadShown);
        QScopedPointer<QuestionBase> panel(make(krecord, 0, VE_QUESTION_DISPLAY_TYPE(display)));
        auto *mark = child<QLabel>(panel.data(), "soundmark_normal");
        auto *speaker = child<QToolButton>(panel.data(), "speaker");
        auto *autoRead = child<QToolButton>(panel.data(), "autoReadSwitch");
        QVERIFY(mark && speaker);
        // The panel is never shown in this test, so isVisible() would be false throughout.
        // isHidden() reports the explicit state of each child.
        QCOMPARE(!mark->isHidden(), soundMarkShown);
        if (soundMarkShown)
            QTEST(mark->text(), "soundMarkText");
        QCOMPARE(!speaker->isHidden(), speakerShown);
        // The switch may be missing altogether or merely hidden; both count as not shown.
        QCOMPARE(autoRead && !autoRead->isHidden(), autoReadShown);
        QCOMPARE(speaker->toolTip(), QStringLiteral("hotKey: R/r"));
        // The tool tip names the hot key, so it has to disappear when hot keys are turned off.
        panel->setSupportHotKey(false);
        QCOMPARE(speaker->toolTip(), QString());
    }

    // In the study view the same record still gets both widgets, with the speaker hidden. The
    // detail view does not build them at all, so code looking them up must expect null.
    void detailWithoutSoundRowForSilentKbase()
    {
        QScopedPointer<QuestionBase> panel(make(kSilentWord, 0, VE_QUESTION_DISPLAY_DETAIL));
        QVERIFY(!child<QLabel>(panel.data(), "soundmark_normal"));
        QVERIFY(!child<QToolButton>(panel.data(), "speaker"));
    }

    void soundMarkClicks()
    {
        // Declared before the panel and therefore destroyed after it, so that calls made while the
        // panel goes away still find the recorder.
        RecordingSpeaker speaker;
        // Not a target: a click speaks.
        QScopedPointer<QuestionBase> panel(make(kCourseWord, 0, VE_QUESTION_DISPLAY_STUDY));
        // Building a panel already records a call, which has to go before the click is judged.
        speaker.calls.clear();
        QTest::mousePress(child<QLabel>(panel.data(), "soundmark_normal"), Qt::LeftButton);
        // The number after the record's id matches the display type, 3 for the study view.
        QCOMPARE(speaker.calls, QStringList{"speak " + krecordId(kCourseWord) + " 3"});
        QVERIFY(!panel->answerShown);

        // A target (level 2): hidden with the answer, and a click toggles.
        panel.reset(make(kCourseWord, 2, VE_QUESTION_DISPLAY_STUDY));
        auto *mark = child<QLabel>(panel.data(), "soundmark_normal");
        panel->showAnswer(false);
        QVERIFY(transparent(mark));
        // With auto-read on, showing the answer would speak by itself. Switched off, an empty
        // record proves that the click on a target only toggles.
        setSetting("autoread", false);
        speaker.calls.clear();
        QTest::mousePress(mark, Qt::LeftButton);
        QVERIFY(panel->answerShown);
        QVERIFY(!transparent(mark));
        QVERIFY(speaker.calls.isEmpty());
    }

    void autoRead_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("krecord");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("default on") << QVariant() << int(kCourseWord) << true;
        QTest::newRow("off") << QVariant(false) << int(kCourseWord) << false;
        QTest::newRow("on, not pronounced") << QVariant(true) << int(kSilentWord) << false;
    }
    void autoRead()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, krecord);
        QFETCH(bool, spoken);
        setSetting("autoread", setting);
        RecordingSpeaker speaker;
        QScopedPointer<QuestionBase> panel(make(krecord, 0, VE_QUESTION_DISPLAY_STUDY));
        // Building the panel clears the speaker once and says nothing, even with auto-read on;
        // speech waits for the answer to be shown.
        QCOMPARE(speaker.calls, QStringList{"clear"});
        speaker.calls.clear();
        panel->showAnswer(true);
        const QStringList said{"speak " + krecordId(krecord) + " 3"};
        QCOMPARE(speaker.calls, spoken ? said : QStringList());
        // The button speaks whatever the setting.
        speaker.calls.clear();
        // For the silent record the button is hidden, but click() works on a hidden button too, so
        // the request is expected in every row.
        child<QToolButton>(panel.data(), "speaker")->click();
        QCOMPARE(speaker.calls, said);
    }

    void autoReadSwitchStoresSetting()
    {
        setSetting("autoread", false);
        QScopedPointer<QuestionBase> panel(make(kCourseWord, 0, VE_QUESTION_DISPLAY_STUDY));
        auto *button = child<QToolButton>(panel.data(), "autoReadSwitch");
        QVERIFY(button->isCheckable());
        QVERIFY(!button->isChecked());
        button->click();
        // Read without a fallback, an absent setting would come out false, so true proves that the
        // click stored it.
        QVERIFY(AppPref::instance()->value("autoread").toBool());
        button->click();
        // The fallback is true here, so false can only come from a stored value and not from a
        // missing one.
        QVERIFY(!AppPref::instance()->value("autoread", true).toBool());
    }

    // The notes label appears and disappears with the answer. The second argument of showAnswer()
    // selects the short text: true leaves the mnemonic alone, false adds the first sample
    // sentence.
    void briefNotes()
    {
        setSetting("autoread", false);
        QScopedPointer<QuestionBase> panel(make(kCourseWord, 0, VE_QUESTION_DISPLAY_STUDY));
        QLabel *notes = panel->briefNotesLabel();
        QCOMPARE(notes->text(), panel->mmethodAndFirstSample());
        QVERIFY(notes->isHidden());
        panel->showAnswer(true, true);
        QCOMPARE(notes->text(), panel->mmethod());
        QVERIFY(!notes->isHidden());
        panel->showAnswer(true, false);
        QCOMPARE(notes->text(), panel->mmethodAndFirstSample());
        QVERIFY(notes->text().contains("She ate an apple."));
        panel->showAnswer(false);
        QVERIFY(notes->isHidden());
    }

    // Each flag covers a text label and its heading, which must be shown or hidden together.
    void detailView_data()
    {
        QTest::addColumn<int>("krecord");
        QTest::addColumn<bool>("mnemonic");
        QTest::addColumn<bool>("samples");
        QTest::newRow("both parts") << int(kCourseWord) << true << true;
        QTest::newRow("only referenced notes") << int(kCourseEmpty) << true << true;
        QTest::newRow("no notes") << int(kSilentWord) << false << false;
    }
    void detailView()
    {
        QFETCH(int, krecord);
        QFETCH(bool, mnemonic);
        QFETCH(bool, samples);
        QScopedPointer<QuestionBase> panel(make(krecord, 0, VE_QUESTION_DISPLAY_DETAIL));
        QVERIFY(panel->property("isDetail").toBool());
        // The brief notes belong to the study view, so callers must expect null from a detail
        // panel.
        QVERIFY(!panel->briefNotesLabel());
        auto *m = child<QLabel>(panel.data(), "mnemonics");
        auto *s = child<QLabel>(panel.data(), "illustrationText");
        QVERIFY(child<QFrame>(panel.data(), "notesText"));
        QCOMPARE(!m->isHidden(), mnemonic);
        QCOMPARE(!child<QLabel>(panel.data(), "mnemonicsTip")->isHidden(), mnemonic);
        QCOMPARE(!s->isHidden(), samples);
        QCOMPARE(!child<QLabel>(panel.data(), "illustrationTip")->isHidden(), samples);
        if (mnemonic)
            QCOMPARE(m->text(), panel->mmethod());
        if (samples) {
            // The sample text carries its own style rules in front, limited to the paragraphs
            // under notes_samples.
            QVERIFY(s->text().startsWith("<style type=\"text/css\">#notes_samples p{"));
            QVERIFY(s->text().contains("<p class=\"site\">"));
        }
        for (const char *name : {"q_normal", "a_normal"})
            QCOMPARE(child<QLabel>(panel.data(), name)->textInteractionFlags(),
                     Qt::TextSelectableByMouse);
    }

    // A panel that goes away cancels speech for its own display type, with an empty id. An
    // embedded panel cancels nothing, so it cannot cut off speech started elsewhere.
    void destructionSilences_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("study") << 3 << QStringList{"cancel '' 3"};
        QTest::newRow("detail") << 2 << QStringList{"cancel '' 2"};
        QTest::newRow("embedded") << 0 << QStringList();
    }
    void destructionSilences()
    {
        QFETCH(int, display);
        RecordingSpeaker speaker;
        // Constructed directly and deleted at once, without the creator or render(), so the record
        // holds the destructor's call and no others.
        delete new NormalQuestion(VE_QUESTION_DISPLAY_TYPE(display));
        QTEST(speaker.calls, "calls");
    }

    // Even an explicit render() adds no child widget to an embedded panel.
    void embeddedBuildsNothing()
    {
        NormalQuestion panel(VE_QUESTION_DISPLAY_EMBEDDED);
        panel.render();
        QVERIFY(panel.findChildren<QWidget *>().isEmpty());
    }

    void placeholders_data()
    {
        QTest::addColumn<int>("qtype");
        QTest::addColumn<QString>("className");
        QTest::newRow("fill blank") << 2 << "FillBlankQuestion";
        QTest::newRow("choice") << 3 << "ChoiceQuestion";
        QTest::newRow("blank choice") << 5 << "BlankchoiceQuestion";
    }
    void placeholders()
    {
        QFETCH(int, qtype);
        VeKrecord k = loadKrecord(kCourseWord);
        // The type is overwritten in the loaded copy, so the fixture needs no records of these
        // types.
        k.qtype = qtype;
        QScopedPointer<QuestionBase> panel(
            QuestionCreator::instance()->create(k, nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY));
        QVERIFY(panel);
        // The class name from the meta object shows which class the creator chose for the type,
        // for example ChoiceQuestion for 3.
        QTEST(QString(panel->metaObject()->className()), "className");
        QCOMPARE(panel->questionType, qtype);
        QuestionCreator::instance()->resetQuestionBaseData(panel.data(), k, QVariant());
        const QList<QLabel *> labels = panel->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("TODO"));
        QCOMPARE(labels.first()->pos(), QPoint(0, 0));
    }
};

VE_TEST_MAIN(TestNormalQuestion)
#include "tst_normalquestion.moc"
