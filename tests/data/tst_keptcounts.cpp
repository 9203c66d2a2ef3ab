// The kept memory counts against the bare counting queries, after every kind
// of write the program makes, after a seeded random sequence of writes, and
// for due rows across the clock.

#include "memfixture.h"
#include "vebooks.h"
#include "vekeptcounts.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vememsave.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include "framework/verandom.h"
#include "veclock.h"

#include <QFile>
#include <functional>

using namespace MemFixture;

namespace {

const uint kNow = 1700000000u;
const QString kOtherUser = QStringLiteral("u2");
// A third book of the first kbase, sharing keys with kBook.
const QString kBook3 = QStringLiteral("bk0000000000000000000003");

QString key(int i)
{
    return QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'));
}

void addMem(const QString &krid, int level, int df, uint nrt, const QString &kbid = kKbase,
            const QString &uid = kUser, int sync = 0)
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, nrt, ts, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("mems"), VeSqlUtil::newMongoId(), uid, krid, kbid, level, df, nrt,
          kNow - 5000, sync});
}

void addKrecord(const QVariant &ref, const QString &bkid, const QString &kbid = kKbase,
                int decoration = 0)
{
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid, decoration) VALUES (?, ?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("krecords"), VeSqlUtil::newMongoId(), ref, bkid, kbid, decoration});
}

// ---- the oracle: the bare counting queries of each count's definition ----

QMap<int, int> levelRows(const QString &sql, const QVariantList &values)
{
    QMap<int, int> map;
    QSqlQuery q = exec(sql, values);
    while (q.next())
        map.insert(q.value(0).toInt(), q.value(1).toInt());
    return map;
}

QMap<int, int> kept(const std::map<int, int> &counts)
{
    QMap<int, int> map;
    for (const auto &entry : counts)
        map.insert(entry.first, entry.second);
    return map;
}

