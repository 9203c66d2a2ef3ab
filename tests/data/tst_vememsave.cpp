/*
 * Checks the saving of whole pages of study results on a separate writing thread. saveMems() hands
 * over krecords and results paired by position, wait() blocks until the thread is done, and the
 * tests then read the database through their own connection. A failing result is dropped alone,
 * while a page that meets an unwritable database is kept, retried before the next page, and put
 * into a recovery file when the database closes or the saver shuts down. Opening the database
 * again applies that file once. WriterStatement produces the unwritable state on the writing
 * thread's connection.
 */
#include "memfixture.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vememsave.h"
#include "vememstat.h"
#include "vetestmain.h"

#include "veclock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace MemFixture;

namespace {

const uint kNow = 1700000000u;

// Builds a 24-character key, the letter k and 23 digits, so key(7) ends in ...0007. Different
// numbers give different keys, which the row counts below depend on.
QString key(int i)
{
    return QStringLiteral("k%1").arg(i, 23, 10, QLatin1Char('0'));
}

// A clean answer of four seconds that moves up one level. A learnTime of 0 makes it an unanswered
// result, which the saver drops.
MEMORIZE_ITEM answered(uint learnTime, int newLevel = 1)
{
    MEMORIZE_ITEM item;
    item.newLevel = newLevel;
    item.prevLevel = newLevel - 1;
    item.seconds = 4;
    item.kbid = kKbase;
    item.learnTime = learnTime;
    return item;
}

int memCount()
{
    return scalar("SELECT count(*) FROM mems").toInt();
}

// Saves one page and returns when the thread has finished, so the caller can read the result at
// once.
void saveAndWait(const std::vector<VeKrecord> &page, const std::vector<MEMORIZE_ITEM> &items)
{
    VeMem::instance()->saveMems(page, items);
    QVERIFY(VeMemSave::instance()->wait());
    QVERIFY(!VeMemSave::instance()->isRunning());
}

// Open file handles of this process on the database file or its side files.
int openHandles(const QString &file)
{
    // The links under /proc/self/fd show resolved paths, so the name has to be resolved too before
    // it is compared.
    const QString target = QFileInfo(file).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // Comparing only the beginning also counts the side files, whose names are the database
        // name with a suffix.
        if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(target))
            ++count;
    }
    return count;
}

// Runs a statement on the writing thread's own connection as each page
// begins: how a test makes that connection unable to write.
class WriterStatement
{
public:
    WriterStatement()
    {
        m_connection = QObject::connect(
            VeMemSave::instance(), &VeMemSave::started, VeMemSave::instance(),
            [this] {
                QString sql = m_sql;
                if (sql.contains("%1")) {
                    QSqlQuery count(VeDatabase::database());
                    count.exec("PRAGMA page_count");
                    sql = sql.arg(count.next() ? count.value(0).toInt() : 0);
                }
                QSqlQuery query(VeDatabase::database());
                if (!sql.isEmpty() && !query.exec(sql))
                    qWarning() << "writer:" << sql << query.lastError().text();
            },
            Qt::DirectConnection);
    }
    // The lambda holds a pointer to this object, so it must be disconnected before the object goes
    // away.
    ~WriterStatement() { QObject::disconnect(m_connection); }
    // "%1" stands for the file's page count at that moment.
    void set(const QString &sql) { m_sql = sql; }

private:
    QMetaObject::Connection m_connection;
    QString m_sql;
};

// Fingerprint of the memory rows for "nothing changed" checks. Ordering by id makes it independent
// of storage order, and the separator keeps values such as 1, 23 and 12, 3 apart.
QByteArray memsHash()
{
    QSqlQuery q = exec("SELECT id, krid, level, ts, nrt, sync FROM mems ORDER BY id");
    QCryptographicHash hash(QCryptographicHash::Md5);
    while (q.next()) {
        for (int c = 0; c < 6; ++c)
            hash.addData(q.value(c).toString().toUtf8() + '|');
    }
    return hash.result();
}

