// The evaluation controller over estimate books in the fixture database:
// sample sizes, weights and the estimate, the merged run of questions, moving
// and the history row.

#include "evaluatefixture.h"
#include "vetestmain.h"

#include "veevaluatecontroller.h"
#include "verandom.h"

#include <QHash>
#include <QSet>
#include <QSignalSpy>

using namespace EvaluateFixture;

// Checks how an evaluation run is drawn from four estimate books, merged into one list, walked
// through and turned into a vocabulary estimate. The controller is a single shared instance, so a
// test that needs a run calls start() itself, mostly after seeding the random source so that a
// failure can be repeated. From there next() moves to a question, item() gives it, and
// getCurEvaluateCount() counts it as answered right. The book sizes in the database are shared as
// well, and the one test that changes them sets them back.
class TestEvaluateController : public QObject
{
    Q_OBJECT

    VeEvaluateController *c = VeEvaluateController::instance();

    // How many questions of the run come from each estimate book.
    QVector<int> perBook() const
    {
        // Slots follow the order of the estimate books. A question from any other book is counted
        // nowhere, so the sum would then fall short of the run.
        QVector<int> n(4, 0);
        for (const VeKrecord &k : c->questions()) {
            for (int i = 0; i < 4; ++i)
                if (k.bkid == evalBook(i))
                    ++n[i];
        }
        return n;
    }

private slots:
    void initTestCase()
    {
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
        QVERIFY(open());
        // Each book holds a little more than the largest sample asked of it: 500 questions take
        // 50, 150, 200 and 100. Full samples are therefore possible unless a test shrinks the
        // books.
        setEvalBooks({60, 160, 210, 110});
    }

    void sampleSizes_data();
    void sampleSizes();
    void weights_data();
    void weights();
    void estimateOfRightAnswers();
    void mergeHoldsTheSamples();
    void shortBooksMergeInsideThePage_data();
    void shortBooksMergeInsideThePage();
    void insertPositionStaysInThePage();
    void moving();
    void resetKeepsTheRequestedCount();
    void kbaseWithoutEstimateBooks();
    void historyRow();
};

void TestEvaluateController::sampleSizes_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<int>>("sizes");
    QTest::newRow("50") << 50 << QVector<int>{5, 15, 20, 10};
    QTest::newRow("100") << 100 << QVector<int>{10, 30, 40, 20};
    QTest::newRow("200") << 200 << QVector<int>{20, 60, 80, 40};
    QTest::newRow("300") << 300 << QVector<int>{30, 90, 120, 60};
    QTest::newRow("400") << 400 << QVector<int>{40, 120, 160, 80};
    QTest::newRow("500") << 500 << QVector<int>{50, 150, 200, 100};
    // The first three shares are a tenth, three tenths and four tenths, rounded down, and the
    // fourth takes the rest. For 17 that is 1, 5 and 6, leaving 5, so the sum stays exact.
    for (int n = 10; n <= 19; ++n)
        QTest::newRow(qPrintable(QString::number(n)))
            << n << QVector<int>{1, 3 * n / 10, 4 * n / 10, n - 1 - 3 * n / 10 - 4 * n / 10};
    QTest::newRow("5") << 5 << QVector<int>{0, 1, 2, 2};
    QTest::newRow("0") << 0 << QVector<int>{0, 0, 0, 0};
    QTest::newRow("negative") << -3 << QVector<int>{0, 0, 0, 0};
}

void TestEvaluateController::sampleSizes()
{
    QFETCH(int, n);
    QFETCH(QVector<int>, sizes);
    const std::vector<int> got = VeEvaluateController::sampleSizesFor(n);
    QCOMPARE(QVector<int>(got.begin(), got.end()), sizes);

    VeRandom::seed(7);
    c->start(kbase(kEvalKbase), n);
    QCOMPARE(perBook(), sizes);
    // The number of questions stops at zero, but the requested number is kept as given, -3
    // included.
    QCOMPARE(c->getTotalCount(), qMax(0, n));
    QCOMPARE(c->getTotalOrg(), n);
    // Distractors are topped up from the third book.
    QCOMPARE(c->getCurKbaseId(), kbase(kEvalKbase));
}

// A weight says how many words one right answer stands for: count divided by sample, so 2000 / 10
// is 200. The fourth book counts one and a half times, 5000 * 3 / (2 * 20) = 375. Division drops
// the fraction, and a sample of zero or an index outside 0 to 3 gives 0 instead of a division by
// zero.
void TestEvaluateController::weights_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sample");
    QTest::addColumn<int>("weight");
    QTest::newRow("book 1") << 0 << 2000 << 10 << 200;
    QTest::newRow("book 2") << 1 << 3000 << 30 << 100;
    QTest::newRow("book 3") << 2 << 8000 << 40 << 200;
    QTest::newRow("book 4, three halves") << 3 << 5000 << 20 << 375;
    QTest::newRow("book 4, 15/20 truncates") << 3 << 5 << 10 << 0;
    QTest::newRow("book 1 truncates") << 0 << 7 << 2 << 3;
    QTest::newRow("no sample") << 0 << 2000 << 0 << 0;
    QTest::newRow("no sample, book 4") << 3 << 5000 << 0 << 0;
    QTest::newRow("not one of the four") << -1 << 2000 << 10 << 0;
    QTest::newRow("past the four") << 4 << 2000 << 10 << 0;
}

