#include "memfixture.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include "veclock.h"

using namespace MemFixture;

namespace {

const uint kNow = 1700000000u;
const QString kOtherUser = QStringLiteral("u2");

void addMem(const QString &krid, int level, int df = 0, uint nrt = VeMem::kNeverDue,
            const QString &kbid = kKbase, const QString &uid = kUser)
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, nrt, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)",
         {VeSqlUtil::lastId("mems"), VeSqlUtil::newMongoId(), uid, krid, kbid, level, df, nrt});
}

void addKrecord(const QString &ref, const QString &bkid = kBook, const QString &kbid = kKbase)
{
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("krecords"), VeSqlUtil::newMongoId(), ref, bkid, kbid});
}

void addSchedule(const QString &kbid, int count, double hours)
{
    exec("INSERT INTO schedules (id, uid, kbid, count, time) VALUES (?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("schedules"), kUser, kbid, count, hours});
}

void addToday(const QString &kbid, int newCount, int seconds)
{
    exec("INSERT INTO dailykbasememstats (id, uid, kbid, ts0, time, new) VALUES (?, ?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("dailykbasememstats"), kUser, kbid,
          VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow), seconds, newCount});
}

void addStudied(const QString &kbid)
{
    QVERIFY(VeMemStat::instance()->learn(kUser, kbid) == 0);
}

// rank -> count of a rank map, for comparing whole maps at once.
QMap<int, int> counts(const RANK_COUNT_MAP &map)
{
    QMap<int, int> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().count);
    return out;
}

} // namespace

