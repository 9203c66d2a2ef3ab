/*
 * Plays both ends of a memory sync on a local database: dataForSync() collects the rows to upload,
 * a hand-written reply goes to update(), and the tests check which rows were replaced, kept or
 * refused. A row with sync 0 still has to be uploaded, and one with sync 1 is confirmed. The order
 * of calls matters, because a row saved after dataForSync() must survive the reply to that upload.
 * A reply is a section of text, a header naming the columns and then one comma-separated line per
 * row. The clock is fixed once for the whole class, so a test that moves it has to set it back.
 */
#include "memfixture.h"
#include "vedatabase.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"
#include "vetestmain.h"
#include "warningcatcher.h"

#include "veclock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>

using namespace MemFixture;

namespace {

const uint kNow = 1700000000u;
// line() writes its values in exactly this order, so the two must change together.
const QString kHeader = QStringLiteral("_id,uid,krid,kbid,level,df,memo,ts,nrt,sync");

// The default ts is 500 seconds old, older than the 100 seconds line() gives the server's copy.
void addMem(const QString &krid, int level, int sync, uint ts = kNow - 500)
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, ts, nrt, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)",
         {VeSqlUtil::lastId("mems"), VeSqlUtil::newMongoId(), kUser, krid, kKbase, level, ts,
          kNow + 1000, sync});
}

// The line ends with sync 0, yet accepted rows are expected with sync 1: update() confirms a row
// whatever the section says in that column.
QString line(const QString &krid, int level, const QString &uid = kUser,
             const QString &memo = QString())
{
    return QStringLiteral("%1,%2,%3,%4,%5,1,%6,%7,%8,0")
        .arg(VeSqlUtil::newMongoId(), uid, krid, kKbase)
        .arg(level)
        .arg(memo)
        .arg(kNow - 100)
        .arg(kNow + 5000);
}

QString section(const QStringList &lines)
{
    return (QStringList{kHeader} + lines).join('\n');
}

// krid -> (level, sync) of the user's rows; a key held twice shows as a
// level of -100.
QMap<QString, QPair<int, int>> rows(const QString &uid = kUser)
{
    QMap<QString, QPair<int, int>> out;
    QSqlQuery q = exec("SELECT krid, level, sync FROM mems WHERE uid=? ORDER BY id", {uid});
    while (q.next()) {
        const QString krid = q.value(0).toString();
        // A map holds one value per key, so without this mark a duplicated row would silently
        // replace the first and go unnoticed.
        out.insert(krid, out.contains(krid) ? qMakePair(-100, -100)
                                            : qMakePair(q.value(1).toInt(), q.value(2).toInt()));
    }
    return out;
}

// Counts the rows of all users, while rows() sees just one.
int rowCount()
{
    return scalar("SELECT count(*) FROM mems").toInt();
}

} // namespace

class TestMemSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/sync.vdb"));
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init()
    {
        clearMemories();
        // Stored sync times would otherwise carry over and make hasSynced() true at the start of
        // syncTimes().
        exec("DELETE FROM last_sync");
    }

    void uploadCarriesUnconfirmedRows()
    {
        VeMem *mem = VeMem::instance();
        // With nothing to send the result is empty text, not an empty JSON array, so callers can
        // test it with isEmpty().
        QVERIFY(mem->dataForSync(kUser).isEmpty());
        addMem("a", 3, 0);
        addMem("b", 4, 1);
        exec("INSERT INTO mems (id, uid, krid, sync) VALUES (?, 'u2', 'c', 0)",
             {VeSqlUtil::lastId("mems")});
        const QJsonArray upload = QJsonDocument::fromJson(mem->dataForSync(kUser)).array();
        QCOMPARE(upload.size(), 1);
        const QJsonObject row = upload.first().toObject();
        QCOMPARE(row.value("krid").toString(), QStringLiteral("a"));
        QCOMPARE(row.value("level").toInt(), 3);
        QVERIFY(row.contains("id"));
        // addMem() leaves memo unset, but the key is still part of the upload.
        QVERIFY(row.contains("memo"));
    }

    void headerOnlyChangesNothing()
    {
        addMem("a", 3, 0);
        VeMem::instance()->dataForSync(kUser);
        // A header without lines is a valid reply that writes 0 rows, not an error. Row a keeps
        // sync 0 although it was uploaded: being sent does not confirm a row that the reply leaves
        // out.
        QCOMPARE(VeMem::instance()->update(kHeader, false), 0);
        QCOMPARE(VeMem::instance()->update(QString(), true), 0);
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{{"a", {3, 0}}}));
    }

    void firstSyncDoesNotDuplicate_data()
    {
        QTest::addColumn<bool>("firstSync");
        QTest::newRow("first sync") << true;
        QTest::newRow("later sync") << false;
    }
    void firstSyncDoesNotDuplicate()
    {
        QFETCH(bool, firstSync);
        VeMem *mem = VeMem::instance();
        // Studied before the exchange, uploaded, and sent back by the server.
        addMem("a", 3, 0);
        addMem("b", 5, 0);
        // Left by an earlier exchange whose time was never stored.
        addMem("c", 2, 1);
        mem->dataForSync(kUser);
        // The empty string at the end gives the text a trailing line break; that blank line is
        // neither counted nor treated as a bad line, so 4 rows are written.
        const QString reply = section({line("a", 4), line("b", 5), line("c", 9),
                                       line("d", 1, kUser, "x&dot;y&ln;z"), QString()});
        QCOMPARE(mem->update(reply, firstSync), 4);
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{
                             {"a", {4, 1}}, {"b", {5, 1}}, {"c", {9, 1}}, {"d", {1, 1}}}));
        QCOMPARE(rowCount(), 4);
        // A raw comma or line break would split the line, so the section carries them as &dot; and
        // &ln; and update() turns them back.
        QCOMPARE(scalar("SELECT memo FROM mems WHERE krid='d'").toString(),
                 QStringLiteral("x,y\nz"));
        QCOMPARE(scalar("SELECT nrt FROM mems WHERE krid='d'").toUInt(), kNow + 5000);
        // The same reply again replaces, never adds.
        QCOMPARE(mem->update(reply, firstSync), 4);
        QCOMPARE(rowCount(), 4);
    }

    void rowSavedDuringExchangeSurvives()
    {
        VeMem *mem = VeMem::instance();
        addMem("sent", 3, 0);
        addMem("changed", 3, 0);
        mem->dataForSync(kUser);
        // While the request is out, a study page is saved: one uploaded row
        // changes and a new one appears.
        VeKrecord k = krecord("k1", "changed");
        k.mem.krid = "changed";
        // Moves past the second of the upload, so that the saves don't share its time.
        VeClock::advance(60);
        QVERIFY(mem->mark(k, 8, 3) >= 0);
        QVERIFY(mem->mark(krecord("k2", "fresh"), 2, 0) >= 0);
        // The clock is shared by all tests of the class, so the 60 seconds must not leak into the
        // next one.
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));

        // The reply holds the server's copies of what was uploaded, and a
        // server row for the new key studied on another device.
        QVERIFY(mem->update(section({line("sent", 4), line("changed", 3), line("fresh", 9)}),
                            false) >= 0);
        // Only the untouched row takes the server's level and becomes confirmed. The changed row
        // keeps 8 instead of 3 and the fresh one keeps 2 instead of 9, both with sync 0.
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{
                             {"sent", {4, 1}}, {"changed", {8, 0}}, {"fresh", {2, 0}}}));
        // Both are in the next upload.
        QCOMPARE(QJsonDocument::fromJson(mem->dataForSync(kUser)).array().size(), 2);
    }

    void closeCheckLeavesTheExchangeAlone()
    {
        // The exchange runs on its own thread; meanwhile the window asks on
        // this one whether anything is left to upload, after a new save.
        VeMem *mem = VeMem::instance();
        addMem("sent", 3, 0);
        QThread exchange;
        QObject worker;
        // A functor invoked on worker runs in the thread that worker lives in, which is how the
        // calls below get onto the exchange thread.
        worker.moveToThread(&exchange);
        exchange.start();
        auto onExchangeThread = [&worker](const std::function<void()> &work) {
            // The call returns only after the work has run, so the lambdas may capture locals by
            // reference. It must not be used from the exchange thread itself, where it would
            // deadlock.
            QMetaObject::invokeMethod(&worker, work, Qt::BlockingQueuedConnection);
        };
        onExchangeThread([mem] { mem->dataForSync(kUser); });
        addMem("savedMeanwhile", 2, 0);
        // This call sees both rows, but it must not change what the exchange thread remembers as
        // sent. If it did, savedMeanwhile would pass for an uploaded row and the reply would
        // overwrite it with level 9.
        const int pending = QJsonDocument::fromJson(mem->dataForSync(kUser)).array().size();
        int written = -1;
        onExchangeThread([mem, &written] {
            written = mem->update(section({line("sent", 4), line("savedMeanwhile", 9)}), false);
        });
        // The thread is stopped before the results are compared: a failed check returns from the
        // function, and destroying a QThread that is still running aborts the program.
        exchange.quit();
        QVERIFY(exchange.wait(10000));

        QCOMPARE(pending, 2);
        QCOMPARE(written, 1);
        QCOMPARE(rows(),
                 (QMap<QString, QPair<int, int>>{{"sent", {4, 1}}, {"savedMeanwhile", {2, 0}}}));
    }

    void otherUsersRowsIgnored()
    {
        WarningCatcher warnings;
        // A line of another user is skipped with a warning and the rest is applied, so the result
        // is 1; a malformed line instead refuses the whole section.
        QCOMPARE(VeMem::instance()->update(section({line("a", 2, "u2"), line("b", 3)}), false), 1);
        QCOMPARE(warnings.count("another user"), 1);
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{{"b", {3, 1}}}));
        QVERIFY(rows("u2").isEmpty());
    }

    void badLineRollsBackTheWholeReply_data()
    {
        QTest::addColumn<QString>("badLine");
        QTest::newRow("too few values") << "x,u1,e,kb,1";
        QTest::newRow("too many values") << line("e", 1) + ",extra";
        // The text ",1,1," is the level and df of the line, so only the level is replaced here.
        QTest::newRow("level beyond 64 bits")
            << QString(line("e", 1)).replace(",1,1,", ",99999999999999999999999,1,");
        // The value is beyond the range of a double, so it can't be accepted through a detour over
        // floating point either.
        QTest::newRow("nrt -1e400")
            << QString(line("e", 1)).replace(QString::number(kNow + 5000), "-1e400");
        QTest::newRow("level abc") << QString(line("e", 1)).replace(",1,1,", ",abc,1,");
    }
    void badLineRollsBackTheWholeReply()
    {
        QFETCH(QString, badLine);
        VeMem *mem = VeMem::instance();
        addMem("a", 3, 0);
        addMem("b", 6, 1);
        QVERIFY(mem->setLastSyncTime(kUser, 111, "mem_ts"));
        mem->dataForSync(kUser);

        // As the exchange applies a reply: one transaction for every
        // section, the time stored only when all of it went in.
        VeDatabase *db = VeDatabase::instance();
        QVERIFY(db->transaction());
        const QString stats =
            QStringLiteral("_id,uid,ts0,time,score,new,rvw,fin\n"
                           "s1,u1,%1,60,70,1,0,0")
                .arg(VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow));
        // Returns 0 although the section holds one row, unlike VeMem::update(), which returns the
        // number of rows written.
        QCOMPARE(VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_DAILY, false, stats, false),
                 0);
        // The bad line stands between two good ones, so a row handled before the error would show
        // up as level 9 if it were kept.
        const int result = mem->update(section({line("a", 9), badLine, line("b", 9)}), false);
        QVERIFY(result < 0);
        QVERIFY(db->rollback());

        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{{"a", {3, 0}}, {"b", {6, 1}}}));
        // The statistics section was accepted, but it shares the transaction and has to vanish
        // with the rollback.
        QCOMPARE(scalar("SELECT count(*) FROM dailymemstats").toInt(), 0);
        QCOMPARE(mem->lastSyncTime(kUser, "mem_ts"), 111u);

        // Without a transaction of the caller the section is still refused
        // whole.
        QVERIFY(mem->update(section({line("a", 9), badLine}), false) < 0);
        QCOMPARE(rows().value("a"), qMakePair(3, 0));
    }

    void repeatedHeaderNameRefusesTheSection()
    {
        addMem("a", 3, 1);
        // With level named twice it is open whether 9 or 4 is meant, so the section is refused and
        // the row keeps 3.
        const QString text = "uid,krid,level,level\n" + kUser + ",a,9,4";
        QVERIFY(VeMem::instance()->update(text, false) < 0);
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{{"a", {3, 1}}}));
    }

    void firstSyncThroughTheBulkInsertIsConfirmed_data()
    {
        QTest::addColumn<QString>("memHeader");
        QTest::addColumn<QString>("statHeader");
        QTest::newRow("sections without sync") << "_id,uid,krid,kbid,level,ts,nrt"
                                               << "_id,uid,ts0,time,score,new,rvw,fin";
        QTest::newRow("sections sending sync 0") << "_id,uid,krid,kbid,level,ts,nrt,sync"
                                                 << "_id,uid,ts0,time,score,new,rvw,fin,sync";
    }
    void firstSyncThroughTheBulkInsertIsConfirmed()
    {
        QFETCH(QString, memHeader);
        QFETCH(QString, statHeader);
        const bool sync = memHeader.endsWith("sync");
        QStringList mems{memHeader};
        // The %3 appears twice and one arg() fills both, so the rows run from key k0 with level 0
        // to k4 with level 4.
        for (int i = 0; i < 5; ++i)
            mems << QStringLiteral("%1,%2,k%3,%4,%3,%5,%6")
                            .arg(VeSqlUtil::newMongoId(), kUser)
                            .arg(i)
                            .arg(kKbase)
                            .arg(kNow - 100)
                            .arg(kNow + 5000) +
                        (sync ? ",0" : "");
        // The header is part of the list but not of the result: six strings give 5 rows.
        QCOMPARE(VeSqlUtil::insertRow("mems", mems), 5);
        // ts0 is the start of the hour: 1700000000 is 800 seconds into it, which gives 1699999200.
        const QStringList stats{statHeader, QStringLiteral("%1,%2,%3,60,70,1,0,0")
                                                    .arg(VeSqlUtil::newMongoId(), kUser)
                                                    .arg(kNow - kNow % 3600) +
                                                (sync ? ",0" : "")};
        QCOMPARE(VeSqlUtil::insertRow("hourlymemstats", stats), 1);
        // Rows from the bulk insert are confirmed both when sync is absent and when it is sent as
        // 0; otherwise the next exchange would upload them all again.
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE sync=1").toInt(), 5);
        QCOMPARE(scalar("SELECT count(*) FROM hourlymemstats WHERE sync=1").toInt(), 1);
        // The next exchange has nothing to upload.
        QVERIFY(VeMem::instance()->dataForSync(kUser).isEmpty());
        QVERIFY(VeMemStat::instance()
                    ->dataForSync(kUser, VeMemStat::STAT_PERIOD_HOURLY, false)
                    .isEmpty());
    }

    void syncTimes()
    {
        VeMem *mem = VeMem::instance();
        QCOMPARE(mem->lastSyncTime(kUser, "mem_ts"), 0u);
        QVERIFY(!mem->hasSynced(kUser));
        // A stored time of 0 still counts as never synced.
        QVERIFY(mem->setLastSyncTime(kUser, 0, "ext_info_ts"));
        QVERIFY(!mem->hasSynced(kUser));
        // The value is above 2147483647, so a signed 32-bit step in storing or reading it would
        // show.
        QVERIFY(mem->setLastSyncTime(kUser, 4000000000u, "mem_ts"));
        QVERIFY(mem->setLastSyncTime(kUser, 77, "ext_info_ts"));
        QVERIFY(mem->hasSynced(kUser));
        QCOMPARE(mem->lastSyncTime(kUser, "mem_ts"), 4000000000u);
        QCOMPARE(mem->lastSyncTime(kUser, "ext_info_ts"), 77u);
        // Both times live in one row per user, and setting the second must not erase the first.
        QCOMPARE(scalar("SELECT count(*) FROM last_sync WHERE uid=?", {kUser}).toInt(), 1);
        QVERIFY(!mem->hasSynced("u2"));
        // Only the two time columns can be named.
        WarningCatcher warnings;
        QVERIFY(!mem->setLastSyncTime(kUser, 5, "uid"));
        QCOMPARE(warnings.count("not a sync time column"), 1);
        // Reading through a column that is not a sync time gives 0, the same as a time never
        // stored.
        QCOMPARE(mem->lastSyncTime(kUser, "id"), 0u);
    }

    void resetDropsCachedBookCounts()
    {
        exec("DELETE FROM krecords");
        exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (1, 'k1', 'r1', ?, ?)",
             {kBook, kKbase});
        VeKrecords *krecords = VeKrecords::instance();
        // Drops counts cached by earlier work, so that the next line really counts and fills the
        // cache.
        krecords->clearCache(QString());
        QCOMPARE(krecords->krecordsCountOfUnLearned(kBook, kKbase), 1);
        // Rows arrive from the server: the cached count is stale until reset.
        QVERIFY(VeMem::instance()->update(section({line("r1", 5)}), true) == 1);
        VeMem::instance()->reset();
        // The krecord's ref_id r1 now has a memory row at level 5, so nothing is left unlearned.
        QCOMPARE(krecords->krecordsCountOfUnLearned(kBook, kKbase), 0);
    }

    void removeLocalMems()
    {
        addMem("a", 3, 0);
        addMem("b", 4, 1);
        exec("INSERT INTO mems (id, uid, krid, sync) VALUES (?, 'u2', 'c', 0)",
             {VeSqlUtil::lastId("mems")});
        VeMem::instance()->removeLocalMems(kUser);
        // Only the user's unconfirmed row goes; b is confirmed and stays.
        QCOMPARE(rows(), (QMap<QString, QPair<int, int>>{{"b", {4, 1}}}));
        // The second row is c of the other user, kept despite sync 0; rows() alone would not show
        // its loss.
        QCOMPARE(rowCount(), 2);
    }
};

VE_TEST_MAIN(TestMemSync)
#include "tst_memsync.moc"