void TestEvaluateController::weights()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(int, sample);
    QTEST(VeEvaluateController::weight(index, count, sample), "weight");
}

void TestEvaluateController::estimateOfRightAnswers()
{
    VeRandom::seed(11);
    c->start(kbase(kEvalKbase), 100);
    QCOMPARE(QVector<int>(c->bookCounts().begin(), c->bookCounts().end()), kBookCounts);
    // Six right answers from the first book and ten from the fourth.
    int fromFirst = 0;
    int fromFourth = 0;
    int estimate = 0;
    // Each call of getCurEvaluateCount() adds the weight of the current question and returns the
    // running sum, so it is made once per right answer. Questions passed without it add nothing.
    while (c->next()) {
        const QString bk = c->item().bkid;
        if (bk == evalBook(0) && fromFirst < 6) {
            ++fromFirst;
            estimate = c->getCurEvaluateCount();
        } else if (bk == evalBook(3) && fromFourth < 10) {
            ++fromFourth;
            estimate = c->getCurEvaluateCount();
        }
    }
    QCOMPARE(fromFirst, 6);
    QCOMPARE(fromFourth, 10);
    // 6 * 200 from the first book and 10 * 375 from the fourth: 1200 + 3750.
    QCOMPARE(estimate, 4950);
    QCOMPARE(c->estimate(), 4950);
}

void TestEvaluateController::mergeHoldsTheSamples()
{
    // Where a question lands is random, so many seeds are tried, not one lucky order.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        // The first sample is the first draw of the run.
        VeRandom::seed(seed);
        std::vector<VeKrecord> first;
        VeKrecords::instance()->getKrecordsOfRandedOrder(evalBook(0), first, 5, true);
        QCOMPARE(int(first.size()), 5);

        // The same seed again makes start() repeat the draw above, so the first sample is known
        // while the run is checked. Any random call between this line and start() would break
        // that.
        VeRandom::seed(seed);
        c->start(kbase(kEvalKbase), 50);
        const std::vector<VeKrecord> &run = c->questions();
        QCOMPARE(int(run.size()), 50);
        QCOMPARE(perBook(), QVector<int>({5, 15, 20, 10}));
        QSet<int> ids;
        for (const VeKrecord &k : run)
            ids.insert(k.id);
        // Fifty different ids in a run of fifty mean that the merge neither repeated nor lost a
        // question.
        QCOMPARE(ids.size(), 50);
        for (const VeKrecord &k : first)
            QVERIFY(ids.contains(k.id));
        // The other samples are inserted ahead of the last question of the first sample, which
        // therefore ends the run.
        QCOMPARE(run.back().id, first.back().id);
    }
}

// From each book comes the smaller of its share and what it holds. A run of 100 asks for 10, 30,
// 40 and 20, so books of 0, 29, 30 and 29 give 0, 29, 30 and 20. The gap is not filled from
// another book.
void TestEvaluateController::shortBooksMergeInsideThePage_data()
{
    QTest::addColumn<QVector<int>>("krecords");
    QTest::addColumn<int>("n");
    QTest::addColumn<QVector<int>>("drawn");
    QTest::newRow("sample edition, 300") << QVector<int>{23, 29, 30, 29} << 300
                                         << QVector<int>{23, 29, 30, 29};
    QTest::newRow("sample edition, 50") << QVector<int>{23, 29, 30, 29} << 50
                                        << QVector<int>{5, 15, 20, 10};
    QTest::newRow("first book empty") << QVector<int>{0, 29, 30, 29} << 100
                                      << QVector<int>{0, 29, 30, 20};
    QTest::newRow("one krecord first") << QVector<int>{1, 29, 30, 29} << 300
                                       << QVector<int>{1, 29, 30, 29};
    QTest::newRow("all empty") << QVector<int>{0, 0, 0, 0} << 100 << QVector<int>{0, 0, 0, 0};
}

