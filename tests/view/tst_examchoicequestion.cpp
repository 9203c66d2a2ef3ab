/*
 * Checks the multiple-choice panel on the study, exam and evaluation displays by building it
 * through QuestionCreator over fixture krecords and reading back its child widgets. The helpers do
 * the common work: make() builds a panel from the map of choiceOptions(), click() presses an
 * option, and named() with states() turns a group of equally named widgets into a short string
 * that a data row can spell out. Some tests reuse one panel through resetQuestionBaseData to check
 * what a new question keeps and what it clears. The settings, the random seed and the fixed clock
 * are process-wide, so a test sets them before it builds its panel.
 */
#include "panelfixture.h"
#include "picturefixture.h"
#include "vetestmain.h"

#include "examchoicequestion.h"
#include "imageframe.h"
#include "imagepanel.h"
#include "veclock.h"
#include "splitanswer.h"
#include "verandom.h"

#include <QLabel>
#include <QSignalSpy>
#include <QLayout>
#include <QToolButton>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

// Three wrong options, which together with the right answer make a panel of four, A to D.
const QVector<int> kThree = {kCourseEmpty, kCourseMissing, kSilentWord};

// The type and the wrong options are inserted after extra is copied, so those two keys in extra
// would be overwritten.
QVariant choiceOptions(const QVector<int> &ids, const QVariantMap &extra = {})
{
    QVariantMap map = extra;
    map.insert("type", 16);
    map.insert("interferent", krecords(ids));
    return options(map);
}

// The caller owns the panel and holds it in a QScopedPointer. The cast gives null when the creator
// returns some other class of panel.
ExamChoiceQuestion *make(VE_QUESTION_DISPLAY_TYPE display, const QVector<int> &ids,
                         const QVariantMap &extra = {}, int real = kCourseWord, int level = 0)
{
    return qobject_cast<ExamChoiceQuestion *>(QuestionCreator::instance()->create(
        loadKrecord(real, level), nullptr, choiceOptions(ids, extra), display));
}

// The meanings of an option text, sorted (their order is random).
QStringList meanings(const QString &text)
{
    // Sorting makes "the fruit, apple" and "apple, the fruit" compare equal; an option with one
    // meaning gives a list of one.
    QStringList parts = text.split(QStringLiteral(", "));
    parts.sort();
    return parts;
}

// One character per widget: "1" true, "0" false, "-" unset.
QString states(const QList<QWidget *> &widgets, const char *property)
{
    QString s;
    for (QWidget *w : widgets) {
        // An unset dynamic property reads as an invalid QVariant, which is kept apart from false:
        // "-10-" means row 1 is marked right, row 2 is marked wrong, and rows 0 and 3 are not
        // marked.
        const QVariant v = w->property(property);
        s += !v.isValid() ? QLatin1Char('-') : v.toBool() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return s;
}

// The same object name is used once per option row, and findChildren() returns the matches in
// child order. The tests therefore read position i in the list as option i, which holds as long as
// the rows are created in order.
QList<QWidget *> named(QWidget *panel, const char *name)
{
    QList<QWidget *> out;
    for (QWidget *w : panel->findChildren<QWidget *>(QLatin1String(name)))
        out << w;
    return out;
}

// A press on the option's text reaches its row.
void click(ExamChoiceQuestion *panel, int option)
{
    // Just the press is sent, with no release, so the panel has to select on the press.
    QTest::mousePress(panel->textLabel(option), Qt::LeftButton);
}

} // namespace

