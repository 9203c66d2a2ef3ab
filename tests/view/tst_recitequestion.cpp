/*
 * Checks the ReciteQuestion panels that QuestionCreator builds for study, detail and exam display.
 * The helpers make a panel without a parent and read its labels by object name, so a renamed child
 * widget breaks these tests. The tests cover the number and book lines, the prompt rows and their
 * ownership, showing and hiding the answer together with the prompter, the exam mark, the notes
 * view and the width of a short passage.
 */
#include "panelfixture.h"
#include "vetestmain.h"

#include "reciteprompter.h"
#include "recitequestion.h"

#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QToolButton>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// An empty list still gives a map with a "prompts" entry, which is a different input from passing
// no options.
QVariant prompts(const QVector<int> &ids)
{
    return options({{"prompts", krecords(ids)}});
}

// Returns null when no panel is made or when it is of another class. Without a parent the panel
// belongs to the caller, hence the QScopedPointer around the calls.
ReciteQuestion *make(int id, VE_QUESTION_DISPLAY_TYPE display, const QVariant &opts = QVariant())
{
    return qobject_cast<ReciteQuestion *>(
        QuestionCreator::instance()->create(loadKrecord(id), nullptr, opts, display));
}

QStringList texts(QWidget *panel, const char *name, bool shownOnly = false)
{
    QStringList out;
    // The search goes through all levels, so labels of panels nested in this one are found too.
    for (QLabel *l : panel->findChildren<QLabel *>(QLatin1String(name))) {
        // isHidden() reports labels hidden in their own right. isVisible() would not do, as it is
        // false for every label while the panel itself is not on screen.
        if (!shownOnly || !l->isHidden())
            out << l->text();
    }
    return out;
}

QLabel *reciteLabel(QWidget *panel)
{
    // The passage is the "reciteLabel" that shows the answer.
    for (QLabel *l : panel->findChildren<QLabel *>(QStringLiteral("reciteLabel"))) {
        // The number label can carry the same object name, but "12." has three characters and the
        // fixture's passages have more than four. A passage as short as one character is not found
        // this way.
        if (l->text().size() > 4)
            return l;
    }
    return nullptr;
}

} // namespace