// Krecords with consecutive keys, starting at key(first); distinct starts keep the pages of one
// test from sharing rows.
std::vector<VeKrecord> pageOf(int first, int count)
{
    std::vector<VeKrecord> page;
    for (int i = first; i < first + count; ++i)
        page.push_back(krecord(key(i), key(i)));
    return page;
}

} // namespace

class TestVeMemSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/save.vdb"));
        VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    }
    void init() { clearMemories(); }

    void unansweredResultsAreDropped()
    {
        // Ten shown krecords with rows that are due; six answered.
        std::vector<VeKrecord> page;
        std::vector<MEMORIZE_ITEM> items;
        for (int i = 0; i < 10; ++i) {
            exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, nrt, sync) "
                 "VALUES (?, ?, ?, ?, ?, ?, 2, ?, 1)",
                 {100 + i, key(100 + i), kNow - 9000, kUser, key(i), kKbase, kNow - 10});
            page.push_back(krecord(key(i), key(i)));
            // Results 0, 3, 6 and 9 get learn time 0 and count as unanswered, which leaves six to
            // be written.
            items.push_back(answered(i % 3 == 0 ? 0 : kNow, 3));
        }
        saveAndWait(page, items);
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE level=3 AND sync=0").toInt(), 6);
        QCOMPARE(
            scalar("SELECT count(*) FROM mems WHERE level=2 AND sync=1 AND ts=?", {kNow - 9000})
                .toInt(),
            4);
        // The dropped results must not reach the statistics either, so six reviews are expected
        // and not ten.
        QCOMPARE(scalar("SELECT rvw FROM allmemstats").toInt(), 6);
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
    }

    void extraResultsAreIgnored()
    {
        std::vector<VeKrecord> page{krecord(key(1), key(1)), krecord(key(2), key(2))};
        // One result more than there are krecords: the third has no partner and must neither be
        // written nor read past the end of the page.
        std::vector<MEMORIZE_ITEM> items{answered(kNow), answered(kNow), answered(kNow)};
        saveAndWait(page, items);
        QCOMPARE(memCount(), 2);
    }

    void booksWithNewRowsRecordedOnce()
    {
        // Two books appear twice and one krecord has no book, so the list of learned books must
        // drop repeats and leave out the empty name.
        std::vector<VeKrecord> page{krecord(key(1), key(1), kBook), krecord(key(2), key(2), kBook2),
                                    krecord(key(3), key(3), kBook), krecord(key(4), key(4), kBook2),
                                    krecord(key(5), key(5), QString())};
        for (int i : {1, 3})
            exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid, ord, question) "
                 "VALUES (?, ?, ?, ?, ?, ?, 'q')",
                 {i, key(i), key(i), kBook, kKbase, i});
        // Besides checking the start value, this call fills the cached count. The 0 expected after
        // the save can only appear if that cache was dropped.
        QCOMPARE(VeKrecords::instance()->krecordsCountOfUnLearned(kBook, kKbase), 2);
        std::vector<MEMORIZE_ITEM> items(page.size(), answered(kNow));
        saveAndWait(page, items);
        QCOMPARE(memCount(), 5);
        QCOMPARE(VeMemSave::instance()->learnedBooks(), QStringList({kBook, kBook2}));
        // Each book is now a recently studied book of the user, once.
        QCOMPARE(scalar("SELECT count(*) FROM usedbooks WHERE uid=?", {kUser}).toInt(), 2);
        QCOMPARE(scalar("SELECT count(*) FROM usedbooks WHERE uid=? AND bkid=? AND ts=? AND "
                        "reading=0 AND sync=0",
                        {kUser, kBook2, kNow})
                     .toInt(),
                 1);
        // The book's cached counts were dropped with the page.
        QCOMPARE(VeKrecords::instance()->krecordsCountOfUnLearned(kBook, kKbase), 0);
        exec("DELETE FROM krecords");

        // Only updates of existing rows: no book.
        std::vector<MEMORIZE_ITEM> later(page.size(), answered(kNow + 5, 2));
        // The rows were written a moment ago and are not due, so clean answers would be skipped.
        // Failures are written in any case, which makes this a page of real updates.
        for (auto &item : later)
            item.failCount = 1;
        saveAndWait(page, later);
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE level=2").toInt(), 5);
        QVERIFY(VeMemSave::instance()->learnedBooks().isEmpty());
        // The newest entry still carries the time of the first page, so the second one did not
        // touch the used books.
        QCOMPARE(scalar("SELECT max(ts) FROM usedbooks").toUInt(), kNow);
    }

    void oneFailingItemLeavesTheOthers()
    {
        // Only the insert for this one key is aborted, in the middle of the page, so a result
        // before it and one after it have to survive.
        exec("CREATE TRIGGER fail_one BEFORE INSERT ON mems WHEN NEW.krid = 'bad' "
             "BEGIN SELECT RAISE(ABORT, 'forced'); END");
        std::vector<VeKrecord> page{krecord(key(1), key(1), kBook), krecord("bad", "bad", kBook2),
                                    krecord(key(3), key(3), kBook)};
        std::vector<MEMORIZE_ITEM> items(page.size(), answered(kNow));
        saveAndWait(page, items);
        exec("DROP TRIGGER fail_one");
        QCOMPARE(memCount(), 2);
        QVERIFY(scalar("SELECT count(*) FROM mems WHERE krid='bad'").toInt() == 0);
        // The failed item left no statistics behind.
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 2);
        QCOMPARE(scalar("SELECT count(*) FROM allkbasememstats").toInt(), 1);
        // The failed krecord was the only one of kBook2, so that book must not be listed as
        // learned.
        QCOMPARE(VeMemSave::instance()->learnedBooks(), QStringList({kBook}));
        QCOMPARE(scalar("SELECT group_concat(bkid) FROM usedbooks").toString(), kBook);
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
    }

    void failingStatisticsDropOnlyTheirResults()
    {
        // The statistics of one kbase cannot be written: the page's summed
        // statistics fail, and the page is written again result by result.
        exec(QStringLiteral("CREATE TRIGGER fail_kbase BEFORE INSERT ON dailykbasememstats "
                            "WHEN NEW.kbid = '%1' BEGIN SELECT RAISE(ABORT, 'forced'); END")
                 .arg(kOtherKbase));
        std::vector<VeKrecord> page;
        std::vector<MEMORIZE_ITEM> items;
        for (int i = 0; i < 6; ++i) {
            // Results 1 and 4 belong to the kbase whose statistics fail, the other four to the one
            // that works.
            const bool other = i % 3 == 1;
            page.push_back(
                krecord(key(i), key(i), other ? kBook2 : kBook, other ? kOtherKbase : kKbase));
            MEMORIZE_ITEM item = answered(kNow + i);
            item.kbid = page.back().kbid;
            items.push_back(item);
        }
        saveAndWait(page, items);
        exec("DROP TRIGGER fail_kbase");
        // Losing single results is not a failed save; lastSaveFailed() stands for a page that
        // could not be written at all.
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
        QCOMPARE(memCount(), 4);
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE kbid=?", {kOtherKbase}).toInt(), 0);
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 4);
        // Four results of four seconds each. kNow lies 800 seconds into its hour, so all of them
        // fall into one hourly row, and a leftover of the first, summed attempt would raise the
        // total.
        QCOMPARE(scalar("SELECT time FROM hourlymemstats").toInt(), 16);
        QCOMPARE(scalar("SELECT count(*) FROM allkbasememstats").toInt(), 1);
        QCOMPARE(VeMemSave::instance()->learnedBooks(), QStringList({kBook}));
    }

    void pageStatisticsMatchResultByResult()
    {
        // Summed for the page or written one result at a time, the ten tables
        // end the same.
        std::vector<VeKrecord> page;
        std::vector<MEMORIZE_ITEM> items;
        for (int i = 0; i < 8; ++i) {
            const bool other = i % 4 == 3;
            page.push_back(
                krecord(key(i), key(i), other ? kBook2 : kBook, other ? kOtherKbase : kKbase));
            // Across an hour's end, first answers and reviews.
            MEMORIZE_ITEM item = answered(kNow - kNow % 3600 - 2 + i, i % 2 ? 2 : 1);
            item.kbid = page.back().kbid;
            items.push_back(item);
        }
        const QString columns = "uid, kbid, ts0, time, score, new, rvw, fin, offset_time, "
                                "offset_score, offset_new, offset_rvw, offset_fin, sync";
        auto dump = [&] {
            QStringList rows;
            for (const QString &table : VeMemStat::tableNames()) {
                // Tables without a kbase have no kbid column. An empty literal takes its place, so
                // the rows of all tables have the same number of fields.
                const bool perKbase = table.contains("kbase");
                QSqlQuery q =
                    exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY ts0, %3")
                             .arg(QString(columns).replace("kbid", perKbase ? "kbid" : "''"), table,
                                  perKbase ? "kbid" : "uid"));
                while (q.next()) {
                    QStringList values{table};
                    for (int c = 0; c < q.record().count(); ++c)
                        values << q.value(c).toString();
                    rows << values.join(',');
                }
            }
            return rows;
        };
        saveAndWait(page, items);
        const QStringList summed = dump();
        // The second way has to start from empty tables, or its values would be added to those of
        // the first.
        clearMemories();
        for (size_t i = 0; i < page.size(); ++i)
            QVERIFY(VeMem::instance()->save(page[i], items[i]) >= 0);
        QCOMPARE(dump(), summed);
        // Two empty dumps would also be equal; this makes sure there was something to compare.
        QVERIFY(summed.size() > 10);
    }

    void secondPageWaitsForTheFirst()
    {
        std::vector<VeKrecord> first, second;
        for (int i = 0; i < 100; ++i) {
            first.push_back(krecord(key(i), key(i)));
            second.push_back(krecord(key(1000 + i), key(1000 + i)));
        }
        // The second page is handed over without waiting for the first. Their keys do not overlap,
        // so 200 rows and 200 new results mean that neither page was lost or counted twice.
        VeMem::instance()->saveMems(first, std::vector<MEMORIZE_ITEM>(100, answered(kNow)));
        VeMem::instance()->saveMems(second, std::vector<MEMORIZE_ITEM>(100, answered(kNow)));
        QVERIFY(VeMemSave::instance()->wait());
        QCOMPARE(memCount(), 200);
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 200);
    }

    void markWhileAPageIsSaved()
    {
        // Both connections write; the mark waits for the page instead of failing.
        std::vector<VeKrecord> page;
        for (int i = 0; i < 100; ++i)
            page.push_back(krecord(key(i), key(i)));
        // The row for key(7) is in the page and is also marked below. It is not due, so the page's
        // clean answer leaves it alone if it comes first; if the mark comes first, its later ts
        // makes the page's answer stale.
        exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, nrt, sync) "
             "VALUES (5000, 'm', ?, ?, ?, ?, 2, ?, 1)",
             {kNow - 9000, kUser, key(7), kKbase, kNow + 9000});
        VeMem::instance()->saveMems(page, std::vector<MEMORIZE_ITEM>(100, answered(kNow - 5, 3)));
        const int marked = VeMem::instance()->mark(krecord(key(500), key(500)), 9, 0);
        const int remarked = VeMem::instance()->mark(krecord(key(7), key(7)), 12, 2);
        QVERIFY(VeMemSave::instance()->wait());
        QCOMPARE(marked, int(VeMem::SaveInserted));
        QVERIFY(remarked >= 0);
        // The hundred keys of the page and key(500); key(7) already belongs to the page.
        QCOMPARE(memCount(), 101);
        QCOMPARE(scalar("SELECT level FROM mems WHERE krid=?", {key(500)}).toInt(), 9);
    }

    void pageThatCannotBeWrittenIsReported()
    {
        const QString file = VeDatabase::instance()->fileName();
        // With the database closed before the page is handed over, the writing thread has no file
        // to write to.
        VeDatabase::instance()->close();
        std::vector<VeKrecord> page{krecord(key(1), key(1))};
        VeMem::instance()->saveMems(page, {answered(kNow)});
        QVERIFY(VeMemSave::instance()->wait());
        QVERIFY(VeMemSave::instance()->lastSaveFailed());
        QVERIFY(VeDatabase::instance()->openFile(file));
        // The page belonged to no open file, so opening one afterwards must not bring it in.
        QCOMPARE(memCount(), 0);
    }

    void fileChangeClosesTheWritingConnection()
    {
        // The writing thread keeps its connection between pages, but never
        // past a change of file: the old file may be renamed or replaced.
        saveAndWait({krecord(key(1), key(1))}, {answered(kNow)});
        const QString file = VeDatabase::instance()->fileName();
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("no /proc on this system");
        // Makes sure the counting works while the file is open; otherwise the 0 after closing
        // would prove nothing.
        QVERIFY(openHandles(file) > 0);
        VeDatabase::instance()->close();
        QCOMPARE(openHandles(file), 0);
        QVERIFY(VeDatabase::instance()->openFile(file));
        // The writing thread has to open a new connection by itself after the change.
        saveAndWait({krecord(key(2), key(2))}, {answered(kNow)});
        QCOMPARE(memCount(), 2);
    }

    void databaseFailureKeepsThePage_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("mended");
        // query_only makes SQLite refuse changes on that connection alone, so the test's own
        // connection can still prepare and read the data.
        QTest::newRow("read-only connection") << "PRAGMA query_only=1"
                                              << "PRAGMA query_only=0";
    }

    void databaseFailureKeepsThePage()
    {
        QFETCH(QString, broken);
        QFETCH(QString, mended);
        // Rows already there, packed tight so that new ones need new pages.
        exec("BEGIN");
        for (int i = 0; i < 3000; ++i)
            exec("INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, nrt, sync) "
                 "VALUES (?, ?, ?, ?, ?, ?, 2, ?, 1)",
                 {10000 + i, key(10000 + i), kNow - 9000, kUser, key(50000 + i), kKbase, kNow});
        exec("COMMIT");
        exec("VACUUM");
        const QByteArray before = memsHash();
        const QString file = VeDatabase::instance()->fileName();
        const QString recovery = VeMemSave::recoveryFileName(file);
        QVERIFY(!QFileInfo::exists(recovery));

        WriterStatement writer;
        writer.set(broken);
        saveAndWait(pageOf(1, 20), std::vector<MEMORIZE_ITEM>(20, answered(kNow)));
        // Unlike a single failing result, a connection that cannot write keeps the page whole: one
        // page is pending, and neither rows nor statistics have changed.
        QVERIFY(VeMemSave::instance()->lastSaveFailed());
        QCOMPARE(VeMemSave::instance()->pendingPages(), 1);
        QCOMPARE(memsHash(), before);
        QCOMPARE(scalar("SELECT count(*) FROM allmemstats").toInt(), 0);

        // Writable again: the kept page goes in before the next one.
        writer.set(mended);
        // The mending statement runs as this page begins, so the kept page already finds a
        // writable connection. Together they bring 20 + 5 new rows: 3025 in all, 25 of them
        // counted as new.
        saveAndWait(pageOf(100, 5), std::vector<MEMORIZE_ITEM>(5, answered(kNow + 1)));
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
        QCOMPARE(VeMemSave::instance()->pendingPages(), 0);
        QCOMPARE(memCount(), 3025);
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 25);

        // Still failing at close: the page goes to the recovery file, for
        // the owner's eyes only.
        exec("VACUUM");
        writer.set(broken);
        // Failed answers: applied twice they would count twice.
        MEMORIZE_ITEM failed = answered(kNow + 2);
        failed.failCount = 1;
        saveAndWait(pageOf(200, 20), std::vector<MEMORIZE_ITEM>(20, failed));
        QVERIFY(VeMemSave::instance()->lastSaveFailed());
        // Shutting down with a page still pending moves it into the recovery file, which is why no
        // page is pending afterwards while the row count is unchanged.
        VeMemSave::instance()->shutdown();
        // Turned off so that the connection opened later is not made read-only again.
        writer.set(QString());
        QCOMPARE(VeMemSave::instance()->pendingPages(), 0);
        QVERIFY(QFileInfo::exists(recovery));
        // Qt reports the owner's rights in separate bits above these; the mask leaves user, group
        // and others, of which only reading and writing by the user may be set.
        QCOMPARE(QFileInfo(recovery).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(memCount(), 3025);
        // The content is copied now because the next opening removes the file, and the replay
        // below needs it.
        const QByteArray kept = [&] {
            QFile f(recovery);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // The next opening applies it, once.
        VeDatabase::instance()->close();
        // Opening the database applies the 20 kept results and deletes the file: 3025 + 20 rows
        // and 25 + 20 new ones.
        QVERIFY(VeDatabase::instance()->openFile(file));
        QVERIFY(!QFileInfo::exists(recovery));
        QCOMPARE(memCount(), 3045);
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 45);
        QCOMPARE(scalar("SELECT count(*) FROM mems WHERE ts=?", {kNow + 2}).toInt(), 20);
        VeDatabase::instance()->close();
        QVERIFY(VeDatabase::instance()->openFile(file));
        QCOMPARE(memCount(), 3045);
        // Even a file that outlived its application changes nothing.
        {
            QFile f(recovery);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kept);
        }
        const QByteArray applied = memsHash();
        VeDatabase::instance()->close();
        QVERIFY(VeDatabase::instance()->openFile(file));
        QVERIFY(!QFileInfo::exists(recovery));
        // The ts of the rows alone would not stop a replay, since save() accepts a learn time
        // equal to it. An unchanged hash and unchanged statistics show that the page was
        // recognised as already applied.
        QCOMPARE(memsHash(), applied);
        QCOMPARE(scalar("SELECT new FROM allmemstats").toInt(), 45);
    }

    void pageKeptAcrossAFileChange()
    {
        // A page that could not be written when the user's file is left is
        // written into that file, not the next one.
        const QString file = VeDatabase::instance()->fileName();
        WriterStatement writer;
        writer.set("PRAGMA query_only=1");
        saveAndWait(pageOf(1, 4), std::vector<MEMORIZE_ITEM>(4, answered(kNow)));
        QVERIFY(VeMemSave::instance()->lastSaveFailed());
        // The mended statement would run only when another page begins, so at the close below the
        // page is still unwritten and goes to the recovery file named after its own database.
        writer.set("PRAGMA query_only=0");
        VeDatabase::instance()->close();
        QCOMPARE(VeMemSave::instance()->pendingPages(), 0);
        QVERIFY(QFileInfo::exists(VeMemSave::recoveryFileName(file)));
        QVERIFY(VeDatabase::instance()->openFile(file));
        // The four results arrive when that same file is opened again, and the recovery file is
        // gone afterwards.
        QCOMPARE(memCount(), 4);
        QVERIFY(!QFileInfo::exists(VeMemSave::recoveryFileName(file)));
    }

    void emptyPage()
    {
        std::vector<VeKrecord> page{krecord(key(1), key(1))};
        // A default item has learn time 0, so the page holds nothing to write. That must end as a
        // successful save and not as a failed one.
        saveAndWait(page, {MEMORIZE_ITEM()});
        QCOMPARE(memCount(), 0);
        QVERIFY(!VeMemSave::instance()->lastSaveFailed());
    }
};

VE_TEST_MAIN(TestVeMemSave)
#include "tst_vememsave.moc"
