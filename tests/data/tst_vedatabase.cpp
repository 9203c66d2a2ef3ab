/*
 * Runs VeDatabase against real SQLite files in temporary folders: choosing and installing the
 * template, opening one file per user, dealing with foreign or damaged files, storing base data,
 * transactions, threads and building from the schema. Control mostly runs through AppPref, where
 * setUserId makes VeDatabase open that user's file in the data folder. Handlers set in
 * initTestCase answer the questions and collect the warnings. Qt Test runs the slots in the order
 * of declaration, and they share the folders and the open connection, so a test that switches user
 * or folders has to switch back for those after it.
 */
#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vesqlutil.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>

namespace {

const QString kAlice = QStringLiteral("a11ce0000000000000000001");
const QString kBob = QStringLiteral("b0b000000000000000000002");

// Tables whose rows clearUserData has to remove for one user; each has a uid column.
// createDatabase uses the same list for tables that a new database must contain, so an entry added
// here is checked in both places.
const char *const kUserTables[] = {
    "allkbasememstats",
    "allmemstats",
    "dailykbasememstats",
    "dailymemstats",
    "hourlykbasememstats",
    "hourlymemstats",
    "monthlykbasememstats",
    "monthlymemstats",
    "weeklykbasememstats",
    "weeklymemstats",
    "mems",
    "estvocabs",
    "usedbooks",
    "last_sync",
    "user_book_count_caches",
    "user_krecord_count_caches",
};

// Returns the first column of the first row, or -1 when the statement fails or gives no row. A
// missing table therefore cannot pass for a count of 0. The connection is looked up on every call,
// so a worker thread reads through its own.
int count(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Works on the calling thread's current connection, so a write made after db->transaction()
// belongs to that transaction and goes away with a rollback.
bool exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

// Gives a digest for comparing files byte for byte without holding their contents. A file that
// cannot be opened gives an empty result, which no real digest equals.
QByteArray sha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

// A file that cannot be opened reads as empty, which fails the comparisons here because they all
// expect some text.
QString readFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestVeDatabase : public QObject
{
    Q_OBJECT
private:
    QString m_data;
    QString m_program;
    // What the question handler replies. It stays false between tests, so a question nobody
    // expected leaves the file in place.
    bool m_answer = false;
    // Counts the questions since a test last set it to 0.
    int m_questions = 0;
    // Holds the text of each warning without its first argument. Tests empty the list right before
    // the step they check.
    QStringList m_warnings;

    // Spells out the expected path independently of VeDatabase::fileName, which is compared with
    // it.
    QString userFile(const QString &uid) const
    {
        return m_data + QStringLiteral("/velmora_") + uid + QStringLiteral("_velmora-quenza.vdb");
    }

private slots:
    void initTestCase()
    {
        m_data = VeTestWorld::instance()->newFolder(QStringLiteral("data"));
        m_program = VeTestWorld::instance()->newFolder(QStringLiteral("program"));
        AppPref *pref = AppPref::instance();
        pref->setAppKey(QStringLiteral("velmora"));
        pref->setFolderOverride(m_data, m_program);
        // Stored under the dictionary name in the program folder, this database is the template
        // that a user's first login copies.
        QVERIFY(veBuildFixtureDatabase(m_program + QStringLiteral("/velmora-dict.vdb")));
        VeDatabase *db = VeDatabase::instance();
        // The handler captures this, so a test controls the reply through m_answer and no one has
        // to answer.
        db->setQuestionHandler([this](const QString &, const QString &) {
            ++m_questions;
            return m_answer;
        });
        db->setWarningHandler([this](const QString &, const QString &text) { m_warnings << text; });

        VeTestWorld::instance()->writeFile(
            QStringLiteral("program/velmora-quenza_md5/velmora_book_list.md5"), "shipped-books");
        VeTestWorld::instance()->writeFile(
            QStringLiteral("program/velmora-quenza_md5/velmora_kbase.md5"), "shipped-kbase");
        // This name does not begin with the app key, so it must not be copied for a user.
        VeTestWorld::instance()->writeFile(
            QStringLiteral("program/velmora-quenza_md5/other_kbase.md5"), "x");
    }

    void cleanupTestCase() { VeDatabase::release(); }

    // Has to come before any test that sets a user. Without a user id, open must fail and leave no
    // database file behind.
    void noUserNoFile()
    {
        QCOMPARE(AppPref::instance()->userId(), QString());
        QVERIFY(!VeDatabase::instance()->open());
        QVERIFY(QDir(m_data).entryList({QStringLiteral("*.vdb")}).isEmpty());
        QVERIFY(!VeDatabase::database().isOpen());
    }

    void templateSearchOrder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        // In these paths d stands for the data folder and p for the program folder; the test
        // creates both below a folder of its own.
        const QString dataServer = QStringLiteral("d/ve_velmora-quenza.vdb");
        const QString progServer = QStringLiteral("p/ve_velmora-quenza.vdb");
        const QString dataDict = QStringLiteral("d/velmora-dict.vdb");
        const QString progDict = QStringLiteral("p/velmora-dict.vdb");
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("all") << QStringList{dataServer, progServer, dataDict, progDict}
                             << dataServer;
        // The name outranks the folder: the server file is taken from the program folder although
        // the data folder, otherwise searched first, has a dictionary.
        QTest::newRow("server name before dict") << QStringList{progServer, dataDict} << progServer;
        QTest::newRow("data before program") << QStringList{dataDict, progDict} << dataDict;
        QTest::newRow("program dict") << QStringList{progDict} << progDict;
    }

    void templateSearchOrder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        // Every data row gets its own folder, named after its tag, so files of an earlier row
        // cannot be found by mistake.
        const QString tag = QString::fromLatin1(QTest::currentDataTag())
                                .replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString base = VeTestWorld::instance()->newFolder(QStringLiteral("search_") + tag);
        QDir().mkpath(base + QStringLiteral("/d"));
        QDir().mkpath(base + QStringLiteral("/p"));
        for (const QString &file : present)
            VeTestWorld::instance()->writeFile(
                QStringLiteral("search_") + tag + QLatin1Char('/') + file, "x");
        AppPref::instance()->setFolderOverride(base + QStringLiteral("/d"),
                                               base + QStringLiteral("/p"));
        const QString found = VeDatabase::instance()->templateFile();
        // The shared folders are put back before the comparison, because a failing QCOMPARE
        // returns at once and would leave the later tests with the wrong ones.
        AppPref::instance()->setFolderOverride(m_data, m_program);
        QCOMPARE(found, expected.isEmpty() ? QString() : base + QLatin1Char('/') + expected);
    }