class TestReciteQuestion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
    }

    // In study and detail the number ends in a dot and sits in a "reciteLabel"; in the exam it is
    // bare and has a name of its own. Detail goes without the book line and the prompter.
    void numberAndBookLine_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("indexName");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("bookLine");
        QTest::newRow("study") << 3 << "reciteLabel" << "12." << true;
        QTest::newRow("detail") << 2 << "reciteLabel" << "12." << false;
        QTest::newRow("exam") << 4 << "recite_exam_index" << "12" << true;
    }
    void numberAndBookLine()
    {
        QFETCH(int, display);
        QFETCH(QString, indexName);
        QFETCH(QString, number);
        QFETCH(bool, bookLine);
        QScopedPointer<ReciteQuestion> panel(make(kRecite + 1, VE_QUESTION_DISPLAY_TYPE(display)));
        QVERIFY(panel);
        // Uses contains() because in study and detail the passage label bears the same name as the
        // number.
        QVERIFY(texts(panel.data(), qPrintable(indexName)).contains(number));
        QCOMPARE(panel->property("isDetail").toBool(), display == 2);
        if (bookLine) {
            QCOMPARE(texts(panel.data(), "reciteBookName"), QStringList{"Poems of the Sea"});
            QCOMPARE(texts(panel.data(), "reciteAuthorName"), QStringList{"Author: R. Poet"});
            QCOMPARE(panel->recitePrompter()->promptText(), QStringLiteral("情人怨遥夜，竟夕起相思。"));
        } else {
            QVERIFY(!panel->recitePrompter());
        }
    }

    void bookNotFound()
    {
        VeKrecord k = loadKrecord(kRecite);
        k.bkid = book(77);
        QScopedPointer<QuestionBase> panel(
            QuestionCreator::instance()->create(k, nullptr, QVariant(), VE_QUESTION_DISPLAY_EXAM));
        // One label with empty text is expected, not an absent label. The author line likewise
        // keeps its prefix.
        QCOMPARE(texts(panel.data(), "reciteBookName"), QStringList{QString()});
        QCOMPARE(texts(panel.data(), "reciteAuthorName"), QStringList{"Author: "});
    }

    void promptRows_data()
    {
        // A prompt adds two labels, its number and its passage, so two prompts give four texts in
        // the order of the ids.
        QTest::addColumn<QVector<int>>("ids");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << QVector<int>{} << QStringList{};
        QTest::newRow("one") << QVector<int>{kRecite} << QStringList{"11.", "海上生明月，天涯共此时。"};
        QTest::newRow("two") << QVector<int>{kRecite, kRecite + 1}
                             << QStringList{"11.", "海上生明月，天涯共此时。", "12.",
                                            "情人怨遥夜，竟夕起相思。"};
    }
    void promptRows()
    {
        QFETCH(QVector<int>, ids);
        QFETCH(QStringList, shown);
        QScopedPointer<ReciteQuestion> panel(make(kRecite + 2, VE_QUESTION_DISPLAY_STUDY, prompts(ids)));
        QCOMPARE(panel->promptPanels().size(), ids.size());
        // Counts shown labels only, so a label that exists but is hidden does not matter for
        // "none".
        QCOMPARE(texts(panel.data(), "recitePromptLabel", true), shown);
    }

    void promptsOwned()
    {
        QScopedPointer<ReciteQuestion> panel(
            make(kRecite + 2, VE_QUESTION_DISPLAY_STUDY, prompts({kRecite + 1})));
        // value(0) gives null for an empty list, so a missing prompt fails the next check instead
        // of reading past the end. The QPointer then tells when the prompt is deleted.
        QPointer<QuestionBase> first = panel->promptPanels().value(0);
        QVERIFY(first);
        QCOMPARE(first->displayType, int(VE_QUESTION_DISPLAY_EMBEDDED));
        // Refilled without prompts: the earlier ones stay.
        QuestionCreator::instance()->resetQuestionBaseData(panel.data(), loadKrecord(kRecite + 3),
                                                           QVariant());
        QVERIFY(first);
        QuestionCreator::instance()->resetQuestionBaseData(panel.data(), loadKrecord(kRecite + 3),
                                                           prompts({kRecite + 2}));
        // A new list replaces the old prompts, and they must be gone as soon as the reset returns.
        QVERIFY(!first);
        QPointer<QuestionBase> second = panel->promptPanels().value(0);
        // Numbers follow the ids, 11 for kRecite and so 13 for kRecite + 2, which proves that the
        // new prompt is in place.
        QCOMPARE(second->order, 13);
        panel.reset();
        // The panel owns its prompts, and deleting it takes them along.
        QVERIFY(!second);
    }

    void studyAnswer()
    {
        QScopedPointer<ReciteQuestion> panel(make(kRecite, VE_QUESTION_DISPLAY_STUDY));
        QLabel *passage = reciteLabel(panel.data());
        QVERIFY(passage);
        RecitePrompter *prompter = panel->recitePrompter();
        panel->showAnswer(false);
        // The hidden answer is drawn transparent and the label stays, so it can still receive the
        // click at the end of this test.
        QCOMPARE(passage->styleSheet(), QStringLiteral("color: transparent"));
        QCOMPARE(passage->property("answershown"), QVariant(false));

        // The first click uses up the first prompt and the second goes one step further, so that
        // hiding the answer later has something to reset.
        panel->findChild<QToolButton *>("showPromptBtn")->click();
        panel->findChild<QToolButton *>("showPromptBtn")->click();
        QVERIFY(!prompter->firstPromptPending());
        panel->showAnswer(true);
        QCOMPARE(passage->property("answershown"), QVariant(true));
        QVERIFY(passage->styleSheet().isEmpty());
        // Hiding resets the prompter.
        panel->showAnswer(false);
        QVERIFY(prompter->firstPromptPending());
        for (const PrompterCell &c : prompter->cells())
            QVERIFY(!c.shown);
        // A click on the passage toggles the answer.
        QTest::mousePress(passage, Qt::LeftButton);
        // The answer was hidden just above, so one press has to turn it to shown.
        QVERIFY(panel->answerShown);
    }

    // An invalid QVariant means that the option is absent. The mark has three outcomes: true for
    // equal answers, false for a wrong or missing user answer, and unset when neither is given.
    // The 0 in "not answered" shows that zero counts as a given right answer.
    void examDecoration_data()
    {
        QTest::addColumn<QVariant>("right");
        QTest::addColumn<QVariant>("user");
        QTest::addColumn<QVariant>("correct");
        QTest::newRow("right") << QVariant(2) << QVariant(2) << QVariant(true);
        QTest::newRow("wrong") << QVariant(2) << QVariant(1) << QVariant(false);
        QTest::newRow("not answered") << QVariant(0) << QVariant() << QVariant(false);
        QTest::newRow("neither") << QVariant() << QVariant() << QVariant();
    }
    void examDecoration()
    {
        QFETCH(QVariant, right);
        QFETCH(QVariant, user);
        QFETCH(QVariant, correct);
        // Keys are inserted only for valid values, so the panel meets a missing key instead of an
        // empty one.
        QVariantMap map{{"maxTryTimes", 1}};
        if (right.isValid())
            map.insert("rightanswer", right);
        if (user.isValid())
            map.insert("useranswer", user);
        QScopedPointer<ReciteQuestion> panel(make(kRecite, VE_QUESTION_DISPLAY_EXAM, options(map)));
        QVERIFY(panel);
        auto *mark = panel->findChild<QLabel *>("rightOrwrong");
        RecitePrompter *prompter = panel->recitePrompter();
        QCOMPARE(prompter->objectName(), QStringLiteral("recite_exam_prompter"));
        // In the exam, clicks on the cells must not uncover the passage.
        QVERIFY(!prompter->cellHitsEnabled);
        panel->showAnswer(true);
        // Reading a dynamic property that was never set gives an invalid QVariant, which is what
        // the row "neither" compares with.
        QCOMPARE(mark->property("cursel_correct"), correct);
        // Showing the answer in the exam also uncovers the prompter in full.
        for (const PrompterCell &c : prompter->cells())
            QVERIFY(c.shown || c.alwaysShown);
        panel->showAnswer(false);
        // Hiding takes the mark away altogether instead of setting it to false, which would read
        // as a wrong answer.
        QVERIFY(!mark->property("cursel_correct").isValid());
        QVERIFY(prompter->firstPromptPending());
    }

    void detailNotes()
    {
        VeKrecord k = loadKrecord(kRecite);
        k.notes = QStringLiteral("<p>A night of longing.</p>");
        QScopedPointer<QuestionBase> panel(
            QuestionCreator::instance()->create(k, nullptr, QVariant(), VE_QUESTION_DISPLAY_DETAIL));
        auto *view = panel->findChild<QTextEdit *>();
        QVERIFY(view && view->isReadOnly());
        // The plain text is compared, so the p tags must have been read as HTML and not displayed.
        QVERIFY(view->toPlainText().contains("A night of longing."));
        QVERIFY(reciteLabel(panel.data())->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void shortPassageNarrowsLabel()
    {
        VeKrecord k = loadKrecord(kRecite);
        k.answer = QStringLiteral("月");
        QScopedPointer<QuestionBase> panel(
            QuestionCreator::instance()->create(k, nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY));
        panel->resize(500, 300);
        // The label gets its final width from a real layout, so the panel has to be on screen
        // before anything is measured.
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.data()));
        QLabel *passage = nullptr;
        // Looks for the text itself, as reciteLabel() skips anything of four characters or fewer.
        for (QLabel *l : panel->findChildren<QLabel *>(QStringLiteral("reciteLabel")))
            if (l->text() == QStringLiteral("月"))
                passage = l;
        QVERIFY(passage);
        const int textWidth = QFontMetrics(passage->font()).horizontalAdvance(passage->text());
        // Polls until the width settles, since layout can go on after the window is exposed. Eight
        // pixels of slack are allowed around the text.
        QTRY_VERIFY(passage->width() < textWidth + 8);
        // A click well beside the text lands on the container, not the passage.
        QWidget *container = passage->parentWidget();
        // geometry() and childAt() both use the container's coordinates, so the point needs no
        // mapping. It lies 60 pixels right of the label's upper right corner and 5 below it, still
        // inside a panel 500 pixels wide.
        const QPoint beside = passage->geometry().topRight() + QPoint(60, 5);
        QVERIFY(container->childAt(beside) != passage);
    }
};

VE_TEST_MAIN(TestReciteQuestion)
#include "tst_recitequestion.moc"
