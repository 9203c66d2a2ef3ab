/*
 * Checks how a stored score turns into a rank with 0 to 5 stars. The helpers write the rank table
 * and a single score row into the database, and VeHardrank then answers from those rows. Its rank
 * table is cached between calls, so a test that changes hardranks has to go through update()
 * before it asks for a rank.
 */
#include "memfixture.h"
#include "vehardrank.h"
#include "vesqlutil.h"
#include "vetestmain.h"
#include "warningcatcher.h"

using namespace MemFixture;

namespace {

void setRanks(const QList<QPair<int, int>> &idAndHours)
{
    exec("DELETE FROM hardranks");
    int ord = 0;
    for (const auto &rank : idAndHours)
        exec("INSERT INTO hardranks (id, hours, ord) VALUES (?, ?, ?)",
             {rank.first, rank.second, ++ord});
    // The cached table is dropped by writing an empty list.
    VeHardrank::instance()->update(QVariantList());
}

void setScore(int score)
{
    exec("DELETE FROM allmemstats");
    exec("INSERT INTO allmemstats (id, uid, score) VALUES (1, ?, ?)", {kUser, score});
}

QPair<int, int> rankOf(int score)
{
    setScore(score);
    // Starting at -1, which no test expects, shows up a call that leaves stars unset.
    int stars = -1;
    const int rank = VeHardrank::instance()->hardrank(stars);
    return qMakePair(rank, stars);
}

// Each rank spans five stars of its hours, counted in units of 7200, so the ranks end at 10, 25
// and 45 units.
const QList<QPair<int, int>> kTwoThreeFour = {{1, 2}, {2, 3}, {3, 4}};

} // namespace

class TestHardrank : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(open(VeTestWorld::instance()->tempDir() + "/ranks.vdb")); }

    void walk_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("rank");
        QTest::addColumn<int>("stars");
        QTest::newRow("no score") << 0 << 1 << 0;
        QTest::newRow("7199") << 7199 << 1 << 0;
        QTest::newRow("3 units") << 7200 * 3 << 1 << 1;
        QTest::newRow("10 units") << 7200 * 10 << 1 << 5;
        // A rank keeps its last unit: 10 units fill rank 1 with 5 stars, and 11 leave 1 unit for
        // rank 2, too little for a star of 3.
        QTest::newRow("11 units") << 7200 * 11 << 2 << 0;
        // The remainder below 7200 is cut off, so this counts as 25 units: (25 - 10) / 3 = 5
        // stars.
        QTest::newRow("25 units") << 7200 * 25 + 7199 << 2 << 5;
        QTest::newRow("26 units") << 7200 * 26 << 3 << 0;
        QTest::newRow("45 units") << 7200 * 45 << 3 << 5;
        QTest::newRow("46 units") << 7200 * 46 << 3 << 5;
        QTest::newRow("far beyond") << 2000000000 << 3 << 5;
    }
    void walk()
    {
        QFETCH(int, score);
        QFETCH(int, rank);
        QFETCH(int, stars);
        setRanks(kTwoThreeFour);
        QCOMPARE(rankOf(score), qMakePair(rank, stars));
    }

    void badTables()
    {
        // A gap in the numbering drops that rank and every one after it.
        setRanks({{1, 2}, {2, 3}, {4, 4}, {5, 5}});
        {
            WarningCatcher warnings;
            QCOMPARE(rankOf(7200 * 100), qMakePair(2, 5));
            QCOMPARE(warnings.count("hardranks data error!"), 2);
        }

        // A rank without hours cannot be divided into stars: left out, and
        // the ranks after it with it.
        setRanks({{1, 2}, {2, 0}, {3, 4}});
        {
            WarningCatcher warnings;
            // Only rank 1 is left and it ends at 10 units, so 11 units stay capped at 5 stars.
            QCOMPARE(rankOf(7200 * 11), qMakePair(1, 5));
            QCOMPARE(warnings.count("rank 2 has 0 hours"), 1);
            QCOMPARE(warnings.count("hardranks data error!"), 2);
        }
        setRanks({{1, -3}});
        {
            WarningCatcher warnings;
            QCOMPARE(rankOf(7200 * 11), qMakePair(1, 0));
            QCOMPARE(warnings.count("rank 1 has -3 hours"), 1);
        }

        // No table at all.
        setRanks({});
        QCOMPARE(rankOf(7200 * 11), qMakePair(1, 0));
    }

    void updateReplacesTheTable()
    {
        setRanks(kTwoThreeFour);
        // This read loads the old table into the cache, so the last check shows that update()
        // replaced it.
        QCOMPARE(rankOf(7200 * 11), qMakePair(2, 0));
        exec("DELETE FROM hardranks");
        QVariantList records;
        for (int hours : {1, 1}) {
            QVariantMap record;
            record.insert("_id", VeSqlUtil::newMongoId());
            record.insert("hours", hours);
            record.insert("ord", records.size() + 1);
            records << record;
        }
        QCOMPARE(VeHardrank::instance()->update(records), 0);
        // Rank 1 now takes 5 units, and the other 2 give rank 2 two stars at 1 unit each.
        QCOMPARE(rankOf(7200 * 7), qMakePair(2, 2));
    }
};

VE_TEST_MAIN(TestHardrank)
#include "tst_hardrank.moc"