class TestExamChoiceQuestion : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        panelWorld();
        PictureFixture::pictureWorld();
        // Off for the run, so that speech does not mix into the other tests; soundRowAndSpeech
        // turns it on for its own panel and then off again.
        setSetting("autoread", false);
    }

    void rightPosition_data()
    {
        QTest::addColumn<QVariant>("rightAnswer");
        QTest::addColumn<int>("expected");
        VeRandom::seed(77);
        // Predicts the panel's own draw: the test seeds 77 again right before it builds the panel,
        // so the first bounded(4) there gives the same number. If the panel drew anything else
        // before the position, this row would no longer match.
        const int drawn = VeRandom::bounded(4);
        QTest::newRow("random") << QVariant() << drawn;
        QTest::newRow("given") << QVariant(2) << 2;
        QTest::newRow("last") << QVariant(3) << 3;
        // A position outside 0..3 becomes 0; it is not clamped to the nearest end, so 7 gives 0
        // and not 3.
        QTest::newRow("out of range") << QVariant(7) << 0;
        QTest::newRow("negative") << QVariant(-5) << 0;
    }
    void rightPosition()
    {
        QFETCH(QVariant, rightAnswer);
        QFETCH(int, expected);
        QVariantMap extra;
        // The first row leaves the key out altogether, and this is what makes the panel draw a
        // position.
        if (rightAnswer.isValid())
            extra.insert("rightanswer", rightAnswer);
        VeRandom::seed(77);
        QScopedPointer<ExamChoiceQuestion> panel(make(VE_QUESTION_DISPLAY_STUDY, kThree, extra));
        QCOMPARE(panel->rightOptionPosition(), expected);
        QCOMPARE(panel->optionCount(), 4);
        QCOMPARE(meanings(panel->textLabel(expected)->text()),
                 (QStringList{"apple", "the fruit"}));
        // Valid indexes are 0 to 3 here; one step past either end gives null, not a neighbouring
        // label.
        QVERIFY(!panel->textLabel(4));
        QVERIFY(!panel->textLabel(-1));
    }

    void optionTexts_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("options");
        // With rightanswer fixed at 0 the wrong options follow in positions 1 to 3, so each text
        // can be checked by its index. Level 0 asks for the meanings of the word; level 1 shows
        // the meanings and offers words.
        QTest::newRow("answers as options")
            << 0 << "apple" << QStringList{"apple, the fruit", "pear", "plum", "quiet"};
        // The question is the thing to recall: the card is asked in reverse.
        QTest::newRow("reversed card") << 1 << "n. apple;the fruit"
                                       << QStringList{"apple", "pear", "plum", "hush"};
    }
    void optionTexts()
    {
        QFETCH(int, level);
        QFETCH(QStringList, options);
        QScopedPointer<ExamChoiceQuestion> panel(
            make(VE_QUESTION_DISPLAY_STUDY, kThree, {{"rightanswer", 0}}, kCourseWord, level));
        QTEST(panel->findChild<QLabel *>("q_normal_qan")->text(), "question");
        for (int i = 0; i < 4; ++i)
            QCOMPARE(meanings(panel->textLabel(i)->text()), meanings(options.at(i)));
        QStringList letters;
        for (QWidget *w : named(panel.data(), "choiceIndex"))
            letters << static_cast<QLabel *>(w)->text();
        QCOMPARE(letters, (QStringList{"A. ", "B. ", "C. ", "D. "}));

        // The answer below the options: never for a reversed card.
        auto *detail = panel->findChild<QLabel *>("ChoicedetailAnswer");
        panel->showAnswer(true);
        // The panel is never shown in this test, so isVisible() would be false for its children
        // whatever the panel did. isHidden() tells whether the label itself was hidden.
        QCOMPARE(!detail->isHidden(), level == 0);
        // The detail line joins the meanings with "; " in a fixed order, so it is compared as it
        // stands, unlike the option texts.
        if (level == 0)
            QCOMPARE(detail->text(), QStringLiteral("n. apple; the fruit"));
        QVERIFY(!panel->briefNotesLabel()->isHidden());
    }

    void tryLimit_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<QVariant>("maxTries");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("exam: one counted click")
            << 4 << QVariant(1) << QStringList{"selected 2", "finish false"};
        QTest::newRow("evaluation: one counted click")
            << 5 << QVariant(1) << QStringList{"selected 2", "finish false"};
        // The invalid variant leaves maxTryTimes out, and without it each click counts: 2 is wrong
        // and finishes false, then 1 is right and finishes true.
        QTest::newRow("study: every click")
            << 3 << QVariant()
            << QStringList{"selected 2", "finish false", "selected 1", "finish true"};
    }
    void tryLimit()
    {
        QFETCH(int, display);
        QFETCH(QVariant, maxTries);
        QVariantMap extra{{"rightanswer", 1}};
        if (maxTries.isValid())
            extra.insert("maxTryTimes", maxTries);
        QScopedPointer<ExamChoiceQuestion> panel(
            make(VE_QUESTION_DISPLAY_TYPE(display), kThree, extra));
        // Connected after the panel is built, so the log holds what the clicks cause and nothing
        // from the construction.
        SignalRecorder recorder(panel.data());
        click(panel.data(), 2);
        // With one try allowed this press on the right option must leave no trace: the log still
        // ends with "finish false" from the press on option 2.
        click(panel.data(), 1);
        QTEST(recorder.log, "log");
        // A click selects; it never shows the answer.
        QVERIFY(!panel->answerShown);
        // The ignored second press must not move the choice either: userAnswer stays 2 and the
        // mark is on row 2, while the other rows have no "selected" value at all.
        if (display == 4) {
            QCOMPARE(panel->userAnswer, 2);
            QCOMPARE(states(named(panel.data(), "userSelected"), "selected"), QStringLiteral("--1-"));
        }
        // A new render allows new tries.
        QuestionCreator::instance()->resetQuestionBaseData(panel.data(), loadKrecord(kCourseWord),
                                                           choiceOptions(kThree, extra));
        // Empties the log so that the comparison below sees one click. The same maxTryTimes of 1
        // was passed again, so this click is accepted only if the reset cleared the used try.
        recorder.log.clear();
        click(panel.data(), 1);
        QCOMPARE(recorder.log, (QStringList{"selected 1", "finish true"}));
    }

    void optionKeys()
    {
        QScopedPointer<ExamChoiceQuestion> panel(
            make(VE_QUESTION_DISPLAY_STUDY, {kCourseEmpty}, {{"rightanswer", 0}}));
        // One wrong option plus the right one gives positions 0 and 1. Key D stands for position
        // 3, which has no option, so the key is reported but nothing is selected; key 2 stands for
        // position 1, the wrong option here.
        QCOMPARE(panel->optionCount(), 2);
        panel->show();
        // The recorder connects after the panel has made its own connections, and Qt calls direct
        // receivers in the order of connection. This is why "key 1" comes last in the log.
        SignalRecorder recorder(panel.data());
        emit panel->findChild<QShortcut *>("hotkey_sn_d")->activated();
        QCOMPARE(recorder.log, QStringList{"key 3"});
        emit panel->findChild<QShortcut *>("hotkey_sn_2")->activated();
        // The panel's own receiver runs first.
        QCOMPARE(recorder.log, (QStringList{"key 3", "selected 1", "finish false", "key 1"}));
    }

    void hoverProperty()
    {
        QScopedPointer<ExamChoiceQuestion> panel(make(VE_QUESTION_DISPLAY_STUDY, kThree));
        QWidget *container = named(panel.data(), "choiceFrameContainer").at(1);
        QEvent enter(QEvent::Enter);
        // sendEvent() delivers the event before it returns, so the property can be read on the
        // next line without an event loop or a real pointer.
        QApplication::sendEvent(container, &enter);
        QCOMPARE(container->property("hover"), QVariant(true));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(container, &leave);
        QCOMPARE(container->property("hover"), QVariant(false));
        QCOMPARE(container->property("option_index"), QVariant(1));
    }

    // The strings are read as states() writes them, one character per widget. A wrong choice of 2
    // looks different on each display: study marks only the chosen frame as wrong ("--0-"), exam
    // marks the right and the chosen frame ("-10-"), and evaluation marks the right frame ("-1--")
    // and puts the wrong sign in the mark label ("--0-"). An empty string means that the display
    // has no such widgets.
    void decorations_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("select");
        QTest::addColumn<QString>("framesShown");
        QTest::addColumn<QString>("marksShown");
        QTest::addColumn<QString>("decorationShown");
        QTest::addColumn<QString>("correctShown");
        QTest::addColumn<QString>("framesHidden");
        QTest::addColumn<QString>("marksHidden");

        // The right option is B (1); "marks" are the mark labels of displays 4 and 5.
        QTest::newRow("study, wrong choice") << 3 << 2 << "--0-" << "" << "0" << "0"
                                             << "----" << "";
        QTest::newRow("study, right choice") << 3 << 1 << "-1--" << "" << "1" << "1"
                                             << "----" << "";
        // A select of -1 skips the click. The right frame is still marked and the answer label
        // counts as correct, but the decoration stays unset because there is no choice to judge.
        QTest::newRow("study, nothing chosen") << 3 << -1 << "-1--" << "" << "-" << "1"
                                               << "----" << "";
        QTest::newRow("exam, wrong choice") << 4 << 2 << "-10-" << "--1-" << "0" << "0"
                                            << "----" << "--1-";
        QTest::newRow("exam, right choice") << 4 << 1 << "-1--" << "-1--" << "1" << "1"
                                            << "----" << "-1--";
        QTest::newRow("evaluation, wrong choice") << 5 << 2 << "-1--" << "--0-" << "" << ""
                                                  << "----" << "----";
        QTest::newRow("evaluation, right choice") << 5 << 1 << "----" << "-1--" << "" << ""
                                                  << "----" << "----";
    }
    void decorations()
    {
        QFETCH(int, display);
        QFETCH(int, select);
        QScopedPointer<ExamChoiceQuestion> panel(make(VE_QUESTION_DISPLAY_TYPE(display), kThree,
                                                      {{"rightanswer", 1}, {"maxTryTimes", 1}}));
        // Exam marks say which option was chosen, evaluation marks say whether the choice was
        // right, so both the widget name and the property differ. Study has neither and gets an
        // empty list below.
        const char *markName = display == 4 ? "userSelected" : "rightOrwrong";
        const char *markProperty = display == 4 ? "selected" : "cursel_correct";
        // The lists are taken once, before the click, and read again after each showAnswer() call.
        // This needs the panel to change properties on its existing widgets and not to rebuild the
        // rows.
        auto frames = named(panel.data(), "choiceFrame");
        auto marks = display == 3 ? QList<QWidget *>() : named(panel.data(), markName);
        auto decoration = named(panel.data(), "examchoice_answer_decorate");
        auto correct = named(panel.data(), "examchoice_rightanswer");
        if (select >= 0)
            click(panel.data(), select);

        panel->showAnswer(true);
        QTEST(states(frames, "cursel_correct"), "framesShown");
        QTEST(states(marks, markProperty), "marksShown");
        QTEST(states(decoration, "cursel_correct"), "decorationShown");
        QTEST(states(correct, "correct"), "correctShown");
        if (!correct.isEmpty())
            QCOMPARE(static_cast<QLabel *>(correct.first())->text(), QStringLiteral("B"));

        // Hiding the answer takes away all judgement of right and wrong, but the exam's "selected"
        // mark stays, since it shows the user's own choice.
        panel->showAnswer(false);
        QTEST(states(frames, "cursel_correct"), "framesHidden");
        QTEST(states(marks, markProperty), "marksHidden");
        if (!correct.isEmpty()) {
            QCOMPARE(static_cast<QLabel *>(correct.first())->text(), QString());
            QCOMPARE(states(decoration, "cursel_correct"), QStringLiteral("-"));
        }
        // After the hide, evaluation still reports the clicked option, for example 2, while study
        // and exam report -1.
        QCOMPARE(panel->lastSelected(), display == 5 ? select : -1);
    }

    void answeredQuestionShownAgain()
    {
        // The exam moving back to an answered question: its choice is marked.
        QScopedPointer<ExamChoiceQuestion> panel(make(
            VE_QUESTION_DISPLAY_EXAM, kThree, {{"rightanswer", 1}, {"useranswer", 3}, {"maxTryTimes", 1}}));
        panel->showAnswer(true);
        // No click was made: the choice comes from "useranswer" alone. Row 1 is marked right and
        // the restored row 3 wrong, the same pattern a clicked wrong choice gives on the exam
        // display.
        QCOMPARE(states(named(panel.data(), "choiceFrame"), "cursel_correct"), QStringLiteral("-1-0"));
        QCOMPARE(states(named(panel.data(), "userSelected"), "selected"), QStringLiteral("---1"));
        panel->showRightAnswerLabel(false);
        QVERIFY(panel->findChild<QLabel *>("examchoice_rightanswer")->isHidden());
        QVERIFY(panel->findChild<QLabel *>("correctAnswerPanelTip")->isHidden());
    }

    void rowsAddedOnReuse()
    {
        QScopedPointer<ExamChoiceQuestion> panel(
            make(VE_QUESTION_DISPLAY_STUDY, {kCourseEmpty, kCourseMissing}, {{"rightanswer", 0}}));
        QCOMPARE(named(panel.data(), "choiceFrameContainer").size(), 3);
        QuestionCreator::instance()->resetQuestionBaseData(
            panel.data(), loadKrecord(kCourseWord), choiceOptions(kThree, {{"rightanswer", 0}}));
        const auto containers = named(panel.data(), "choiceFrameContainer");
        QCOMPARE(containers.size(), 4);
        // The widget tree above a text label matters here: one level up is the widget that is
        // hidden for an unused option, two levels up is the container that carries option_index,
        // and three levels up is the widget whose layout orders the rows.
        QWidget *fourth = panel->textLabel(3)->parentWidget()->parentWidget();
        QCOMPARE(fourth->property("option_index"), QVariant(3));
        QCOMPARE(panel->textLabel(3)->parentWidget()->findChild<QLabel *>("choiceIndex")->text(),
                 QStringLiteral("D. "));
        // Rows stay in order below the question area.
        int previous = -1;
        auto *layout = panel->textLabel(0)->parentWidget()->parentWidget()->parentWidget()->layout();
        // Only a rising order is asked for, so the layout may hold other items between the rows.
        // indexOf() gives -1 for a widget it does not hold, and since previous starts at -1, a
        // container missing from the layout fails too.
        for (int i = 0; i < 4; ++i) {
            const int at = layout->indexOf(panel->textLabel(i)->parentWidget()->parentWidget());
            QVERIFY(at > previous);
            previous = at;
        }
        QCOMPARE(layout->indexOf(panel->questionWidget()), 0);

        // Fewer options again: the extra row's option is hidden.
        QuestionCreator::instance()->resetQuestionBaseData(
            panel.data(), loadKrecord(kCourseWord), choiceOptions({kCourseEmpty}, {{"rightanswer", 0}}));
        // Rows are kept for reuse: with two options left, textLabel(2) still returns a label, and
        // only its parent is hidden. Code that needs the number of live options cannot count the
        // labels.
        QVERIFY(panel->textLabel(2)->parentWidget()->isHidden());
        QVERIFY(!panel->textLabel(1)->parentWidget()->isHidden());
    }

    void soundRowAndSpeech()
    {
        setSetting("autoread", true);
        // Declared before the panel so that it outlives it and can still record the cancel that
        // the panel's destruction sends.
        RecordingSpeaker speaker;
        QScopedPointer<ExamChoiceQuestion> panel(make(VE_QUESTION_DISPLAY_STUDY, kThree));
        auto *mark = panel->findChild<QLabel *>("n_normal_qan");
        QCOMPARE(mark->text(), QStringLiteral("[ˈæpl]"));
        QVERIFY(!panel->findChild<QToolButton *>("speaker")->isHidden());
        // Drops whatever was recorded while the panel was built, so that the list below holds just
        // the speech caused by showing the answer.
        speaker.calls.clear();
        panel->showAnswer(true);
        QCOMPARE(speaker.calls, QStringList{"speak " + krecordId(kCourseWord) + " 3"});
        speaker.calls.clear();
        QTest::mousePress(mark, Qt::LeftButton);
        QCOMPARE(speaker.calls, QStringList{"speak " + krecordId(kCourseWord) + " 3"});
        setSetting("autoread", false);
        // Destroys the panel now, while the speaker can still be read. Only the last call is
        // compared, as earlier ones stay in the list.
        panel.reset();
        QCOMPARE(speaker.calls.last(), QStringLiteral("cancel '' 3"));

        // An unpronounced krecord without sound mark has no sound row.
        panel.reset(make(VE_QUESTION_DISPLAY_EXAM, kThree, {}, kSilentWord));
        QVERIFY(!panel->findChild<QLabel *>("n_normal_qan")->isHidden());
        VeKrecord silent = loadKrecord(kSilentWord);
        // The same krecord had a visible sound row a moment ago; clearing notes1 in this local
        // copy takes away its sound mark, and with it the reason to show the row.
        silent.notes1.clear();
        panel.reset(qobject_cast<ExamChoiceQuestion *>(QuestionCreator::instance()->create(
            silent, nullptr, choiceOptions(kThree), VE_QUESTION_DISPLAY_EXAM)));
        QVERIFY(panel->findChild<QLabel *>("n_normal_qan")->isHidden());
        QVERIFY(panel->findChild<QToolButton *>("speaker")->isHidden());
        QVERIFY(!panel->findChild<QToolButton *>("autoReadSwitch"));
    }

    void realQuestionWithoutArea()
    {
        // A real question of a type that has no question area fills nothing.
        VeKrecord k = loadKrecord(kCourseWord);
        k.qtype = 2;
        QScopedPointer<ExamChoiceQuestion> panel(qobject_cast<ExamChoiceQuestion *>(
            QuestionCreator::instance()->create(k, nullptr, choiceOptions(kThree),
                                                VE_QUESTION_DISPLAY_STUDY)));
        QVERIFY(panel && panel->real());
        // The panel is still created, real() is set and the option labels exist, so callers must
        // be ready for a null questionWidget() and empty option texts.
        QVERIFY(!panel->questionWidget());
        QVERIFY(panel->textLabel(0)->text().isEmpty());
    }

    void pictureQuestionArea_data()
    {
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("krecord");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");

        // The clock's milliseconds are 125: 125 % 3 = 2 on the study screen.
        QTest::newRow("study: a random first picture")
            << 3 << int(PictureFixture::kThreePictures) << 3 << 2;
        QTest::newRow("exam: the first") << 4 << int(PictureFixture::kThreePictures) << 3 << 0;
        QTest::newRow("evaluation: the first") << 5 << int(PictureFixture::kThreePictures) << 3 << 0;
        // With no pictures there is no valid index, so the current index is -1 and not 0.
        QTest::newRow("study, empty list: nothing shown")
            << 3 << int(PictureFixture::kNoPictures) << 0 << -1;
    }
    void pictureQuestionArea()
    {
        QFETCH(int, display);
        QFETCH(int, krecord);
        QFETCH(int, count);
        // The time must be fixed before the panel is built, because the study display picks its
        // first picture during the build. The null QDateTime passed afterwards ends the fixed
        // time, so later tests do not inherit it.
        VeClock::setFixedTime(QDateTime::fromMSecsSinceEpoch(1700000000125LL, Qt::UTC));
        QScopedPointer<ExamChoiceQuestion> panel(
            make(VE_QUESTION_DISPLAY_TYPE(display), kThree, {}, krecord));
        VeClock::setFixedTime(QDateTime());
        auto *area = qobject_cast<ImageFrame *>(panel->questionWidget());
        QVERIFY(area);
        QCOMPARE(area->property("type"), QVariant(1));
        QCOMPARE(area->minimumHeight(), 200);
        // Ignored makes the layout disregard the size hint, so a large picture cannot stretch the
        // panel; the minimum height of 200 keeps the area from collapsing.
        QCOMPARE(area->sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
        QVERIFY(!area->nameLabel() && !area->notesView() && !area->progressLabel());
        QCOMPARE(area->imageCount(), count);
        QTEST(area->currentIndex(), "first");
        // Options are the answers; the picture card is never reversed.
        QStringList texts;
        // No rightanswer was given, so the right option's position is random and the answer is
        // searched for among all the texts.
        for (int i = 0; i < panel->optionCount(); ++i)
            texts << panel->textLabel(i)->text();
        QVERIFY(texts.contains(loadKrecord(krecord).answer));
        panel->showAnswer(true);
        // The detail label may be absent for a picture question; if it exists, it must stay hidden
        // even with the answer shown.
        if (QLabel *detail = panel->findChild<QLabel *>("ChoicedetailAnswer"))
            QVERIFY(detail->isHidden());

        // A double click on the picture asks for the detail view.
        QSignalSpy relay(QuestionCreator::instance(), &QuestionCreator::showNormalImageFrame);
        QTest::mouseDClick(area->imagePanel(), Qt::LeftButton);
        QCOMPARE(relay.size(), 1);
        QCOMPARE(relay.first(), (QVariantList{PictureFixture::pictureBook(), krecord,
                                              area->currentIndex(), false}));
    }

    void questionAreaFollowsTheRealQuestion()
    {
        QScopedPointer<ExamChoiceQuestion> panel(make(VE_QUESTION_DISPLAY_STUDY, kThree));
        QVERIFY(!qobject_cast<ImageFrame *>(panel->questionWidget()));
        QuestionCreator::instance()->resetQuestionBaseData(
            panel.data(), loadKrecord(PictureFixture::kTwoPictures), choiceOptions(kThree));
        auto *area = qobject_cast<ImageFrame *>(panel->questionWidget());
        QVERIFY(area);
        QCOMPARE(area->imageCount(), 2);
        QuestionCreator::instance()->resetQuestionBaseData(
            panel.data(), loadKrecord(PictureFixture::kThreePictures), choiceOptions(kThree));
        // Going from one picture question to another keeps the same widget and only replaces its
        // pictures, 2 before and 3 now.
        QCOMPARE(qobject_cast<ImageFrame *>(panel->questionWidget()), area); // reused
        QCOMPARE(area->imageCount(), 3);
        QuestionCreator::instance()->resetQuestionBaseData(panel.data(), loadKrecord(kCourseWord),
                                                           choiceOptions(kThree));
        QVERIFY(!qobject_cast<ImageFrame *>(panel->questionWidget()));
        // The old area has to leave the panel's child tree during the reset. No event loop runs in
        // between, so one merely scheduled with deleteLater() would still be found here.
        QCOMPARE(panel->findChildren<ImageFrame *>().size(), 0);
    }

    void copiesHostGrabKeyType()
    {
        QWidget sheet;
        // Set before the panel is constructed, since the value is checked straight after
        // construction. The panel is declared after its parent and so destroyed first, which keeps
        // the parent from deleting an object on the stack.
        sheet.setProperty("grab_key_type", "examsheet");
        ExamChoiceQuestion panel(VE_QUESTION_DISPLAY_EXAM, &sheet);
        QCOMPARE(panel.property("grab_key_type").toString(), QStringLiteral("examsheet"));
    }
};

VE_TEST_MAIN(TestExamChoiceQuestion)
#include "tst_examchoicequestion.moc"