QString dueCondition()
{
    return QStringLiteral(" AND m.level >= 0 AND m.level < 15 AND m.nrt <= %1")
        .arg(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
}

// Every kept count of every user, kbase and book of the fixture against its
// oracle; the first difference is named.
QString differences()
{
    VeMem *mem = VeMem::instance();
    const QString current = AppPref::instance()->userId();
    for (const QString &uid : {kUser, kOtherUser, AppPref::visitorId()}) {
        for (const QString &kbid : {kKbase, kOtherKbase}) {
            const QMap<int, int> levels =
                levelRows("SELECT level, count(*) FROM mems WHERE uid=? AND kbid=? AND "
                          "level != 0 GROUP BY level",
                          {uid, kbid});
            if (kept(mem->kbaseLevelCount(uid, kbid)) != levels)
                return "kbase levels of " + uid + " in " + kbid;
            const int difficult =
                scalar("SELECT count(*) FROM mems WHERE uid=? AND kbid=? AND df > 3", {uid, kbid})
                    .toInt();
            if (mem->difficultyLevelCountOfKbase(uid, kbid, 3) != difficult)
                return "kbase difficult rows of " + uid + " in " + kbid;
            const RANK_COUNT_MAP ranks = mem->kbaseRankCount(uid, kbid);
            if (ranks.value(-2).count != difficult || ranks.value(0).count != 0)
                return "kbase ranks of " + uid + " in " + kbid;
            if (uid == current &&
                mem->reviewCount(QString(), kbid) !=
                    scalar("SELECT count(*) FROM mems AS m WHERE m.uid=? AND m.kbid=?" +
                               dueCondition(),
                           {uid, kbid})
                        .toInt())
                return "kbase due rows of " + uid + " in " + kbid;
        }
        for (const QString &bkid : {kBook, kBook2, kBook3}) {
            const QMap<int, int> levels =
                levelRows("SELECT m.level, count(*) FROM mems AS m JOIN (SELECT DISTINCT ref_id "
                          "FROM krecords WHERE bkid=?) AS k ON k.ref_id = m.krid WHERE m.uid=? "
                          "AND m.level != 0 GROUP BY m.level",
                          {bkid, uid});
            if (kept(mem->bookLevelCount(uid, bkid)) != levels)
                return "book levels of " + uid + " in " + bkid;
            const int difficult =
                scalar("SELECT count(*) FROM krecords AS k WHERE k.bkid=? AND EXISTS (SELECT 1 "
                       "FROM mems AS m WHERE m.uid=? AND m.krid=k.ref_id AND m.df > 3)",
                       {bkid, uid})
                    .toInt();
            if (mem->difficultyLevelCountOfBook(uid, bkid, 3) != difficult)
                return "book difficult krecords of " + uid + " in " + bkid;
            if (uid == current &&
                mem->reviewCount(bkid, QString()) !=
                    scalar("SELECT count(*) FROM krecords AS k JOIN mems AS m ON m.uid=? AND "
                           "m.krid=k.ref_id WHERE k.bkid=?" +
                               dueCondition(),
                           {uid, bkid})
                        .toInt())
                return "book due krecords of " + uid + " in " + bkid;
        }
        if (uid == current) {
            for (const QString &bkid : {kBook, kBook2, kBook3}) {
                for (int mode : {0, 1, 2}) {
                    // The distinct keys of the book's study items that are new
                    // (no row of the user), due, or either.
                    const QString due = "m.level IS NOT NULL" + dueCondition();
                    const QString condition = mode == 0   ? QStringLiteral("m.level IS NULL")
                                              : mode == 1 ? due
                                                          : "(m.level IS NULL OR " + due + ")";
                    const int counted =
                        scalar("SELECT count(DISTINCT k.ref_id) FROM krecords AS k LEFT JOIN "
                               "mems AS m ON m.krid = k.ref_id AND m.uid = ? WHERE k.bkid = ? "
                               "AND ifnull(k.decoration, 0) = 0 AND " +
                                   condition,
                               {uid, bkid})
                            .toInt();
                    if (VeKrecords::instance()->krecordsCountByLearnMode(bkid, QString(), mode) !=
                        counted)
                        return QStringLiteral("study items of mode %1 in ").arg(mode) + bkid;
                }
                const QVariant items = scalar(
                    "SELECT count FROM user_book_count_caches WHERE uid = '' AND bkid = ?", {bkid});
                const int counted = scalar("SELECT count(*) FROM krecords WHERE bkid = ? AND "
                                           "ifnull(decoration, 0) = 0",
                                           {bkid})
                                        .toInt();
                if ((items.isNull() && counted != 0) || items.toInt() != counted)
                    return "study items of " + bkid;
            }
        }
        if (mem->learnedCount(uid) !=
            scalar("SELECT count(*) FROM mems WHERE uid=? AND level > 0", {uid}).toInt())
            return "learned rows of " + uid;
    }
    return QString();
}

// The rows of the fixture: two users, keys shared by kBook and kBook3, a key
// twice in kBook, levels -1 to 15, due and waiting rows.
void fill()
{
    for (int i = 0; i < 24; ++i) {
        const QString kbid = i % 4 == 3 ? kOtherKbase : kKbase;
        addKrecord(key(i), kbid == kKbase ? kBook : kBook2, kbid);
        if (i % 3 == 0 && kbid == kKbase)
            addKrecord(key(i), kBook3);
        if (i < 20)
            addMem(key(i), i % 17 - 1, i % 6, i % 2 ? kNow - 60 * i : kNow + 60 * i, kbid, kUser,
                   i % 2);
        if (i % 5 == 0)
            addMem(key(i), i % 15, 4, kNow - 1, kbid, kOtherUser);
    }
    addKrecord(key(1), kBook);
    // Decoration rows: one sharing a key with a study item, one whose key
    // only decoration rows carry (and the user has a row of); a krecord
    // without a key.
    addKrecord(key(2), kBook, kKbase, 1);
    addKrecord(key(24), kBook, kKbase, 1);
    addMem(key(24), 3, 0, kNow - 1);
    addKrecord(QVariant(QVariant::String), kBook3);
}

QVariantMap serverKrecord(const QString &ref, const QString &bkid)
{
    return {{QStringLiteral("_id"), QVariantMap{{QStringLiteral("$id"), VeSqlUtil::newMongoId()}}},
            {QStringLiteral("ref_id"), ref},
            {QStringLiteral("bkid"), bkid},
            {QStringLiteral("kbid"), kKbase},
            {QStringLiteral("question"), QStringLiteral("q")}};
}

QString replyLine(const QString &krid, int level, int df, uint nrt,
                  const QString &uid = MemFixture::kUser)
{
    return QStringLiteral("\n%1,%2,%3,%4,%5,%6,,%7,%8,1")
        .arg(VeSqlUtil::newMongoId(), uid, krid, kKbase)
        .arg(level)
        .arg(df)
        .arg(kNow - 10)
        .arg(nrt);
}

const QString kReplyHeader = QStringLiteral("_id,uid,krid,kbid,level,df,memo,ts,nrt,sync");

void savePage(const QList<QPair<int, int>> &results)
{
    std::vector<VeKrecord> krecords;
    std::vector<MEMORIZE_ITEM> items;
    for (const auto &result : results) {
        krecords.push_back(krecord(VeSqlUtil::newMongoId(), key(result.first)));
        MEMORIZE_ITEM item;
        item.prevLevel = result.second;
        item.newLevel = result.second + 1;
        item.seconds = 5;
        item.kbid = kKbase;
        item.learnTime = kNow;
        items.push_back(item);
    }
    VeMem::instance()->saveMems(krecords, items);
    QVERIFY(VeMemSave::instance()->wait(10000));
    QVERIFY(!VeMemSave::instance()->lastSaveFailed());
}

using Write = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(Write)

class TestKeptCounts : public QObject
{
    Q_OBJECT

    QString m_file;

private slots:
    void initTestCase()
    {
        m_file = VeTestWorld::instance()->tempDir() + "/kept.vdb";
        QVERIFY(open(m_file));
        exec("INSERT INTO books (id, _id, kbid, name, del) VALUES (4, ?, ?, 'Book 3', 0)",
             {kBook3, kKbase});
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init()
    {
        AppPref::instance()->setTimeDiff(0);
        if (AppPref::instance()->userId() != kUser)
            AppPref::instance()->setUserId(kUser);
        if (VeDatabase::instance()->fileName() != m_file)
            QVERIFY(VeDatabase::instance()->openFile(m_file));
        clearMemories();
        exec("DELETE FROM krecords");
        fill();
        QCOMPARE(differences(), QString());
    }

    void keptEqualsCounted_data()
    {
        QTest::addColumn<Write>("write");
        QTest::newRow("page of new and reviewed items") << Write([] {
            savePage({{0, 0}, {2, 1}, {21, 0}, {22, 0}, {6, 5}});
        });
        for (int level : {1, 0, -1, 15}) {
            QTest::newRow(qPrintable(QStringLiteral("mark to %1").arg(level))) << Write([level] {
                QVERIFY(VeMem::instance()->mark(krecord(VeSqlUtil::newMongoId(), key(4)), level,
                                                3) >= 0);
                QVERIFY(VeMem::instance()->mark(krecord(VeSqlUtil::newMongoId(), key(23)), level,
                                                0) >= 0);
            });
        }
        QTest::newRow("first-sync reply with offline rows") << Write([] {
            // More rows than the file holds: loaded in bulk. The offline
            // row of key 0 stays, the other user's row is ignored.
            QString reply = kReplyHeader + replyLine(key(0), 7, 5, kNow - 1) +
                            replyLine(key(21), 3, 0, kNow + 5) +
                            replyLine(key(22), 0, 4, kNow - 100) +
                            replyLine(key(9), 2, 1, kNow, kOtherUser);
            for (int i = 0; i < 40; ++i)
                reply += replyLine(key(i % 2 ? i : 100 + i), i % 16, i % 7, kNow - 20 + i);
            const int offline = scalar("SELECT count(*) FROM mems WHERE uid=? AND sync=0 AND "
                                       "krid IN (SELECT ref_id FROM krecords)",
                                       {kUser})
                                    .toInt();
            QVERIFY(offline > 0);
            const int before = scalar("SELECT count(*) FROM mems").toInt();
            // Written: keys 21 and 22, the 20 odd keys (the synced rows 1 to 19
            // among them) and the 20 new ones; new rows: keys 21 and 22, the
            // nine odd keys 23 to 39 and the 20 new ones.
            QCOMPARE(VeMem::instance()->update(reply, true), 42);
            QCOMPARE(scalar("SELECT count(*) FROM mems").toInt(), before + 31);
            QVERIFY(VeKeptCounts::isMaintained(VeDatabase::database()));
        });
        QTest::newRow("later reply") << Write([] {
            QVERIFY(!VeMem::instance()->dataForSync(kUser).isEmpty());
            const QString reply = kReplyHeader + replyLine(key(1), 9, 4, kNow - 3) +
                                  replyLine(key(2), 14, 2, kNow - 2) +
                                  replyLine(key(3), 15, 6, kNow - 1);
            QVERIFY(VeMem::instance()->update(reply, false) > 0);
        });
        QTest::newRow("malformed reply refused") << Write([] {
            const QString reply = kReplyHeader + replyLine(key(5), 9, 4, kNow - 3) +
                                  QStringLiteral("\nbroken,line");
            QVERIFY(VeMem::instance()->update(reply, false) < 0);
        });
        QTest::newRow("import of a book sharing keys") << Write([] {
            QCOMPARE(VeKrecords::instance()->update(
                         QVariantList{serverKrecord(key(1), kBook3), serverKrecord(key(2), kBook3),
                                      serverKrecord(key(2), kBook3)},
                         kBook3),
                     0);
        });
        QTest::newRow("krecord removal") << Write([] {
            exec("DELETE FROM krecords WHERE ref_id IN (?, ?) AND bkid = ?",
                 {key(1), key(3), kBook});
        });
        QTest::newRow("krecord moved to another book and key") << Write([] {
            exec("UPDATE krecords SET bkid = ?, ref_id = ? WHERE ref_id = ? AND bkid = ?",
                 {kBook3, key(5), key(6), kBook});
        });
        QTest::newRow("book removal") << Write([] {
            VeBooks::instance()->removeBooks({kBook});
        });
        QTest::newRow("removeLocalMems") << Write([] {
            VeMem::instance()->removeLocalMems(kUser);
        });
        QTest::newRow("clearUserData") << Write([] {
            VeDatabase::instance()->clearUserData(kOtherUser);
        });
        QTest::newRow("clearUserData of the signed-in user") << Write([] {
            VeDatabase::instance()->clearUserData(kUser);
        });
        QTest::newRow("visitor entry") << Write([] {
            // The visitor's own file, with answers kept from an earlier visit:
            // entering again drops those never sent.
            const QString visitor = AppPref::visitorId();
            const QString file = VeDatabase::instance()->userDatabaseName(visitor);
            QVERIFY(QFile::exists(file) || veBuildFixtureDatabase(file));
            AppPref::instance()->setUserId(visitor);
            QCOMPARE(VeDatabase::instance()->fileName(), file);
            exec("INSERT OR IGNORE INTO books (id, _id, kbid, name) VALUES (1, ?, ?, 'B')",
                 {kBook, kKbase});
            for (int i = 0; i < 6; ++i) {
                addKrecord(key(i), kBook);
                addMem(key(i), i, 4, kNow - i, kKbase, visitor, i % 2);
            }
            QCOMPARE(differences(), QString());
            AppPref::instance()->setUserId(visitor);
            QCOMPARE(scalar("SELECT count(*) FROM mems WHERE uid = ?", {visitor}).toInt(), 3);
        });
        QTest::newRow("row rewritten by hand") << Write([] {
            exec("UPDATE mems SET level = level + 1, df = 5, nrt = nrt - 7000, kbid = ? "
                 "WHERE krid IN (?, ?)",
                 {kOtherKbase, key(8), key(10)});
        });
        QTest::newRow("file from an older build") << Write([] {
            // Every trace of the kept counts goes, triggers first.
            QStringList objects;
            QSqlQuery q = exec("SELECT type, name FROM sqlite_master WHERE name LIKE "
                               "'memcount%' AND type IN ('trigger', 'table') ORDER BY type DESC");
            while (q.next())
                objects << q.value(0).toString() + ' ' + q.value(1).toString();
            QVERIFY(objects.size() > 5);
            for (const QString &object : qAsConst(objects))
                exec("DROP " + object);
            // Rows written by the older build, no count kept.
            addMem(key(23), 5, 5, kNow - 9);
            QVERIFY(VeDatabase::instance()->openFile(VeDatabase::instance()->fileName()));
            QVERIFY(VeKeptCounts::isMaintained(VeDatabase::database()));
        });
        QTest::newRow("user switch to another file") << Write([] {
            const QString other = VeTestWorld::instance()->tempDir() + "/kept-other.vdb";
            QVERIFY(veBuildFixtureDatabase(other));
            QVERIFY(VeDatabase::instance()->openFile(other));
            exec("INSERT INTO books (id, _id, kbid, name) VALUES (1, ?, ?, 'B')", {kBook, kKbase});
            addKrecord(key(1), kBook);
            addMem(key(1), 3, 4, kNow - 1);
        });
    }
    void keptEqualsCounted()
    {
        QFETCH(Write, write);
        write();
        QCOMPARE(differences(), QString());
    }

    // Every kind of row change at random on the small fixture, compared after
    // each write.
    void randomWrites()
    {
        VeRandom::seed(20261227);
        const QStringList users{kUser, kOtherUser};
        const QStringList books{kBook, kBook2, kBook3};
        for (int step = 0; step < 1000; ++step) {
            const QString k = key(VeRandom::bounded(30));
            const QString uid = users.at(VeRandom::bounded(2));
            const int level = VeRandom::bounded(-1, 16);
            const uint nrt = kNow + uint(VeRandom::bounded(-3, 4)) * 30;
            const QString otherKey = key(VeRandom::bounded(30));
            const QString otherUser = uid == kUser ? kOtherUser : kUser;
            switch (VeRandom::bounded(12)) {
            case 0:
                if (scalar("SELECT count(*) FROM mems WHERE uid=? AND krid=?", {uid, k}).toInt() ==
                    0)
                    addMem(k, level, VeRandom::bounded(7), nrt,
                           VeRandom::bounded(2) ? kKbase : kOtherKbase, uid);
                break;
            case 1:
                exec("UPDATE mems SET level=?, nrt=? WHERE uid=? AND krid=?", {level, nrt, uid, k});
                break;
            case 2:
                exec("UPDATE mems SET df=? WHERE krid=?", {VeRandom::bounded(7), k});
                break;
            case 3:
                exec("DELETE FROM mems WHERE uid=? AND krid=?", {uid, k});
                break;
            case 4:
                addKrecord(k, books.at(VeRandom::bounded(3)));
                break;
            case 5:
                exec("DELETE FROM krecords WHERE id = (SELECT id FROM krecords WHERE ref_id=? "
                     "LIMIT 1)",
                     {k});
                break;
            case 6:
                exec("UPDATE krecords SET bkid=? WHERE id = (SELECT id FROM krecords WHERE "
                     "ref_id=? LIMIT 1)",
                     {books.at(VeRandom::bounded(3)), k});
                break;
            case 7:
                QVERIFY(VeMem::instance()->mark(krecord(VeSqlUtil::newMongoId(), k), level, 0) >=
                        -1);
                break;
            case 8:
                // A row moved to another key, with a new level.
                exec("UPDATE mems SET krid=?, level=? WHERE uid=? AND krid=? AND NOT EXISTS "
                     "(SELECT 1 FROM mems WHERE uid=? AND krid=?)",
                     {otherKey, level, uid, k, uid, otherKey});
                break;
            case 9:
                exec("UPDATE mems SET uid=? WHERE uid=? AND krid=? AND NOT EXISTS (SELECT 1 FROM "
                     "mems WHERE uid=? AND krid=?)",
                     {otherUser, uid, k, otherUser, k});
                break;
            case 10:
                // A study item becomes a decoration row or the other way round.
                exec("UPDATE krecords SET decoration = NOT ifnull(decoration, 0) WHERE id = "
                     "(SELECT id FROM krecords WHERE ref_id=? LIMIT 1)",
                     {k});
                break;
            case 11:
                addKrecord(VeRandom::bounded(4) ? QVariant(k) : QVariant(QVariant::String),
                           books.at(VeRandom::bounded(3)), kKbase, 1);
                break;
            }
            const QString difference = differences();
            if (!difference.isEmpty())
                QFAIL(qPrintable(QStringLiteral("step %1: %2").arg(step).arg(difference)));
        }
    }

    // Due rows one second before, at and after now, across an hour, local
    // midnight and a time difference to the server.
    void dueAcrossTheClock_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("timeDiff");
        QTest::newRow("plain") << qint64(kNow) << 0;
        QTest::newRow("hour boundary") << qint64(kNow - kNow % 3600) << 0;
        QTest::newRow("local midnight")
            << QDateTime(QDate(2023, 11, 15), QTime(0, 0)).toUTC().toSecsSinceEpoch() << 0;
        QTest::newRow("server ahead") << qint64(kNow) << 3600;
        QTest::newRow("server behind") << qint64(kNow) << -59;
    }
    void dueAcrossTheClock()
    {
        QFETCH(qint64, now);
        QFETCH(int, timeDiff);
        clearMemories();
        const uint serverNow = uint(now + timeDiff);
        // Three rows of each of level 0, 7 and 14 around now; 15 and -1 never due.
        int n = 0;
        for (int level : {0, 7, 14, 15, -1}) {
            for (int offset : {-1, 0, 1})
                addMem(key(n++), level, 0, serverNow + offset);
        }
        AppPref::instance()->setTimeDiff(timeDiff);
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kKbase), 6);
        QCOMPARE(differences(), QString());
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(now + 1, Qt::UTC));
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kKbase), 9);
        QCOMPARE(differences(), QString());
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }

    // A file with nothing to count opens as before (a schema may follow).
    void fileWithoutMemoryRowsOpens()
    {
        // A file of other tables (an empty file is a damaged one and is
        // refused at open).
        const QString empty = VeTestWorld::instance()->tempDir() + "/empty.vdb";
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
            db.setDatabaseName(empty);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE other (x INTEGER)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
        QVERIFY(VeDatabase::instance()->openFile(empty));
        QVERIFY(!VeKeptCounts::isMaintained(VeDatabase::database()));
    }

    // Counts of another version are built anew, whatever they held.
    void otherVersionBuiltAnew()
    {
        exec("UPDATE memcount_kbase_levels SET rows = rows + 7");
        exec("DELETE FROM memcount_book_due");
        exec("UPDATE memcount_version SET version = 0");
        QVERIFY(!differences().isEmpty());
        QVERIFY(VeKeptCounts::ensure(VeDatabase::database()));
        QCOMPARE(scalar("SELECT version FROM memcount_version").toInt(), VeKeptCounts::kVersion);
        QCOMPARE(differences(), QString());
    }
};

VE_TEST_MAIN(TestKeptCounts)
#include "tst_keptcounts.moc"
