// The kept memory counts against the bare counting queries, after every kind
// of write the program makes, after a seeded random sequence of writes, and
// for due rows across the clock.

#include "keptcountsoracle.h"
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

void addMem(const QString &krid, int level, int df, const QVariant &nrt, const QString &kbid = kKbase,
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

// Every kept count of every user, kbase and book of the fixture against its
// oracle; the first difference is named.
QString differences()
{
    return veKeptCountDifferences({kUser, kOtherUser, AppPref::visitorId()},
                                  {kKbase, kOtherKbase}, {kBook, kBook2, kBook3});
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

// One answer of a page: the key studied, the level it leaves (it reaches
// the next one), wrong answers, and the krecord's id when it matters.
struct PageResult
{
    int key;
    int prevLevel;
    int failCount = 0;
    QString id = QString();
};

void savePage(const QList<PageResult> &results)
{
    std::vector<VeKrecord> krecords;
    std::vector<MEMORIZE_ITEM> items;
    for (const PageResult &result : results) {
        krecords.push_back(krecord(result.id.isEmpty() ? VeSqlUtil::newMongoId() : result.id,
                                   key(result.key)));
        MEMORIZE_ITEM item;
        item.prevLevel = result.prevLevel;
        item.newLevel = result.prevLevel + 1;
        item.failCount = result.failCount;
        item.seconds = 5;
        item.kbid = kKbase;
        item.learnTime = kNow;
        items.push_back(item);
    }
    VeMem::instance()->saveMems(krecords, items);
    QVERIFY(VeMemSave::instance()->wait(10000));
    QVERIFY(!VeMemSave::instance()->lastSaveFailed());
}

// Every memory row of the file as it stands.
QVariant memRows()
{
    return scalar("SELECT group_concat(r, ';') FROM (SELECT quote(uid) || quote(krid) || "
                  "quote(kbid) || quote(level) || quote(df) || quote(nrt) || quote(ts) || "
                  "quote(sync) AS r FROM mems ORDER BY id)");
}

// A later reply reaching every way a row can go: carried rows back unchanged
// (confirmed) and changed on the server (replaced), a carried row not brought
// back (gone), confirmed rows changed (one to another kbase and level 15) or
// brought back as they are, a row saved after the upload (stays), new rows
// with and without a krecord, a key named twice, another user's row. With
// `padding`, that many more rows of another user follow (ignored), so that
// the reply is large.
QString laterReply(int padding = 0)
{
    // A reply line with the values the user's row of `krid` holds.
    const auto asStored = [](const QString &krid) {
        QSqlQuery row = exec("SELECT _id, kbid, level, df, ts, nrt FROM mems WHERE uid=? AND "
                             "krid=?",
                             {kUser, krid});
        if (!row.next())
            return QString();
        return QStringLiteral("\n%1,%2,%3,%4,%5,%6,,%7,%8,1")
            .arg(row.value(0).toString(), kUser, krid, row.value(1).toString())
            .arg(row.value(2).toInt())
            .arg(row.value(3).toInt())
            .arg(row.value(4).toLongLong())
            .arg(row.value(5).toLongLong());
    };
    const QString same = asStored(key(0));
    const QString kept = asStored(key(5));
    if (same.isEmpty() || kept.isEmpty())
        return QString();
    QString reply = kReplyHeader + same;
    reply += replyLine(key(2), 6, 5, kNow - 30) + replyLine(key(1), 9, 4, kNow - 3) +
             replyLine(key(3), 15, 6, kNow - 1).replace(kKbase, kOtherKbase) +
             replyLine(key(30), 2, 2, kNow - 2) + replyLine(key(21), 3, 0, kNow + 5) +
             replyLine(key(50), 1, 5, kNow - 7) + replyLine(key(7), 4, 1, kNow - 4) +
             replyLine(key(7), 5, 5, kNow + 4000) + replyLine(key(9), 2, 1, kNow, kOtherUser);
    reply += kept;
    for (int i = 0; i < padding; ++i)
        reply += replyLine(key(1000 + i), i % 16, i % 7, kNow - i, QStringLiteral("u9"));
    return reply;
}

// Every trigger of the file, by name, with its statement.
QStringList fileTriggers()
{
    QStringList triggers;
    QSqlQuery q = exec("SELECT name || sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name");
    while (q.next())
        triggers << q.value(0).toString();
    return triggers;
}

// The file's schema version: it moves when triggers are taken away and back.
int schemaVersion()
{
    return scalar("PRAGMA schema_version").toInt();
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
        QTest::newRow("page touching a row twice, then a write by hand") << Write([] {
            // Key 21 gets its row and then fails at once (level, difficulty
            // and due time move again); key 13 is reviewed, then failed.
            savePage({{21, 0}, {13, 12}, {21, 1, 10}, {13, 13, 1}, {1, 0}});
            QCOMPARE(scalar("SELECT level || ' ' || df FROM mems WHERE uid=? AND krid=?",
                            {kUser, key(21)})
                         .toString(),
                     QStringLiteral("2 4"));
            // Writers after the page are counted row by row again.
            exec("UPDATE mems SET level = 9, df = 6 WHERE krid IN (?, ?)", {key(0), key(21)});
        });
        QTest::newRow("page raising a sub-krecord's row") << Write([] {
            // The row of key 40 is written for the page without being one
            // of its results.
            const QString id = VeSqlUtil::newMongoId();
            exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (?, ?, ?, ?, ?)",
                 {VeSqlUtil::lastId("krecords"), key(40), key(40), kBook3, kKbase});
            exec("INSERT INTO krecords_krecords (krid, sub_krid) VALUES (?, ?)", {id, key(40)});
            savePage({{0, 2, 0, id}});
            exec("DELETE FROM krecords_krecords");
            QCOMPARE(scalar("SELECT level FROM mems WHERE uid=? AND krid=?", {kUser, key(40)})
                         .toInt(),
                     3);
        });
        QTest::newRow("page with a result refused half way") << Write([] {
            // The second result's row is written, then its sub-krecord's
            // row is refused: the whole result is left out, and with it
            // what the counts noted of it.
            const QString id = VeSqlUtil::newMongoId();
            exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (?, ?, ?, ?, ?)",
                 {VeSqlUtil::lastId("krecords"), key(41), key(41), kBook, kKbase});
            exec("INSERT INTO krecords_krecords (krid, sub_krid) VALUES (?, ?)", {id, key(41)});
            exec("CREATE TRIGGER refuse_sub_row BEFORE INSERT ON mems WHEN NEW.krid = '" +
                 key(41) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
            const int level =
                scalar("SELECT level FROM mems WHERE uid=? AND krid=?", {kUser, key(9)}).toInt();
            savePage({{1, 0}, {9, 8, 0, id}, {21, 0}});
            exec("DROP TRIGGER refuse_sub_row");
            exec("DELETE FROM krecords_krecords");
            QCOMPARE(scalar("SELECT level FROM mems WHERE uid=? AND krid=?", {kUser, key(9)})
                         .toInt(),
                     level);
            QCOMPARE(scalar("SELECT count(*) FROM mems WHERE uid=? AND krid IN (?, ?)",
                            {kUser, key(21), key(41)})
                         .toInt(),
                     1);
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
        QTest::newRow("later reply refused half way") << Write([] {
            // Carried rows confirmed and rows changed before a new row is
            // refused by the file: nothing of the reply stays.
            QVERIFY(!VeMem::instance()->dataForSync(kUser).isEmpty());
            const QVariant before = memRows();
            exec("CREATE TRIGGER refuse_reply_row BEFORE INSERT ON mems WHEN NEW.krid = '" +
                 key(70) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
            const QString reply = kReplyHeader + replyLine(key(1), 9, 4, kNow - 3) +
                                  replyLine(key(0), 14, 2, kNow - 2) +
                                  replyLine(key(69), 3, 0, kNow - 1) +
                                  replyLine(key(70), 2, 1, kNow);
            QVERIFY(VeMem::instance()->update(reply, false) < 0);
            exec("DROP TRIGGER refuse_reply_row");
            QCOMPARE(memRows(),
                     before);
        });
        QTest::newRow("later reply rolled back by the caller") << Write([] {
            QVERIFY(!VeMem::instance()->dataForSync(kUser).isEmpty());
            const QVariant before = memRows();
            VeDatabase *db = VeDatabase::instance();
            QVERIFY(db->transaction());
            const QString reply = kReplyHeader + replyLine(key(1), 9, 4, kNow - 3) +
                                  replyLine(key(0), 14, 2, kNow - 2) +
                                  replyLine(key(69), 3, 0, kNow - 1);
            QVERIFY(VeMem::instance()->update(reply, false) > 0);
            // Kept inside the transaction as well.
            QCOMPARE(differences(), QString());
            QVERIFY(db->rollback());
            QCOMPARE(memRows(),
                     before);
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
        // No writer leaves its rows held, whichever way it ended.
        QCOMPARE(scalar("SELECT (SELECT count(*) FROM memcount_hold) + (SELECT count(*) FROM "
                        "memcount_pending)")
                     .toInt(),
                 0);
    }

    // A large later reply notes its rows itself instead of through the
    // triggers: the same rows, the same result and exact counts as the same
    // reply applied row by row; a refusal or the caller's rollback leaves
    // rows, counts and triggers as they were.
    void largeLaterReplyNotesItsRows_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("applied") << QStringLiteral("applied");
        QTest::newRow("refused half way") << QStringLiteral("refused");
        QTest::newRow("rolled back by the caller") << QStringLiteral("rolled back");
    }
    void largeLaterReplyNotesItsRows()
    {
        QFETCH(QString, ending);
        const QStringList triggers = fileTriggers();
        // Row by row first, on the same fixture.
        QVERIFY(!VeMem::instance()->dataForSync(kUser).isEmpty());
        addMem(key(30), 1, 1, kNow - 9);
        int version = schemaVersion();
        const int heldResult = VeMem::instance()->update(laterReply(), false);
        QCOMPARE(schemaVersion(), version);
        QVERIFY(heldResult > 0);
        const QVariant heldRows = memRows();
        QCOMPARE(differences(), QString());

        init();
        QVERIFY(!VeMem::instance()->dataForSync(kUser).isEmpty());
        addMem(key(30), 1, 1, kNow - 9);
        const QVariant before = memRows();
        const QString reply = laterReply(1200);
        VeDatabase *db = VeDatabase::instance();
        version = schemaVersion();
        if (ending == QLatin1String("refused")) {
            exec("CREATE TRIGGER refuse_reply_row BEFORE INSERT ON mems WHEN NEW.krid = '" +
                 key(50) + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
            version = schemaVersion();
            QVERIFY(VeMem::instance()->update(reply, false) < 0);
            exec("DROP TRIGGER refuse_reply_row");
            QCOMPARE(memRows(), before);
        } else if (ending == QLatin1String("rolled back")) {
            QVERIFY(db->transaction());
            QCOMPARE(VeMem::instance()->update(reply, false), heldResult);
            QCOMPARE(memRows(), heldRows);
            // Kept inside the transaction as well.
            QCOMPARE(differences(), QString());
            QVERIFY(db->rollback());
            QCOMPARE(memRows(), before);
        } else {
            QCOMPARE(VeMem::instance()->update(reply, false), heldResult);
            // Taken over: the triggers went and came back.
            QVERIFY(schemaVersion() != version);
            QCOMPARE(memRows(), heldRows);
        }
        QCOMPARE(differences(), QString());
        QCOMPARE(fileTriggers(), triggers);
        QCOMPARE(scalar("SELECT (SELECT count(*) FROM memcount_hold) + (SELECT count(*) FROM "
                        "memcount_pending)")
                     .toInt(),
                 0);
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

    // Due rows one second before, at and after now, in now's hour of the due
    // counts and the hours around it (now at an hour's first and last
    // second), at local midnight and with a time difference to the server.
    void dueAcrossTheClock_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("timeDiff");
        const qint64 hour = kNow - kNow % 3600;
        QTest::newRow("inside an hour") << qint64(kNow) << 0;
        QTest::newRow("first second of an hour") << hour << 0;
        QTest::newRow("last second of an hour") << hour + 3599 << 0;
        QTest::newRow("local midnight")
            << QDateTime(QDate(2023, 11, 15), QTime(0, 0)).toUTC().toSecsSinceEpoch() << 0;
        QTest::newRow("server ahead") << qint64(kNow) << 3600;
        QTest::newRow("server ahead into the next hour") << hour + 3599 << 1;
        QTest::newRow("server behind") << qint64(kNow) << -59;
        QTest::newRow("server behind into the hour before") << hour << -1;
    }
    void dueAcrossTheClock()
    {
        QFETCH(qint64, now);
        QFETCH(int, timeDiff);
        clearMemories();
        const qint64 serverNow = now + timeDiff;
        // Rows of level 0, 7 and 14 a second before, at and after now, an
        // hour before and an hour after; 15 and -1 never due. Keys 1, 2 and 5
        // have two krecords in kBook (2 a decoration row), 0 and 6 one in
        // kBook3 too.
        addKrecord(key(5), kBook);
        int n = 0;
        for (int level : {0, 7, 14, 15, -1}) {
            for (int offset : {-1, 0, 1, -3600, 3600})
                addMem(key(n++), level, 0, serverNow + offset);
        }
        // Rows of the other kbase in the same hour, next review times in
        // fractions of a second and one that is no time at all.
        for (int offset : {-1, 0, 1})
            addMem(key(n++), 7, 0, serverNow + offset, kOtherKbase);
        addMem(key(n++), 7, 0, double(serverNow) - 0.5);
        addMem(key(n++), 7, 0, double(serverNow) + 0.5);
        addMem(key(n++), 7, 0, QStringLiteral("soon"));
        AppPref::instance()->setTimeDiff(timeDiff);
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kKbase), 10);
        QCOMPARE(differences(), QString());
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(now + 1, Qt::UTC));
        QCOMPARE(VeMem::instance()->reviewCount(QString(), kKbase), 14);
        QCOMPARE(differences(), QString());
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }

    // Whether a row is due: one in an hour before now's, one of now's hour up
    // to now, or none.
    void dueRowFound_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("due");
        QTest::newRow("an hour before") << 7 << -3600 << true;
        QTest::newRow("a second before, in now's hour") << 7 << -1 << true;
        QTest::newRow("new row at now") << 0 << 0 << true;
        QTest::newRow("a second after") << 7 << 1 << false;
        QTest::newRow("known, an hour before") << 15 << -3600 << false;
        QTest::newRow("ignored, a second before") << -1 << -1 << false;
    }
    void dueRowFound()
    {
        QFETCH(int, level);
        QFETCH(int, offset);
        QFETCH(bool, due);
        clearMemories();
        addMem(key(0), level, 0, kNow + offset);
        QCOMPARE(VeMem::instance()->hasTask() == 1, due);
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

    // Counts of another version are built anew, whatever they held: those of
    // a build that kept the due rows by the second, say.
    void otherVersionBuiltAnew()
    {
        exec("UPDATE memcount_kbase_levels SET rows = rows + 7");
        exec("DROP TABLE memcount_book_due");
        exec("CREATE TABLE memcount_book_due (uid TEXT NOT NULL, bkid TEXT NOT NULL, nrt INTEGER "
             "NOT NULL, krecords INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (uid, bkid, nrt)) "
             "WITHOUT ROWID");
        exec("UPDATE memcount_version SET version = 4");
        QVERIFY(!differences().isEmpty());
        QVERIFY(VeKeptCounts::ensure(VeDatabase::database()));
        QCOMPARE(scalar("SELECT version FROM memcount_version").toInt(), VeKeptCounts::kVersion);
        QCOMPARE(differences(), QString());
    }
};

VE_TEST_MAIN(TestKeptCounts)
#include "tst_keptcounts.moc"
