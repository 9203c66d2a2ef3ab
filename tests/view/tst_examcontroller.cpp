// The exam controller over the fixture database: the score rule, the draw by
// range, the state of a fresh exam, moving, counting and the history row.

#include "examfixture.h"
#include "vetestmain.h"

#include "veexamcontroller.h"
#include "verandom.h"

#include <QSignalSpy>

#include <set>

using namespace ExamFixture;

namespace {

VeExamController *ec()
{
    return VeExamController::instance();
}

// The controller is a single shared instance, so each test that needs an exam starts a new one
// here and does not build on the state left by the test before.
void startWords(int range, int count)
{
    ec()->start(book(kWordBook), kbase(kWordKbase), range, count, VE_QUESTION_TYPE_NORMAL);
}

} // namespace

class TestExamController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(open());
        build();
    }

    void score_data();
    void score();
    void draw_data();
    void draw();
    void freshExamOverManySeeds();
    void navigationStopsAtBothEnds();
    void laterMarkReplacesEarlierOne();
    void scoreOfTheCounts();
    void historyRow();
    void emptyDraw();
};

void TestExamController::score_data()
{
    QTest::addColumn<int>("passed");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("expected");

    // The percentage is cut, not rounded: 2 of 3 is 66.67 and gives 66, 7 of 9 is 77.78 and gives
    // 77.
    QTest::newRow("2/3") << 2 << 3 << 66;
    QTest::newRow("7/9") << 7 << 9 << 77;
    QTest::newRow("97/97") << 97 << 97 << 100;
    QTest::newRow("0/5") << 0 << 5 << 0;
    // A single-precision product gives 59 and 49 here.
    QTest::newRow("69/115") << 69 << 115 << 60;
    QTest::newRow("99/198") << 99 << 198 << 50;
    // A total of zero must give 0 and not divide by it; an empty draw relies on this.
    QTest::newRow("no questions") << 0 << 0 << 0;
}

void TestExamController::score()
{
    QFETCH(int, passed);
    QFETCH(int, total);
    QFETCH(int, expected);
    QCOMPARE(VeExamController::score(passed, total), expected);
}

void TestExamController::draw_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<int>("lowest");

    // A request is an upper limit: 25 asked with 7 learned gives 7, while 3 asked gives 3. The
    // last column is the lowest memory level the range may return.
    QTest::newRow("learned, 25 of 7") << 1 << 25 << 7 << 1;
    QTest::newRow("learned, 3 of 7") << 1 << 3 << 3 << 1;
    QTest::newRow("finished and known: levels 10..15") << 0 << 25 << 3 << 10;
    // Every krecord but the decoration, learned or not.
    QTest::newRow("all") << -1 << 25 << 20 << 0;
    QTest::newRow("count 0") << 1 << 0 << 0 << 0;
}

void TestExamController::draw()
{
    QFETCH(int, range);
    QFETCH(int, requested);
    QFETCH(int, drawn);
    QFETCH(int, lowest);

    VeRandom::seed(7);
    startWords(range, requested);
    QCOMPARE(ec()->getKrecordsSize(), drawn);
    QCOMPARE(ec()->getTotalCount(), drawn);
    QCOMPARE(ec()->getQuestionStates().size(), drawn);
    std::set<int> ids;
    for (int i = 0; i < drawn; ++i) {
        // moveTo() returns false for i = 0, because the exam already stands on the first question;
        // the result is not checked here for that reason.
        ec()->moveTo(i);
        const VeKrecord k = ec()->item();
        ids.insert(k.id);
        QVERIFY(k.id >= kWordBase && k.id < kWordBase + 20);
        // Each question comes with its memory row.
        const int expectedLevel = k.id - kWordBase < kLearnedLevels.size()
                                      ? kLearnedLevels.at(k.id - kWordBase)
                                      : 0;
        QCOMPARE(k.mem.level, expectedLevel);
        QVERIFY(k.mem.level >= lowest);
    }
    // The set drops repeats, so an equal size proves that no krecord was drawn twice.
    QCOMPARE(int(ids.size()), drawn);
}

void TestExamController::freshExamOverManySeeds()
{
    QSet<int> positions;
    // Forty seeds with twenty questions each give 800 draws, enough for all four positions to turn
    // up, and fixed seeds make the outcome the same on each run.
    for (quint32 seed = 1; seed <= 40; ++seed) {
        VeRandom::seed(seed);
        startWords(-1, 20);
        // getCurIndex() counts from 1, while moveTo() takes an index from 0.
        QCOMPARE(ec()->getCurIndex(), 1);
        QCOMPARE(ec()->getQuestionStates(), QVector<int>(20, 0));
        for (int i = 0; i < 20; ++i) {
            ec()->moveTo(i);
            // -1 stands for "not answered yet", since 0 is a real option.
            QCOMPARE(ec()->getCurUserAnswer(), -1);
            QVERIFY(ec()->getCurChoices().isEmpty());
            const int right = ec()->getCurRightAnswer();
            QVERIFY(right >= 0 && right <= 3);
            positions.insert(right);
        }
    }
    QCOMPARE(positions, (QSet<int>{0, 1, 2, 3}));
}