class TestMemCounts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/counts.vdb"));
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init()
    {
        clearMemories();
        exec("DELETE FROM krecords");
        exec("DELETE FROM schedules");
        VeMem::instance()->reset();
    }

    void dueCondition()
    {
        QCOMPARE(VeMem::instance()->reviewLevelConditions(),
                 QStringLiteral("Mem.level >= 0 and Mem.level < 15 and Mem.nrt <= %1").arg(kNow));
    }

    void reviewCount()
    {
        addMem("due0", 0, 0, kNow - 10);   // not learned yet, due
        addMem("due14", 14, 0, kNow);      // due this second
        addMem("known", 15, 0, kNow - 10); // never due
        addMem("ignored", -1, 0, kNow - 10);
        addMem("later", 3, 0, kNow + 1);
        addMem("other", 2, 0, kNow - 10, kKbase, kOtherUser);
        addMem("otherKbase", 2, 0, kNow - 10, kOtherKbase);
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kKbase), 2);
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kOtherKbase), 1);

        // Through a book: once per krecord of the book sharing the row.
        addKrecord("due0");
        addKrecord("due0");
        addKrecord("known");
        addKrecord("due14", kBook2);
        QCOMPARE(VeMem::instance()->reviewCount(kBook, QString()), 2);
        QCOMPARE(VeMem::instance()->reviewCount(kBook2, QString()), 1);
    }

    void learnedCount()
    {
        addMem("a", 0);
        addMem("b", 1);
        addMem("c", 15, 0, VeMem::kNeverDue, kOtherKbase);
        addMem("d", -1);
        addMem("e", 5, 0, VeMem::kNeverDue, kKbase, kOtherUser);
        QCOMPARE(VeMem::instance()->learnedCount(kUser), 2);
        QCOMPARE(VeMem::instance()->learnedCount(kOtherUser), 1);
        QCOMPARE(VeMem::instance()->learnedCount("nobody"), 0);
    }

    void kbaseRankCount()
    {
        VeMem *mem = VeMem::instance();
        // Nothing studied: exactly the kbase's ranks and 0, -1, -2, all at 0.
        RANK_COUNT_MAP empty = mem->kbaseRankCount(kUser, kKbase);
        QCOMPARE(counts(empty),
                 (QMap<int, int>{{-2, 0}, {-1, 0}, {0, 0}, {1, 0}, {3, 0}, {4, 0}, {5, 0}}));
        QCOMPARE(empty.value(1).name, QStringLiteral("Learning"));
        QCOMPARE(empty.value(-2).name, QStringLiteral("Emphasis"));

        addMem("l1", 1);
        addMem("l7", 7, 4); // difficult
        addMem("l8", 8);
        addMem("l10", 10, 9); // difficult
        addMem("l15", 15, 3); // df 3 is not above the threshold
        addMem("ign", -1);
        addMem("new", 0, 5); // level 0: never in a kbase's rank 0, but difficult
        addMem("x", 1, 9, VeMem::kNeverDue, kKbase, kOtherUser);
        addMem("y", 1, 9, VeMem::kNeverDue, kOtherKbase);
        QCOMPARE(counts(mem->kbaseRankCount(kUser, kKbase)),
                 (QMap<int, int>{{-2, 3}, {-1, 1}, {0, 0}, {1, 2}, {3, 1}, {4, 1}, {5, 1}}));

        // A kbase with ranks of its own: a level outside them still lands in
        // its default rank, which enters the map without a name.
        addMem("p12", 12, 0, VeMem::kNeverDue, kOtherKbase);
        addMem("p5", 5, 0, VeMem::kNeverDue, kOtherKbase);
        const RANK_COUNT_MAP own = mem->kbaseRankCount(kUser, kOtherKbase);
        QCOMPARE(counts(own), (QMap<int, int>{{-2, 1}, {-1, 0}, {0, 0}, {1, 2}, {4, 1}}));
        QCOMPARE(own.value(4).name, QStringLiteral("Done"));
        QCOMPARE(own.value(1).name, QString());
    }

    void bookRankCount()
    {
        // Six krecords; two of them share the memory key r1.
        for (const char *ref : {"r1", "r1", "r2", "r3", "r4", "r5"})
            addKrecord(QLatin1String(ref));
        addMem("r1", 3, 4);  // difficult, counted once as studied
        addMem("r2", -1);    // ignored: studied, rank -1
        addMem("r3", 10, 5); // difficult
        addMem("r4", 0);     // level 0 is not studied
        addMem("r5", 2, 0, VeMem::kNeverDue, kKbase, kOtherUser);
        addMem("elsewhere", 15); // not in the book
        VeMem *mem = VeMem::instance();
        QCOMPARE(mem->bookLevelCount(kUser, kBook), (std::map<int, int>{{-1, 1}, {3, 1}, {10, 1}}));
        // Rank 0: six krecords minus three studied; rank -2 counts the
        // krecords whose shared row is difficult (both r1 and r3).
        QCOMPARE(counts(mem->bookRankCount(kUser, kBook, kKbase)),
                 (QMap<int, int>{{-2, 3}, {-1, 1}, {0, 3}, {1, 1}, {3, 0}, {4, 1}, {5, 0}}));
        QCOMPARE(mem->difficultyLevelCountOfBook(kUser, kBook, 4), 1);
        QCOMPARE(mem->difficultyLevelCountOfKbase(kUser, kKbase, 4), 1);
    }

    void mapsTravelInVariants()
    {
        addMem("l1", 1);
        QVariant ranks = QVariant::fromValue(VeMem::instance()->kbaseRankCount(kUser, kKbase));
        QCOMPARE(QMetaType::type("RANK_COUNT_MAP"), ranks.userType());
        QCOMPARE(ranks.value<RANK_COUNT_MAP>().value(1).count, 1);
        QVERIFY(QMetaType::type("TASKMAP") != QMetaType::UnknownType);
        QCOMPARE(QVariant::fromValue(TASKMAP()).userType(), QMetaType::type("TASKMAP"));
    }

    void tasks()
    {
        // 20 new and half an hour planned, 25 new and 900 s done today: no new
        // left, 900 s left.
        addSchedule(kKbase, 20, 0.5);
        addToday(kKbase, 25, 900);
        // A plan for a kbase that is not here is left out.
        addSchedule("kb-unknown", 5, 1);
        // A studied kbase without a plan and with 7 due rows.
        addStudied(kOtherKbase);
        for (int i = 0; i < 7; ++i)
            addMem(QStringLiteral("due%1").arg(i), 2, 0, kNow - 1, kOtherKbase);
        addMem("notDue", 2, 0, kNow + 100, kOtherKbase);

        const TASKMAP map = VeMem::instance()->tasks();
        QCOMPARE(map.keys(), (QStringList{kKbase, kOtherKbase}));
        QCOMPARE(map.value(kKbase).newLeft, 0);
        QCOMPARE(map.value(kKbase).secondsLeft, 900);
        QCOMPARE(map.value(kKbase).reviews, 0);
        QCOMPARE(map.value(kOtherKbase).newLeft, 0);
        QCOMPARE(map.value(kOtherKbase).secondsLeft, 0);
        QCOMPARE(map.value(kOtherKbase).reviews, 7);

        // Today's plan fulfilled: the entry goes, a later plan of the same
        // kbase replaces an earlier one.
        exec("DELETE FROM dailykbasememstats");
        addToday(kKbase, 20, 1800);
        QVERIFY(!VeMem::instance()->tasks().contains(kKbase));
        addSchedule(kKbase, 30, 0);
        QCOMPARE(VeMem::instance()->tasks().value(kKbase).newLeft, 10);
        QCOMPARE(VeMem::instance()->tasks().value(kKbase).secondsLeft, 0);
    }

    void hasTask_data()
    {
        QTest::addColumn<bool>("due");
        QTest::addColumn<bool>("schedule");
        QTest::addColumn<bool>("studied");
        QTest::addColumn<int>("expected");
        QTest::newRow("due row") << true << true << true << 1;
        QTest::newRow("task left") << false << true << true << 2;
        QTest::newRow("studied before") << false << false << true << -1;
        QTest::newRow("nothing") << false << false << false << 0;
    }
    void hasTask()
    {
        QFETCH(bool, due);
        QFETCH(bool, schedule);
        QFETCH(bool, studied);
        QFETCH(int, expected);
        addMem("later", 3, 0, kNow + 100);
        addMem("known", 15, 0, kNow - 100);
        if (due)
            addMem("due", 3, 0, kNow - 100);
        if (schedule)
            addSchedule(kKbase, 10, 0);
        if (studied)
            addStudied(kKbase);
        QCOMPARE(VeMem::instance()->hasTask(), expected);
    }

    void studiedKbases()
    {
        addStudied(kOtherKbase);
        addStudied("kb-not-local");
        QCOMPARE(VeMem::instance()->kbaseStuding(),
                 (QMap<QString, QString>{{kOtherKbase, QStringLiteral("Phrases")}}));
    }
};

VE_TEST_MAIN(TestMemCounts)
#include "tst_memcounts.moc"