    void firstLoginInstallsTemplateAndChecksums()
    {
        // Setting the user is enough to install and open the file; open is not called here.
        AppPref::instance()->setUserId(kAlice);
        VeDatabase *db = VeDatabase::instance();
        QCOMPARE(db->fileName(), userFile(kAlice));
        QVERIFY(VeDatabase::database().isOpen());
        QVERIFY(db->hasTable(QStringLiteral("mems")));
        // No partial copy may remain once the file has its final name.
        QVERIFY(!QFileInfo::exists(userFile(kAlice) + QStringLiteral(".part")));
        QVERIFY(QFileInfo(userFile(kAlice)).permissions() & QFileDevice::WriteOwner);

        // The user id goes in after the app key: velmora_kbase.md5 from the program folder becomes
        // velmora_<uid>_kbase.md5 here.
        const QString md5 = m_data + QStringLiteral("/cache/velmora-quenza_md5/");
        QCOMPARE(
            readFile(md5 + QStringLiteral("velmora_") + kAlice + QStringLiteral("_book_list.md5")),
            QStringLiteral("shipped-books"));
        QCOMPARE(readFile(md5 + QStringLiteral("velmora_") + kAlice + QStringLiteral("_kbase.md5")),
                 QStringLiteral("shipped-kbase"));
        // Three files were shipped; the third, other_kbase.md5, was left out.
        QCOMPARE(QDir(md5).entryList(QDir::Files).size(), 2);

        // Opening again for the same user and server keeps the connection.
        const QString before = VeDatabase::database().connectionName();
        QVERIFY(db->open());
        QCOMPARE(VeDatabase::database().connectionName(), before);
        // The list has not been emptied since the start, so this covers the failed open without a
        // user as well.
        QVERIFY(m_warnings.isEmpty());
    }