void TestExamController::navigationStopsAtBothEnds()
{
    startWords(1, 7);
    QSignalSpy first(ec(), &VeExamController::firstExam);
    QSignalSpy last(ec(), &VeExamController::lastExam);

    QVERIFY(!ec()->previous());
    QCOMPARE(ec()->getCurIndex(), 1);
    QCOMPARE(first.count(), 1);
    QVERIFY(!ec()->isExamFinished());

    // Refused because the exam is already there; 7 and -1 are refused as outside 0..6. None of the
    // three sends firstExam or lastExam, as the counts of 1 below show.
    QVERIFY(!ec()->moveTo(0));
    QVERIFY(!ec()->moveTo(7));
    QVERIFY(!ec()->moveTo(-1));
    QVERIFY(ec()->moveTo(5));
    QVERIFY(ec()->next());
    // Standing on the last question is enough for this: index 5 plus one step is the seventh of
    // seven, and no question has been marked.
    QVERIFY(ec()->isExamFinished());
    QVERIFY(!ec()->next());
    QCOMPARE(ec()->getCurIndex(), 7);
    QCOMPARE(last.count(), 1);
    QCOMPARE(first.count(), 1);
    QVERIFY(ec()->previous());
    QCOMPARE(ec()->getCurIndex(), 6);
}

void TestExamController::laterMarkReplacesEarlierOne()
{
    startWords(1, 7);
    // Both marks go to the same question. The second takes the first one back, so the passed count
    // returns to 0 and the state becomes 2, unpassed.
    ec()->setPassedCount();
    ec()->setUnpassedCount();
    QCOMPARE(ec()->getPassedCount(), 0);
    QCOMPARE(ec()->getUnpassedCount(), 1);
    QCOMPARE(ec()->getCurQuestionState(), 2);

    ec()->setCurUserAnswer(3);
    ec()->setCurChoices({QStringLiteral("a"), QStringLiteral("b")});
    // Answer and choices belong to a question, not to the exam: the next one starts empty, and
    // stepping back finds them again.
    ec()->next();
    QCOMPARE(ec()->getCurUserAnswer(), -1);
    QVERIFY(ec()->getCurChoices().isEmpty());
    ec()->previous();
    QCOMPARE(ec()->getCurUserAnswer(), 3);
    QCOMPARE(ec()->getCurChoices(), (QStringList{"a", "b"}));
}

void TestExamController::scoreOfTheCounts()
{
    startWords(1, 7);
    for (int i = 0; i < 7; ++i) {
        ec()->moveTo(i);
        i < 5 ? ec()->setPassedCount() : ec()->setUnpassedCount();
    }
    // 5 of 7 is 71.4 percent.
    QCOMPARE(ec()->getCurExamCount(), 71);
    // A new start must clear the counts of the exam before it.
    startWords(1, 7);
    QCOMPARE(ec()->getCurExamCount(), 0);
}

void TestExamController::historyRow()
{
    // Empties the table so that the single row counted below can only come from this exam.
    exec("DELETE FROM exams");
    startWords(1, 7);
    for (int i = 0; i < 7; ++i) {
        ec()->moveTo(i);
        ec()->setPassedCount();
    }
    ec()->getCurExamCount();
    QCOMPARE(ec()->saveHistory(95), 0);
    QCOMPARE(examRows(), 1);
    QSqlQuery q(VeDatabase::database());
    QVERIFY(q.exec("SELECT uid, kbid, bkid, count, score, elapsed, sync FROM exams"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), kUser);
    QCOMPARE(q.value(1).toString(), kbase(kWordKbase));
    QCOMPARE(q.value(2).toString(), book(kWordBook));
    QCOMPARE(q.value(3).toInt(), 7);
    QCOMPARE(q.value(4).toInt(), 100);
    QCOMPARE(q.value(5).toInt(), 95);
    QCOMPARE(q.value(6).toInt(), 0);
}

void TestExamController::emptyDraw()
{
    // A book without learned krecords: nothing to ask.
    exec("DELETE FROM mems");
    startWords(1, 25);
    QCOMPARE(ec()->getKrecordsSize(), 0);
    QCOMPARE(ec()->getCurExamCount(), 0);
    QVERIFY(ec()->item().id < 0);
    QCOMPARE(ec()->getCurRightAnswer(), -1);
    QVERIFY(!ec()->next());
    // Fills the fixture again, because this test deleted rows that the draws depend on.
    build();
}

VE_TEST_MAIN(TestExamController)
#include "tst_examcontroller.moc"
