/*
 * Checks how the QuestionCreator singleton picks, fills and refills question panels from a krecord
 * and a map of options. A data table drives create() through krecord types, options and display
 * types and compares the class name of the result; the tests after it look at copied fields, the
 * parts of a choice panel, resetting, a relayed image signal and the kbase lookup of canSpeaker().
 * initTestCase() opens the data and builds the world from which krecords are loaded. The last test
 * adds kbase 60 to that shared data, and Qt Test runs the slots in the order they are declared.
 */
#include "panelfixture.h"
#include "vetestmain.h"

#include "examchoicequestion.h"
#include "recitequestion.h"

#include <QSignalSpy>

using namespace LearnFixture;
using namespace PanelFixture;

namespace {

QuestionCreator *creator()
{
    return QuestionCreator::instance();
}

} // namespace

class TestQuestionCreator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failed check here makes Qt Test skip the other test functions, so none of them runs
        // without its data.
        QVERIFY(open());
        panelWorld();
        // Stays off for the whole class. resetRules() compares the speaker's complete list of
        // calls and expects nothing but "clear" in it.
        setSetting("autoread", false);
    }

    // An empty className means that create() must return null. The qtype column replaces the type
    // stored with the krecord, and the display column holds the plain number that is cast to
    // VE_QUESTION_DISPLAY_TYPE.
    void hostCalls_data()
    {
        QTest::addColumn<int>("krecord");
        QTest::addColumn<int>("qtype");
        QTest::addColumn<QVariant>("opts");
        QTest::addColumn<int>("display");
        QTest::addColumn<QString>("className");

        const QVariant three = krecords(QVector<int>{kCourseEmpty, kCourseMissing, kSilentWord});
        // Type 16 together with a list of krecords under "interferent" is what yields an
        // ExamChoiceQuestion in the rows below; with either one missing, a krecord of type 0 gets
        // no panel once a map is passed.
        const QVariant choice = options({{"type", 16}, {"interferent", three}});
        const QVariant limited = options({{"type", 16}, {"interferent", three}, {"maxTryTimes", 1}});
        const QVariant none;
        QTest::newRow("study, recite with prompt")
            << int(kRecite + 1) << 4 << options({{"prompts", krecords(QVector<int>{kRecite})}}) << 3
            << "ReciteQuestion";
        QTest::newRow("study, multiple choice") << int(kCourseWord) << 0 << choice << 3
                                                << "ExamChoiceQuestion";
        QTest::newRow("study, other") << int(kCourseWord) << 0 << none << 3 << "NormalQuestion";
        QTest::newRow("exam, multiple choice") << int(kCourseWord) << 0 << limited << 4
                                               << "ExamChoiceQuestion";
        QTest::newRow("exam, recite") << int(kRecite) << 4 << options({{"maxTryTimes", 1}}) << 4
                                      << "ReciteQuestion";
        QTest::newRow("exam, other") << int(kCourseWord) << 0 << none << 3 << "NormalQuestion";
        QTest::newRow("evaluation") << int(kCourseWord) << 0 << limited << 5 << "ExamChoiceQuestion";
        QTest::newRow("dictionary") << int(kCourseWord) << 0 << none << 2 << "NormalQuestion";
        QTest::newRow("detail, recite") << int(kRecite) << 4 << none << 2 << "ReciteQuestion";
        // Here type 3 comes from the krecord itself and gives a panel. The row "choice type
        // through options" puts the same 3 in the map over a krecord of type 0 and gets none.
        QTest::newRow("choice type without options") << int(kCourseWord) << 3 << none << 3
                                                     << "ChoiceQuestion";
        QTest::newRow("fill blank") << int(kCourseWord) << 2 << none << 3 << "FillBlankQuestion";
        QTest::newRow("blank choice") << int(kCourseWord) << 5 << none << 2
                                      << "BlankchoiceQuestion";
        QTest::newRow("choice type through options")
            << int(kCourseWord) << 0 << options({{"type", 3}}) << 3 << QString();
        // A map without "type" is refused for a krecord of type 0, yet the same map gives a
        // ReciteQuestion for type 4 in the row "exam, recite".
        QTest::newRow("options without a type, normal krecord")
            << int(kCourseWord) << 0 << options({{"maxTryTimes", 1}}) << 4 << QString();
        QTest::newRow("picture, study") << int(kCourseWord) << 1 << none << 3 << "PictureQuestion";
        QTest::newRow("picture, detail") << int(kCourseWord) << 1 << none << 2 << "PictureQuestion";
        QTest::newRow("type without panel") << int(kCourseWord) << 9 << none << 3 << QString();
        // Same options as the working choice rows, but a krecord type of 17 or -1 is out of range
        // and rules out any panel, whatever the options ask for.
        QTest::newRow("type above 16") << int(kCourseWord) << 17 << choice << 3 << QString();
        QTest::newRow("negative type") << int(kCourseWord) << -1 << choice << 3 << QString();
        // Type 9 gives no panel by itself, as "type without panel" shows, but it lies within the
        // range, so the choice options still decide.
        QTest::newRow("choice of a type without panel")
            << int(kCourseWord) << 9 << choice << 4 << "ExamChoiceQuestion";
        QTest::newRow("choice without interferent")
            << int(kCourseWord) << 0 << options({{"type", 16}, {"maxTryTimes", 1}}) << 4 << QString();
        // The key is present but holds strings instead of krecords, and the result must be the
        // same as with no interferent.
        QTest::newRow("interferent of another type")
            << int(kCourseWord) << 0
            << options({{"type", 16}, {"interferent", QStringList{"a", "b"}}}) << 4 << QString();
    }
    void hostCalls()
    {
        QFETCH(int, krecord);
        QFETCH(int, qtype);
        QFETCH(QVariant, opts);
        QFETCH(int, display);
        QFETCH(QString, className);
        VeKrecord k = loadKrecord(krecord);
        k.qtype = qtype;
        // Declared before the panel is made and living on the stack, so it deletes the panel on
        // every way out, including the early return of a failed QCOMPARE.
        QWidget parent;
        QuestionBase *panel =
            creator()->create(k, &parent, opts, VE_QUESTION_DISPLAY_TYPE(display));
        // A null panel is turned into an empty string, which lets one comparison serve both kinds
        // of row.
        QCOMPARE(panel ? QString(panel->metaObject()->className()) : QString(), className);
        // Nothing is left behind when no panel comes back.
        QCOMPARE(parent.findChildren<QuestionBase *>().size(), panel ? 1 : 0);
        if (panel) {
            QCOMPARE(panel->parent(), &parent);
            QCOMPARE(panel->displayType, display);
        }
    }

    void choicePanelParts()
    {
        VeKrecord k = loadKrecord(kCourseWord, 1);
        // Two of the four distractors get types without a panel and sit between the two usable
        // ones, so the walk over the list has to go on after a refusal. Four go in and two come
        // back.
        VeKrecord seven = loadKrecord(kCourseEmpty);
        seven.qtype = 7;
        VeKrecord fifteen = loadKrecord(kCourseMissing);
        fifteen.qtype = 15;
        QVector<VeKrecord> list{loadKrecord(kCourseEmpty), seven, fifteen, loadKrecord(kSilentWord)};
        QScopedPointer<ExamChoiceQuestion> panel(qobject_cast<ExamChoiceQuestion *>(creator()->create(
            k, nullptr,
            options({{"type", 16}, {"interferent", krecords(list)}, {"rightanswer", 1},
                     {"useranswer", 2}, {"maxTryTimes", 1}}),
            VE_QUESTION_DISPLAY_EXAM)));
        // The qobject_cast yields null both when no panel was made and when it is of another
        // class, so this comes before the first use of the pointer.
        QVERIFY(panel);
        // Distractors of types without a panel are skipped.
        QCOMPARE(panel->interferents().size(), 2);
        QCOMPARE(panel->rightAnswer, 1);
        QCOMPARE(panel->userAnswer, 2);
        // With two distractors there are three options, and a "rightanswer" of 1 puts the real
        // question at position 1.
        QCOMPARE(panel->rightOptionPosition(), 1);
        // The krecord's texts and id are found on this inner panel. Code that wants the question
        // text of a choice panel has to go through real().
        QuestionBase *real = panel->real();
        QCOMPARE(real->displayType, int(VE_QUESTION_DISPLAY_EMBEDDED));
        QCOMPARE(real->question, QStringLiteral("apple"));
        QCOMPARE(real->objectId, krecordId(kCourseWord));
        // The real question takes the target view whatever the display type.
        QVERIFY(real->targetQuestion);
        QVERIFY(!real->targetAnswer);
        // The panel itself keeps no krecord texts of its own.
        QVERIFY(panel->question.isEmpty());
        for (QuestionBase *p : panel->interferents())
            QVERIFY(!p->targetQuestion && !p->targetAnswer);
    }

    void initQuestionCopies()
    {
        // The 2 passed here matches the 2 passed to spokenTargetView() below. The texts set next
        // are padded with blanks to show that filling the panel trims both ends.
        VeKrecord k = loadKrecord(kCourseWord, 2);
        k.answer = QStringLiteral("  n. apple  ");
        k.notes1 = QStringLiteral(" ˈæpl ");
        QScopedPointer<QuestionBase> panel(
            creator()->create(k, nullptr, QVariant(), VE_QUESTION_DISPLAY_STUDY));
        QCOMPARE(panel->answer, QStringLiteral("n. apple"));
        QCOMPARE(panel->soundMark, QStringLiteral("ˈæpl"));
        // notes1 feeds two fields of the panel: the same trimmed text must arrive in soundMark and
        // in pictures.
        QCOMPARE(panel->pictures, QStringLiteral("ˈæpl"));
        QCOMPARE(panel->bookId, book(kCourseBook));
        QCOMPARE(panel->kbaseId, kbase(kSpokenKbase));
        QCOMPARE(panel->refId, krecordId(kDictWord));
        QCOMPARE(panel->krecordId, int(kCourseWord));
        QCOMPARE(panel->order, 1);
        QVERIFY(panel->canSpeak);
        // Packs three flags into one number so that a single comparison covers them: question
        // counts 1, answer 2 and sound mark 4. Question and sound mark without the answer would
        // give 5.
        QCOMPARE(int(panel->targetQuestion) + 2 * panel->targetAnswer + 4 * panel->targetSoundMark,
                 spokenTargetView(2));

        // Outside the study screen no target view is read.
        QScopedPointer<QuestionBase> detail(
            creator()->create(loadKrecord(kCourseWord, 1), nullptr, QVariant(), VE_QUESTION_DISPLAY_DETAIL));
        QVERIFY(!detail->targetQuestion && !detail->targetAnswer && !detail->targetSoundMark);

        // A bare panel starts with the unset marks.
        QScopedPointer<QuestionBase> bare(creator()->createQuestion(0, VE_QUESTION_DISPLAY_STUDY, nullptr));
        // createQuestion() is given a type but no krecord, so these are the values a panel has
        // before initQuestion() fills it. The ids hold the noId() mark, and the numbers hold -1.
        QCOMPARE(bare->bookId, VeKrecord::noId());
        QCOMPARE(bare->kbaseId, VeKrecord::noId());
        QCOMPARE(bare->refId, VeKrecord::noId());
        QCOMPARE(bare->krecordId, -1);
        QCOMPARE(bare->rightAnswer, -1);
    }

    void resetRules()
    {
        // Has to exist before the panel is created, because creating it already makes the first
        // "clear" call that is compared below.
        RecordingSpeaker speaker;
        QScopedPointer<QuestionBase> panel(creator()->create(
            loadKrecord(kCourseWord), nullptr, options({{"type", 4}, {"rightanswer", 2}, {"useranswer", 1}}),
            VE_QUESTION_DISPLAY_STUDY));
        QVERIFY(panel);
        QCOMPARE(panel->rightAnswer, 2);
        QCOMPARE(speaker.calls, QStringList{"clear"});

        // Another krecord of the same type: refilled; answers back to -1.
        creator()->resetQuestionBaseData(panel.data(), loadKrecord(kCourseEmpty), QVariant());
        QCOMPARE(panel->question, QStringLiteral("pear"));
        // The second reset argument was an empty QVariant, so the 2 and the 1 given at creation
        // must not survive into the next question.
        QCOMPARE(panel->rightAnswer, -1);
        QCOMPARE(panel->userAnswer, -1);
        // A krecord of another type leaves the texts; the panel still renders.
        creator()->resetQuestionBaseData(panel.data(), loadKrecord(kRecite),
                                         options({{"useranswer", 3}}));
        QCOMPARE(panel->question, QStringLiteral("pear"));
        // The options are applied even though the krecord's texts were refused.
        QCOMPARE(panel->userAnswer, 3);
        // One "clear" for the creation and one for each of the two resets, including the one whose
        // krecord has another type.
        QCOMPARE(speaker.calls, (QStringList{"clear", "clear", "clear"}));
    }

    void resetChoicePanel()
    {
        const QVariant three = krecords(QVector<int>{kCourseEmpty, kCourseMissing, kSilentWord});
        QScopedPointer<ExamChoiceQuestion> panel(qobject_cast<ExamChoiceQuestion *>(creator()->create(
            loadKrecord(kCourseWord), nullptr, options({{"type", 16}, {"interferent", three}}),
            VE_QUESTION_DISPLAY_STUDY)));
        // A QPointer turns null when its object is deleted, so the old parts can be checked later
        // without touching freed memory.
        QPointer<QuestionBase> oldReal = panel->real();
        QPointer<QuestionBase> oldDistractor = panel->interferents().first();
        // Without "interferent" nothing of the parts changes.
        creator()->resetQuestionBaseData(panel.data(), loadKrecord(kCourseEmpty), QVariant());
        QVERIFY(oldReal && oldDistractor);
        // The reset passed the krecord for "pear", but without an interferent list the inner
        // question still reads "apple".
        QCOMPARE(panel->real()->question, QStringLiteral("apple"));
        creator()->resetQuestionBaseData(
            panel.data(), loadKrecord(kCourseEmpty),
            options({{"interferent", krecords(QVector<int>{kCourseWord})}, {"rightanswer", 1}}));
        // No event loop runs between the reset and this check, so the old parts must be deleted at
        // once; a deleteLater() would leave both pointers set.
        QVERIFY(!oldReal && !oldDistractor);
        QCOMPARE(panel->real()->question, QStringLiteral("pear"));
        // One distractor and the real question make two options. Position 1 is therefore the last
        // one.
        QCOMPARE(panel->optionCount(), 2);
        QCOMPARE(panel->rightOptionPosition(), 1);
    }

    void imageRelay()
    {
        // The spy listens on the shared creator instead of the panel: what is tested is that a
        // panel's image signal is passed on by the singleton.
        QSignalSpy relay(creator(), &QuestionCreator::showNormalImageFrame);
        QScopedPointer<ExamChoiceQuestion> panel(qobject_cast<ExamChoiceQuestion *>(creator()->create(
            loadKrecord(kCourseWord), nullptr,
            options({{"type", 16}, {"interferent", krecords(QVector<int>{kCourseEmpty})}}),
            VE_QUESTION_DISPLAY_STUDY)));
        panel->onImageFrameDoubleClicked(2);
        QCOMPARE(relay.size(), 1);
        // The book and krecord are those of the question itself, not of the distractor
        // kCourseEmpty, and the 2 from the double click arrives as the third argument.
        QCOMPARE(relay.first(), (QVariantList{book(kCourseBook), int(kCourseWord), 2, false}));
    }

    void metaTypeRegistered()
    {
        // The name is looked up at run time and is unknown until registered. Fetching the creator
        // first makes the check hold when this test is run alone.
        creator();
        QVERIFY(QMetaType::type("QVector<VeKrecord>") != QMetaType::UnknownType);
    }

    // An empty id counts as speaking, while the noId() mark and an id that matches no kbase do
    // not. Empty and unset are therefore not interchangeable here.
    void canSpeaker_data()
    {
        QTest::addColumn<QString>("kbaseId");
        QTest::addColumn<bool>("speaks");
        QTest::newRow("empty id") << QString() << true;
        QTest::newRow("pronounced") << kbase(kSpokenKbase) << true;
        QTest::newRow("not pronounced") << kbase(kSilentKbase) << false;
        QTest::newRow("unknown id") << kbase(99) << false;
        QTest::newRow("unset mark") << VeKrecord::noId() << false;
    }
    void canSpeaker()
    {
        QFETCH(QString, kbaseId);
        QTEST(creator()->canSpeaker(kbaseId), "speaks");
    }

    void canSpeakerSeesLaterKbase()
    {
        QVERIFY(creator()->canSpeaker(kbase(kSpokenKbase)));
        // Asks for kbase 60 before it exists, so an answer remembered from this miss would show up
        // in the last check.
        QVERIFY(!creator()->canSpeaker(kbase(60)));
        // A kbase that arrives later (as a sync brings it).
        addPanelKbase(60, 2, QString(), QString());
        addPanelBook(60, 60, QStringLiteral("New"), QString(), QString());
        // Comes after both rows are added, so that the lookup that follows it can see them.
        VeKbases::instance()->reset();
        QVERIFY(creator()->canSpeaker(kbase(60)));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, and the included
// name has to match the name of the source file.
VE_TEST_MAIN(TestQuestionCreator)
#include "tst_questioncreator.moc"