    void checksumCopiesNeverOverwrite()
    {
        const QString md5 = m_data + QStringLiteral("/cache/velmora-quenza_md5/");
        const QString mine =
            md5 + QStringLiteral("velmora_") + kAlice + QStringLiteral("_kbase.md5");
        VeTestWorld::instance()->writeFile(
            QStringLiteral("data/cache/velmora-quenza_md5/velmora_") + kAlice +
                QStringLiteral("_kbase.md5"),
            "rewritten-by-sync");
        VeDatabase::instance()->installMd5Files();
        // A checksum file already present wins over the shipped one, so values written by a sync
        // are not set back.
        QCOMPARE(readFile(mine), QStringLiteral("rewritten-by-sync"));

        // A folder that a data build filled (the marker is there) gets nothing.
        VeTestWorld::instance()->writeFile(
            QStringLiteral("data/cache/velmora-quenza_md5/velmora_book_list.md5"), "built");
        VeTestWorld::instance()->writeFile(
            QStringLiteral("program/velmora-quenza_md5/velmora_new.md5"), "new");
        VeDatabase::instance()->installMd5Files();
        QVERIFY(!QFileInfo::exists(md5 + QStringLiteral("velmora_") + kAlice +
                                   QStringLiteral("_new.md5")));
        // Removes the marker and the extra shipped file, so that later logins find the folders as
        // they were.
        QFile::remove(md5 + QStringLiteral("velmora_book_list.md5"));
        QFile::remove(m_program + QStringLiteral("/velmora-quenza_md5/velmora_new.md5"));
    }

    void refusedUserId()
    {
        // The id becomes part of a file name, so one with path separators could lead out of the
        // data folder. It must be refused, leaving neither a connection nor a file name.
        AppPref::instance()->setUserId(QStringLiteral("../../escape"));
        QVERIFY(!VeDatabase::database().isOpen());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/../../escape")));
        QVERIFY(VeDatabase::instance()->fileName().isEmpty());
        // A refused id must not block the next valid one.
        AppPref::instance()->setUserId(kAlice);
        QVERIFY(VeDatabase::database().isOpen());
    }