void TestEvaluateController::shortBooksMergeInsideThePage()
{
    QFETCH(QVector<int>, krecords);
    QFETCH(int, n);
    QFETCH(QVector<int>, drawn);
    setEvalBooks(krecords);
    int total = 0;
    for (int d : drawn)
        total += d;
    for (quint32 seed = 1; seed <= 200; ++seed) {
        VeRandom::seed(seed);
        c->start(kbase(kEvalKbase), n);
        QCOMPARE(perBook(), drawn);
        // The count is what was really drawn, 111 in the first row, while the requested 300 stays
        // readable beside it.
        QCOMPARE(c->getTotalCount(), total);
        QCOMPARE(c->getTotalOrg(), n);
    }
    setEvalBooks({60, 160, 210, 110});
}

void TestEvaluateController::insertPositionStaysInThePage()
{
    // A short first sample: b = s0 - 1 = 29 over a page of 23.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        VeRandom::seed(seed);
        for (int j = 0; j < 30; ++j) {
            // The page grows by one with each insertion. A position equal to the size is still
            // valid, as it appends.
            const int size = 23 + j;
            const int p = VeEvaluateController::insertPosition(29, j, size);
            QVERIFY(p >= 0 && p <= size);
        }
        // b + j of 0 (one krecord asked from the first book) divides by nothing.
        QCOMPARE(VeEvaluateController::insertPosition(0, 0, 1), 0);
    }
}

// Index 0 stands before the first question, where item() has id -1, and questions count from 1.
// The run is finished on reaching the tenth, but allEvaluated comes with the next() after it, and
// again with each further one, while the index stays at 10.
void TestEvaluateController::moving()
{
    VeRandom::seed(3);
    c->start(kbase(kEvalKbase), 10);
    QCOMPARE(c->getTotalCount(), 10);
    QCOMPARE(c->getCurIndex(), 0);
    QCOMPARE(c->item().id, -1);
    QVERIFY(!c->isEvaluateFinished());

    QSignalSpy all(c, &VeEvaluateController::allEvaluated);
    for (int i = 1; i <= 10; ++i) {
        QVERIFY(c->next());
        QCOMPARE(c->getCurIndex(), i);
        QCOMPARE(c->isEvaluateFinished(), i == 10);
    }
    QCOMPARE(all.count(), 0);
    QVERIFY(!c->next());
    QCOMPARE(all.count(), 1);
    QVERIFY(!c->next());
    QCOMPARE(all.count(), 2);
    QCOMPARE(c->getCurIndex(), 10);
}

void TestEvaluateController::resetKeepsTheRequestedCount()
{
    VeRandom::seed(5);
    c->start(kbase(kEvalKbase), 200);
    c->next();
    // These calls move the counters off zero, so that the zeros after reset() mean something.
    c->setPassedCount(3);
    c->setUnpassedCount(2);
    c->getCurEvaluateCount();
    c->reset();
    QCOMPARE(c->getTotalOrg(), 200);
    QCOMPARE(c->getTotalCount(), 0);
    QCOMPARE(c->getPassedCount(), 0);
    QCOMPARE(c->getUnpassedCount(), 0);
    QCOMPARE(c->estimate(), 0);
    QCOMPARE(c->getCurIndex(), 0);
    QVERIFY(c->getCurKbaseId().isEmpty());
    QVERIFY(c->questions().empty());
    QVERIFY(c->bookIds().empty());
}

void TestEvaluateController::kbaseWithoutEstimateBooks()
{
    QSignalSpy all(c, &VeEvaluateController::allEvaluated);
    c->start(kbase(kOtherKbase), 50);
    QCOMPARE(c->getTotalCount(), 0);
    // Index and total are both 0 here, yet an empty run does not count as finished.
    QVERIFY(!c->isEvaluateFinished());
    QVERIFY(!c->next());
    QCOMPARE(all.count(), 1);
    QVERIFY(c->randomSampling(3).isEmpty());
}

void TestEvaluateController::historyRow()
{
    // With the table empty, the scalar query below can only read the row saved here.
    exec("DELETE FROM estvocabs");
    VeRandom::seed(9);
    c->start(kbase(kEvalKbase), 50);
    while (c->next()) {
        // One right answer from the first book, whose share of 50 is 5, weighs 2000 / 5 = 400, the
        // quantity expected in the row.
        if (c->item().bkid == evalBook(0)) {
            c->getCurEvaluateCount();
            break;
        }
    }
    c->setPassedCount(1);
    QCOMPARE(c->saveHistory(42), 0);
    QCOMPARE(historyRows(), 1);
    // Joining the columns compares the row in one go; a NULL in one of them would make the whole
    // string NULL and fail the check.
    QCOMPARE(scalar("SELECT kbid || ',' || finish || ',' || quantity || ',' || elapsed || ',' || "
                    "sync || ',' || uid FROM estvocabs")
                 .toString(),
             QStringLiteral("%1,1,400,42,0,%2").arg(kbase(kEvalKbase), kUser));
}

VE_TEST_MAIN(TestEvaluateController)
#include "tst_evaluatecontroller.moc"