    void anotherUsersFile_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps the file") << false;
        QTest::newRow("yes backs up and recreates") << true;
    }

    void anotherUsersFile()
    {
        QFETCH(bool, answer);
        AppPref *pref = AppPref::instance();
        // Bob's first login creates his file, which the next lines make look like someone else's.
        pref->setUserId(kBob);
        // A last_sync row with a foreign uid is what marks the file as another user's.
        QVERIFY(exec(QStringLiteral("INSERT INTO last_sync (uid, mem_ts) VALUES (?, 5)"),
                     {QStringLiteral("someone-else")}));
        // This row shows later whether the old contents were kept, replaced or moved to the
        // backup.
        QVERIFY(
            exec(QStringLiteral("INSERT INTO mems (uid, krid, sync) VALUES (?, 'k', 0)"), {kBob}));
        // Going to Alice and back makes VeDatabase open Bob's file again, now with the foreign row
        // in it.
        pref->setUserId(kAlice);
        m_questions = 0;
        m_answer = answer;
        pref->setUserId(kBob);
        QCOMPARE(m_questions, 1);
        // Either answer ends with an open database under Bob's usual name; the answer decides
        // which contents it has.
        QVERIFY(VeDatabase::database().isOpen());
        QCOMPARE(VeDatabase::instance()->fileName(), userFile(kBob));
        const QStringList backups =
            QDir(m_data).entryList({QStringLiteral("velmora_") + kBob + QStringLiteral("*.bak")});
        if (answer) {
            // After a yes the file is a new copy of the template, so both inserted rows are gone
            // from it.
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM last_sync")), 0);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM mems")), 0);
            QCOMPARE(backups.size(), 1);
            // The old rows survive in the backup.
            QSqlDatabase old =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("backup"));
            old.setDatabaseName(m_data + QLatin1Char('/') + backups.first());
            QVERIFY(old.open());
            QSqlQuery q(old);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM mems")) && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        } else {
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM last_sync")), 1);
            QCOMPARE(backups.size(), 0);
            // Clears the rows so that the next data row starts with a file that raises no question
            // before it should.
            QVERIFY(exec(QStringLiteral("DELETE FROM last_sync")));
            QVERIFY(exec(QStringLiteral("DELETE FROM mems")));
        }
        // Here the query and the connection object of the yes branch are out of scope, as Qt wants
        // before a connection is removed. After a no the name does not exist and the call does
        // nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("backup"));
        pref->setUserId(kAlice);
    }

    void visitorStartsWithoutLocalAnswers()
    {
        AppPref *pref = AppPref::instance();
        const QString visitor = AppPref::visitorId();
        pref->setUserId(visitor);
        // sync 0 marks an answer given locally and sync 1 one that is in step with the server.
        QVERIFY(exec(QStringLiteral("INSERT INTO mems (uid, krid, sync) VALUES (?, 'local', 0)"),
                     {visitor}));
        QVERIFY(exec(QStringLiteral("INSERT INTO mems (uid, krid, sync) VALUES (?, 'server', 1)"),
                     {visitor}));
        // Setting the same id again counts as a new start: the local answer is dropped and the one
        // from the server stays.
        pref->setUserId(visitor);
        QCOMPARE(
            count(QStringLiteral("SELECT count(*) FROM mems WHERE uid=? AND sync=0"), {visitor}),
            0);
        QCOMPARE(
            count(QStringLiteral("SELECT count(*) FROM mems WHERE uid=? AND sync=1"), {visitor}),
            1);
        pref->setUserId(kAlice);
    }

    void clearUserDataTouchesOnlyItsUser()
    {
        AppPref *pref = AppPref::instance();
        pref->setCurrentBookId(QStringLiteral("some-book"));
        for (const char *table : kUserTables) {
            // Both users' rows go into the one open file, so the removal has to select by uid and
            // cannot just empty the tables.
            for (const QString &uid : {kAlice, kBob}) {
                // QVERIFY2 prints the table's name, without which a failure in this loop would not
                // tell which table it was.
                QVERIFY2(
                    exec(
                        QStringLiteral("INSERT INTO %1 (uid) VALUES (?)").arg(QLatin1String(table)),
                        {uid}),
                    table);
            }
        }
        VeDatabase::instance()->clearUserData(kAlice);
        for (const char *table : kUserTables) {
            const QString sql =
                QStringLiteral("SELECT count(*) FROM %1 WHERE uid=?").arg(QLatin1String(table));
            QCOMPARE(count(sql, {kAlice}), 0);
            QCOMPARE(count(sql, {kBob}), 1);
        }
        // Removing the user's data also resets the current book chosen above.
        QCOMPARE(pref->currentBookId(), QString());
    }

    void fileThatCanOnlyBeReadIsAFailedOpen()
    {
        // A file in a format this SQLite may read but not write opens read
        // only, whatever the file's modes (tests run as root).
        const QString path = m_data + QStringLiteral("/readonly.vdb");
        QVERIFY(veBuildFixtureDatabase(path));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "raw");
            raw.setDatabaseName(path);
            QVERIFY(raw.open());
            // Leaves the write-ahead log mode first, so the file is complete in itself and its
            // header can be edited directly.
            QVERIFY(QSqlQuery(raw).exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            raw.close();
        }
        // The connection may be removed here because the inner block has ended the life of its
        // object and query.
        QSqlDatabase::removeDatabase("raw");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Byte 18 of the SQLite header is the write version and byte 19 the read version. A
            // write version above 2 with a known read version makes SQLite treat the file as read
            // only.
            QVERIFY(file.seek(18));
            QVERIFY(file.putChar(char(3))); // the write version
        }
        m_warnings.clear();
        const QString before = VeDatabase::instance()->fileName();
        QVERIFY(!VeDatabase::instance()->openFile(path));
        QVERIFY(!VeDatabase::database().isOpen());
        // The failed open also gives up the file used before; VeDatabase does not fall back to it.
        QCOMPARE(VeDatabase::instance()->fileName(), QString());
        QCOMPARE(m_warnings.size(), 1);
        // Reopens the earlier file for the following tests, if there was one.
        QVERIFY(before.isEmpty() || VeDatabase::instance()->openFile(before));
    }

    void damagedFileIsKeptAsItWas_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("uid");
        // Each row has its own user id, so the files and backups of one damage do not mix with
        // those of another.
        QTest::newRow("cut to half") << "half" << "d00000000000000000000001";
        QTest::newRow("a page of random bytes") << "page" << "d00000000000000000000002";
        QTest::newRow("a text file") << "text" << "d00000000000000000000003";
        // SQLite itself accepts a file of zero bytes as a new, empty database, so this case needs
        // a check beyond a successful open.
        QTest::newRow("an empty file") << "empty" << "d00000000000000000000004";
    }

    void damagedFileIsKeptAsItWas()
    {
        QFETCH(QString, damage);
        QFETCH(QString, uid);
        const QString path = userFile(uid);
        // The file is put in place before the login, so setUserId finds it there and does not
        // install the template.
        QVERIFY(veBuildFixtureDatabase(path));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            // Makes sure that the page overwritten below lies inside the file and that half of it
            // is still several pages long.
            QVERIFY(size > 8 * 4096);
            if (damage == QLatin1String("half")) {
                QVERIFY(file.resize(size / 2));
            } else if (damage == QLatin1String("page")) {
                QByteArray noise(4096, Qt::Uninitialized);
                // The fixed seed gives the same noise in every run, so a failure can be repeated.
                QRandomGenerator random(7);
                for (char &c : noise)
                    c = char(random.bounded(256));
                // Overwrites bytes 12288 to 16383. The header at the start stays intact, so the
                // file still looks like a database and the damage shows only further in.
                QVERIFY(file.seek(3 * 4096));
                QCOMPARE(file.write(noise), qint64(noise.size()));
            } else {
                // Both remaining cases start from zero bytes; the text case then writes its lines,
                // the empty one stays as it is.
                QVERIFY(file.resize(0));
                if (damage == QLatin1String("text"))
                    file.write(QByteArray("these are not the rows you are looking for\n").repeated(50));
            }
        }
        // Taken after the block above has closed the file, so that the written bytes are on disk
        // and not in a buffer.
        const QByteArray before = sha256(path);
        // Lists the folder anew on each call, because the number of backups changes during the
        // test.
        const auto backups = [&] {
            return QDir(m_data).entryList({QStringLiteral("velmora_") + uid + QStringLiteral("*.bak")});
        };

        // Told, asked, and answered No: the file stays byte for byte as it was.
        AppPref *pref = AppPref::instance();
        m_answer = false;
        m_questions = 0;
        m_warnings.clear();
        pref->setUserId(uid);
        QVERIFY(!VeDatabase::database().isOpen());
        QCOMPARE(m_warnings.size(), 1);
        const QStringList lines = m_warnings.first().split(QLatin1Char('\n'));
        // The warning has two lines: the first names the file, the second must give some reason,
        // whose wording is left open.
        QCOMPARE(lines.first(), QStringLiteral("open %1 failed.").arg(path));
        QVERIFY2(lines.size() == 2 && !lines.last().isEmpty(), qPrintable(m_warnings.first()));
        QCOMPARE(m_questions, 1);
        QCOMPARE(sha256(path), before);
        QVERIFY(backups().isEmpty());

        // Yes: the damaged file goes aside unchanged and a fresh one opens.
        m_answer = true;
        // The user is still set, so calling open again repeats the check and the question, this
        // time with yes as the reply.
        QVERIFY(VeDatabase::instance()->open());
        QCOMPARE(VeDatabase::instance()->fileName(), path);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM mems")), 0);
        QCOMPARE(backups().size(), 1);
        // The same digest as before shows that the backup is the damaged file itself and not a
        // repaired or partial copy.
        QCOMPARE(sha256(m_data + QLatin1Char('/') + backups().first()), before);
        // Back to the refusing default, so that a later test cannot replace a file by accident.
        m_answer = false;
        pref->setUserId(kAlice);
    }

    void isValidField()
    {
        VeDatabase *db = VeDatabase::instance();
        QVERIFY(db->isValidField(QStringLiteral("mems"), QStringLiteral("krid")));
        // Column names are compared without regard to case, as SQLite does.
        QVERIFY(db->isValidField(QStringLiteral("mems"), QStringLiteral("KRID")));
        QVERIFY(!db->isValidField(QStringLiteral("mems"), QStringLiteral("nope")));
        QVERIFY(!db->isValidField(QStringLiteral("later_table"), QStringLiteral("x")));
        QVERIFY(exec(QStringLiteral("CREATE TABLE later_table (x TEXT)")));
        // The answer stays no although the table now exists: isValidField does not follow tables
        // created on the open connection.
        QVERIFY(!db->isValidField(QStringLiteral("later_table"), QStringLiteral("x")));
    }

    void updateBaseDataAllowList()
    {
        VeDatabase *db = VeDatabase::instance();
        QStringList generic;
        QStringList kbases;
        // The writer set under an empty name takes the tables that have no writer of their own;
        // kbases gets its own below. Both just note the table and the number of rows, so the test
        // sees what was passed on.
        db->setRowsWriter(QString(), [&](const QString &table, const QVariantList &rows) {
            generic << QStringLiteral("%1:%2").arg(table).arg(rows.size());
            return true;
        });
        db->setRowsWriter(QStringLiteral("kbases"),
                          [&](const QString &table, const QVariantList &rows) {
                              kbases << QStringLiteral("%1:%2").arg(table).arg(rows.size());
                              return true;
                          });
        const QVariantList two{QVariantMap{{QStringLiteral("_id"), 1}},
                               QVariantMap{{QStringLiteral("_id"), 2}}};
        QVariantMap data;
        // The blanks around the key must be trimmed, as the writer is expected to see kbases.
        data.insert(QStringLiteral(" kbases "), QVariantList{QVariantMap()});
        data.insert(QStringLiteral("books"), two);
        // An empty list is still handed to the writer, which records it as authors:0.
        data.insert(QStringLiteral("authors"), QVariantList{});
        // An internal table, an unknown one and a piece of SQL are all skipped, and skipping them
        // does not make the call fail.
        data.insert(QStringLiteral("sqlite_master"), two);
        data.insert(QStringLiteral("no_such_table"), two);
        data.insert(QStringLiteral("books; DROP TABLE mems"), two);
        // A user's study data never comes with base data.
        data.insert(QStringLiteral("mems"), two);
        // The capitals check that the refusal of user tables ignores case.
        data.insert(QStringLiteral("Last_Sync"), two);
        QVERIFY(db->updateBaseData(data));
        QCOMPARE(kbases, QStringList{QStringLiteral("kbases:1")});
        // QVariantMap goes through its keys in sorted order, so authors comes before books
        // whatever the order of insertion.
        QCOMPARE(generic, (QStringList{QStringLiteral("authors:0"), QStringLiteral("books:2")}));
        QVERIFY(db->hasTable(QStringLiteral("mems")));
        // The writers hold references to local lists, so they must be taken out before this
        // function returns.
        db->setRowsWriter(QString(), nullptr);
        db->setRowsWriter(QStringLiteral("kbases"), nullptr);
    }

    void updateBaseDataWithoutAFileFails()
    {
        // Nothing can be kept without a file: no success to report.
        VeDatabase *db = VeDatabase::instance();
        db->close();
        QVERIFY(!db->updateBaseData(QVariantMap{
            {QStringLiteral("authors"), QVariantList{QVariantMap{{QStringLiteral("_id"), 1}}}}}));
        // The user is still set, so open finds the same file again for the tests that follow.
        QVERIFY(db->open());
        QVERIFY(db->hasTable(QStringLiteral("authors")));
    }

    void rollbackDiscards()
    {
        VeDatabase *db = VeDatabase::instance();
        QVERIFY(db->transaction());
        QVERIFY(exec(QStringLiteral("INSERT INTO dict_histories (uid) VALUES ('gone')")));
        QVERIFY(db->rollback());
        // The count is 0 and not -1, so the table is there and just the inserted row is gone.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dict_histories WHERE uid='gone'")), 0);
    }

    void callersTransactionIsNotCommittedForIt()
    {
        // A caller that brackets the removal or the base data in its own
        // transaction keeps the say over it: its rollback undoes them.
        VeDatabase *db = VeDatabase::instance();
        // updateRows returns 0 on success, while a rows writer has to return true for it.
        db->setRowsWriter(QString(), [](const QString &table, const QVariantList &rows) {
            return VeSqlUtil::updateRows(table, rows) == 0;
        });
        QVERIFY(exec(QStringLiteral("INSERT INTO usedbooks (uid) VALUES (?)"), {kAlice}));
        const QString usedSql = QStringLiteral("SELECT count(*) FROM usedbooks WHERE uid=?");
        const QString bookSql = QStringLiteral("SELECT count(*) FROM books WHERE _id=?");
        const QString book = QStringLiteral("5b00000000000000000000c1");
        const int used = count(usedSql, {kAlice});
        // Without at least one row, the count of 0 after the removal would prove nothing.
        QVERIFY(used > 0);

        QVERIFY(db->transaction());
        db->clearUserData(kAlice);
        QVERIFY(db->updateBaseData(QVariantMap{
            {QStringLiteral("books"), QVariantList{QVariantMap{{QStringLiteral("_id"), book}}}}}));
        // Read on the connection that holds the transaction, so its own uncommitted changes are
        // already visible.
        QCOMPARE(count(usedSql, {kAlice}), 0);
        QCOMPARE(count(bookSql, {book}), 1);
        // Fails if either call had already committed, since no transaction would then be open.
        QVERIFY(db->rollback());
        QCOMPARE(count(usedSql, {kAlice}), used);
        QCOMPARE(count(bookSql, {book}), 0);

        // On their own they still commit.
        db->clearUserData(kAlice);
        // A rollback that returns false shows that clearUserData left no transaction open, so its
        // removal is final.
        QVERIFY(db->rollback() == false);
        QCOMPARE(count(usedSql, {kAlice}), 0);
        db->setRowsWriter(QString(), nullptr);
    }

    void updateBaseDataReportsAFailedCommit()
    {
        // A deferred foreign key fails only at the commit: the base data are
        // then rolled back, and the caller must not take them as stored.
        VeDatabase *db = VeDatabase::instance();
        db->setRowsWriter(QString(), [](const QString &table, const QVariantList &rows) {
            return VeSqlUtil::updateRows(table, rows) == 0;
        });
        // SQLite ignores this setting inside a transaction, so it has to come before
        // updateBaseData.
        QVERIFY(exec(QStringLiteral("PRAGMA foreign_keys=ON")));
        QVERIFY(exec(QStringLiteral("CREATE TABLE fk_parents (id INTEGER PRIMARY KEY)")));
        QVERIFY(exec(QStringLiteral(
            "CREATE TABLE fk_children (id INTEGER PRIMARY KEY, _id TEXT, parent INTEGER"
            " REFERENCES fk_parents (id) DEFERRABLE INITIALLY DEFERRED)")));
        // No parent with id 7 exists. The insert itself passes because the check is deferred, and
        // the violation appears at the commit.
        const QVariantList orphan{QVariantMap{{QStringLiteral("_id"), QStringLiteral("x")},
                                              {QStringLiteral("parent"), 7}}};
        QVERIFY(!db->updateBaseData(QVariantMap{{QStringLiteral("fk_children"), orphan}}));
        // SQLite keeps the transaction open when a commit fails this way, so without a rollback
        // the orphan would still be counted here.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM fk_children")), 0);
        // The connection is shared with the later tests, which should run without this
        // enforcement.
        QVERIFY(exec(QStringLiteral("PRAGMA foreign_keys=OFF")));
        db->setRowsWriter(QString(), nullptr);
    }

    void workerThreadSharesTheFile()
    {
        const QString guiConnection = VeDatabase::database().connectionName();
        QString workerConnection;
        int workerCount = -1;
        bool workerCommitted = false;
        // Qt allows a connection to be used only in the thread that created it, so the worker has
        // to get one of its own. The captured locals are read once the thread has finished.
        QThread *worker = QThread::create([&] {
            VeDatabase *db = VeDatabase::instance();
            workerConnection = VeDatabase::database().connectionName();
            // One transaction around all inserts makes the 200 rows appear to other connections in
            // a single step.
            db->transaction();
            for (int i = 0; i < 200; ++i)
                exec(QStringLiteral(
                         "INSERT INTO dict_histories (uid, search_string) VALUES ('worker', ?)"),
                     {i});
            workerCommitted = db->commit();
            workerCount =
                count(QStringLiteral("SELECT count(*) FROM dict_histories WHERE uid='worker'"));
        });
        worker->start();
        // The GUI thread goes on reading while the worker writes.
        int reads = 0;
        while (!worker->isFinished()) {
            const int seen =
                count(QStringLiteral("SELECT count(*) FROM dict_histories WHERE uid='worker'"));
            // A reader sees the state before or after the commit; any number in between would mean
            // that uncommitted rows were visible.
            QVERIFY(seen == 0 || seen == 200);
            ++reads;
            QThread::yieldCurrentThread();
        }
        worker->wait();
        delete worker;
        // The loop must have run at least once, or nothing was read while the worker was alive.
        QVERIFY(reads > 0);
        QVERIFY(workerCommitted);
        QCOMPARE(workerCount, 200);
        QVERIFY(workerConnection != guiConnection);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM dict_histories WHERE uid='worker'")),
                 200);
        QSqlQuery mode(VeDatabase::database());
        QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
        // Write-ahead logging is what lets one connection read while another writes.
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
    }

    void concurrentWritersWait()
    {
        // Two threads writing at once: the second waits for the first instead
        // of failing with a busy database.
        std::atomic<int> failures{0};
        auto writer = [&failures](const QString &who) {
            VeDatabase *db = VeDatabase::instance();
            for (int i = 0; i < 50; ++i) {
                if (!db->transaction()) {
                    ++failures;
                    continue;
                }
                // Reading before writing is the hard case. After a plain deferred BEGIN the read
                // fixes a snapshot, and if the other thread commits in between, the INSERT fails
                // at once with a busy error, whatever the timeout.
                count(QStringLiteral("SELECT count(*) FROM dict_histories"));
                if (!exec(QStringLiteral("INSERT INTO dict_histories (uid) VALUES (?)"), {who}))
                    ++failures;
                if (!db->commit())
                    ++failures;
            }
        };
        QThread *a = QThread::create(writer, QStringLiteral("writer-a"));
        QThread *b = QThread::create(writer, QStringLiteral("writer-b"));
        a->start();
        b->start();
        // The limit of one minute turns two writers blocking each other into a failed test instead
        // of an endless wait.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        QCOMPARE(failures.load(), 0);
        // Two threads with 50 committed inserts each make 100, so no insert was lost without an
        // error.
        QCOMPARE(
            count(QStringLiteral("SELECT count(*) FROM dict_histories WHERE uid LIKE 'writer-%'")),
            100);
    }

    void initDataConfig()
    {
        VeDatabase *db = VeDatabase::instance();
        int clientId = -1;
        QString appKey = QStringLiteral("unchanged");
        QString out = QStringLiteral("unchanged");
        // The first argument is the program's name. With nothing after it there is no
        // configuration, and the outputs must keep the values they had.
        db->setArguments({QStringLiteral("velmora")});
        QVERIFY(!db->getInitDataConfig(clientId, appKey, out));
        QCOMPARE(clientId, -1);
        db->setArguments({QStringLiteral("velmora"), QStringLiteral("42")});
        QVERIFY(db->getInitDataConfig(clientId, appKey, out));
        QCOMPARE(clientId, 42);
        // Arguments that are not given leave their outputs alone; the client id alone is enough
        // for success.
        QCOMPARE(appKey, QStringLiteral("unchanged"));
        QCOMPARE(out, QStringLiteral("unchanged"));
        QCOMPARE(AppPref::instance()->clientId(), 42);
        // The app key becomes part of folder and file names, so one with path parts must be
        // refused, and the key held by AppPref stays.
        db->setArguments(
            {QStringLiteral("velmora"), QStringLiteral("1"), QStringLiteral("../evil")});
        QVERIFY(!db->getInitDataConfig(clientId, appKey, out));
        QCOMPARE(AppPref::instance()->appKey(), QStringLiteral("velmora"));
    }

    void createDatabase_data()
    {
        QTest::addColumn<bool>("withSchema");
        QTest::newRow("schema builds the database") << true;
        QTest::newRow("missing schema is an error") << false;
    }

    void createDatabase()
    {
        QFETCH(bool, withSchema);
        const QString tag =
            withSchema ? QStringLiteral("build_ok") : QStringLiteral("build_missing");
        const QString base = VeTestWorld::instance()->newFolder(tag);
        QDir().mkpath(base + QStringLiteral("/data"));
        QDir().mkpath(base + QStringLiteral("/program"));
        // Without this copy the program folder has no createdb.sql, which is the error case.
        if (withSchema)
            QVERIFY(QFile::copy(veSchemaFile(), base + QStringLiteral("/program/createdb.sql")));
        AppPref::instance()->setFolderOverride(base + QStringLiteral("/data"),
                                               base + QStringLiteral("/program"));
        VeDatabase *db = VeDatabase::instance();
        // The arguments are the program name, client id, app key, server address and output
        // folder. The address points to this machine, so the test depends on no outside server.
        db->setArguments({QStringLiteral("velmora"), QStringLiteral("1"), QStringLiteral("velmora"),
                          QStringLiteral("http://127.0.0.1:1/"), base + QStringLiteral("/out")});
        // The flag doubles as the expected result: building succeeds exactly when the schema is
        // there.
        QCOMPARE(db->createDatabase(), withSchema);
        if (withSchema) {
            // The database goes into a folder named after the app key, under the server name that
            // templateSearchOrder expects to be found first.
            QCOMPARE(db->fileName(), base + QStringLiteral("/out/velmora/ve_velmora-quenza.vdb"));
            for (const char *table : kUserTables)
                QVERIFY2(db->hasTable(QLatin1String(table)), table);
            for (const char *table :
                 {"bookapps", "bookapp_books", "bookapp_folders_bookapps", "dict_histories",
                  "groups", "vip_indexes", "velmora", "krecords", "books", "kbases"})
                QVERIFY2(db->hasTable(QLatin1String(table)), table);
        }
        AppPref::instance()->setFolderOverride(m_data, m_program);
    }

    void schemaSplitting()
    {
        QSqlDatabase mem =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("split"));
        // A database in memory keeps the schema test apart from the user's file.
        mem.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(mem.open());
        QString error;
        // The text has a comment, an empty statement from the double semicolon, another made of
        // blanks, and a last statement without a semicolon. Finding table b shows that the empty
        // ones did no harm and the last one ran.
        QVERIFY(VeDatabase::runSchema(
            mem,
            QStringLiteral("-- note\nCREATE TABLE a (x INTEGER);;\n  ;CREATE TABLE b (y TEXT)"),
            &error));
        QVERIFY(mem.tables().contains(QStringLiteral("b")));
        QVERIFY(!VeDatabase::runSchema(mem, QStringLiteral("CREATE TABLE c (x INTEGER); NOT SQL"),
                                       &error));
        // The error text contains the statement that failed, so a mistake in a long schema can be
        // located.
        QVERIFY(error.contains(QStringLiteral("NOT SQL")));
        mem.close();
        // Drops the last handle to the connection; otherwise Qt warns that it is still in use when
        // it is removed.
        mem = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("split"));
    }
};

VE_TEST_MAIN(TestVeDatabase)
#include "tst_vedatabase.moc"
