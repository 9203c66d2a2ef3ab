// The start of the program up to its window's first show, with a user whose
// database holds rows: every statement the GUI thread runs in that time is
// recorded, and none may read mems or krecords by scanning them (its query
// plan scans one, or walks all of the user's rows by the user's id alone, or
// it checks the whole file). The home page's counts arrive from the counter
// thread, and the file's check from its worker, after the show, and no
// thread writes before that check's verdict; a file damaged where only that
// check looks is still refused as it was.

#include "../sync/syncfixture.h"
#include "vetestmain.h"

#include "mainwindow.h"
#include "uxmainwindow.h"
#include "velmorastartup.h"
#include "vefixturedb.h"
#include "vestudiedbook.h"
#include "veremindercontroller.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace {

constexpr int kRows = 3000;
const QString kKbase = QStringLiteral("kb00000000000000000000a1");
const QString kBook = QStringLiteral("bk00000000000000000000a1");

// Statements run on the GUI thread while recording is on, on any connection
// opened after the recorder was installed.
// Statements that write, on any thread, while writes are watched.
struct Recorder
{
    QMutex mutex;
    QStringList statements;
    QStringList writes;
    std::atomic<bool> on{false};
    std::atomic<bool> watchWrites{false};
    QThread *gui = nullptr;
};

Recorder &recorder()
{
    static Recorder r;
    return r;
}

int onTrace(unsigned type, void *, void *statement, void *text)
{
    Recorder &r = recorder();
    if (type != SQLITE_TRACE_STMT)
        return 0;
    // A trigger's program is reported with a comment in place of its text;
    // its own statements are those of the trigger, not of the caller.
    if (qstrncmp(static_cast<const char *>(text), "--", 2) == 0)
        return 0;
    auto *stmt = static_cast<sqlite3_stmt *>(statement);
    const bool onGui = r.on.load() && QThread::currentThread() == r.gui;
    const bool write = r.watchWrites.load() && !sqlite3_stmt_readonly(stmt) &&
                       qstrnicmp(static_cast<const char *>(text), "PRAGMA", 6) != 0;
    if (!onGui && !write)
        return 0;
    char *sql = sqlite3_expanded_sql(stmt);
    const QString line = QString::fromUtf8(sql ? sql : static_cast<const char *>(text));
    sqlite3_free(sql);
    QMutexLocker lock(&r.mutex);
    if (onGui)
        r.statements << line;
    if (write)
        r.writes << line;
    return 0;
}

int traceConnection(sqlite3 *db, char **, const void *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &onTrace, nullptr);
    return SQLITE_OK;
}

// The names a statement gives mems and krecords: the tables' own and their
// aliases.
QSet<QString> namesOfScannedTables(const QString &sql)
{
    static const QSet<QString> notAliases = {
        QStringLiteral("WHERE"), QStringLiteral("JOIN"),    QStringLiteral("LEFT"),
        QStringLiteral("INNER"), QStringLiteral("CROSS"),   QStringLiteral("ON"),
        QStringLiteral("GROUP"), QStringLiteral("ORDER"),   QStringLiteral("LIMIT"),
        QStringLiteral("SET"),   QStringLiteral("INDEXED"), QStringLiteral("NOT"),
        QStringLiteral("USING"), QStringLiteral("VALUES"),  QStringLiteral("UNION"),
        QStringLiteral("WHEN"),  QStringLiteral("NATURAL"), QStringLiteral("DEFAULT")};
    QSet<QString> names = {QStringLiteral("mems"), QStringLiteral("krecords")};
    static const QRegularExpression alias(
        QStringLiteral("\\b(?:mems|krecords)\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = alias.globalMatch(sql);
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        if (!notAliases.contains(name.toUpper()))
            names << name;
    }
    return names;
}

// Why the statement reads mems or krecords by scanning; empty when it
// does not.
QString scanIn(const QString &sql)
{
    static const QRegularExpression wholeFile(QStringLiteral("^\\s*PRAGMA\\s+(\\w+\\.)?(quick|integrity)_check"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (wholeFile.match(sql).hasMatch())
        return QStringLiteral("reads every page of the file");
    static const QRegularExpression touches(QStringLiteral("\\b(mems|krecords)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!touches.match(sql).hasMatch())
        return QString();
    const QSet<QString> names = namesOfScannedTables(sql);
    QSqlQuery plan(VeDatabase::database());
    if (!plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        return QString();
    static const QRegularExpression step(
        QStringLiteral("^(SCAN|SEARCH) ([A-Za-z_][A-Za-z0-9_]*)(.*)$"));
    static const QRegularExpression byUserOnly(QStringLiteral("\\(uid=\\?\\)$"));
    while (plan.next()) {
        const QString detail = plan.value(3).toString();
        const QRegularExpressionMatch m = step.match(detail);
        if (!m.hasMatch() || !names.contains(m.captured(2)))
            continue;
        if (m.captured(1) == QLatin1String("SCAN") || byUserOnly.match(m.captured(3)).hasMatch())
            return detail;
    }
    return QString();
}

} // namespace

class TestStartupReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noScanBeforeTheWindowShows();
    void damagedFileIsRefusedAfterTheShow_data();
    void damagedFileIsRefusedAfterTheShow();
    void cleanupTestCase();

private:
    std::unique_ptr<VeSyncServer> m_server;
    MainWindow *m_window = nullptr;
};

void TestStartupReads::initTestCase()
{
    recorder().gui = QThread::currentThread();
    QVERIFY(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceConnection)) == SQLITE_OK);
    QVERIFY(SyncFixture::startServerAndLogIn(m_server));
    const QString uid = AppPref::instance()->userId();
    QVERIFY(veWriteStudiedBook(uid, kKbase, kBook, kRows, 1700000000));
    AppPref::instance()->setCurrentBookId(kBook);
    AppPref::instance()->setCurrentKbaseId(kKbase);
    // The next start opens the file afresh, as the program does.
    VeDatabase::instance()->close();
}

void TestStartupReads::noScanBeforeTheWindowShows()
{
    VeReminderController *counter = VeReminderController::instance();
    QSignalSpy bookCounts(counter, &VeReminderController::bookRankCounts);
    QSignalSpy kbaseCounts(counter, &VeReminderController::kbaseRankCounts);
    recorder().on = true;
    // Nothing may be written before the file's check has given its verdict.
    recorder().watchWrites = true;
    QVERIFY(VelmoraStartup::openUserDatabase());
    m_window = VelmoraStartup::createMainWindow();
    VelmoraStartup::applyFirstSize(m_window);
    m_window->show(true);
    recorder().on = false;

    QStringList statements;
    {
        QMutexLocker lock(&recorder().mutex);
        statements = recorder().statements;
    }
    QVERIFY2(!statements.isEmpty(), "the start ran no statement: the recorder saw nothing");
    QStringList scans;
    for (const QString &sql : qAsConst(statements)) {
        const QString why = scanIn(sql);
        if (!why.isEmpty())
            scans << why + QStringLiteral(": ") + sql.left(300);
    }
    QVERIFY2(scans.isEmpty(), qPrintable(scans.join(QLatin1Char('\n'))));

    // The counts come from the counter thread once the window is up.
    QTRY_VERIFY_WITH_TIMEOUT(!kbaseCounts.isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!bookCounts.isEmpty(), 10000);
    QCOMPARE(kbaseCounts.last().at(0).toString(), kKbase);
    QCOMPARE(bookCounts.last().at(0).toString(), kBook);
    QVERIFY(VelmoraStartup::confirmUserDatabase());
    recorder().watchWrites = false;
    QVERIFY(VeDatabase::database().isOpen());
    QStringList writes;
    {
        QMutexLocker lock(&recorder().mutex);
        writes = recorder().writes;
    }
    QVERIFY2(writes.isEmpty(), qPrintable(writes.join(QLatin1Char('\n'))));
}

void TestStartupReads::damagedFileIsRefusedAfterTheShow_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("olderBuild");
    QTest::newRow("checked after the show") << "d00000000000000000000009" << false;
    // Its kept counts are built at open, which writes: checked at once.
    QTest::newRow("from an older build, checked at open") << "d0000000000000000000000a" << true;
}

void TestStartupReads::damagedFileIsRefusedAfterTheShow()
{
    // Another user's file with rows, one page near its end overwritten: its
    // header and schema read well, only the whole check finds the damage.
    QFETCH(QString, uid);
    QFETCH(bool, olderBuild);
    VeDatabase *db = VeDatabase::instance();
    AppPref *pref = AppPref::instance();
    const QString path = db->userDatabaseName(uid);
    QVERIFY(veBuildFixtureDatabase(path));
    QVERIFY(db->openFile(path));
    QVERIFY(veWriteStudiedBook(uid, kKbase, kBook, kRows, 1700000000));
    if (olderBuild)
        QVERIFY(SyncFixture::exec(QStringLiteral("DROP TABLE memcount_version")));
    QVERIFY(QSqlQuery(VeDatabase::database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
    db->close();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray noise(4096, Qt::Uninitialized);
        QRandomGenerator random(11);
        for (char &c : noise)
            c = char(random.bounded(256));
        QVERIFY(file.size() > 64 * 4096);
        QVERIFY(file.seek((file.size() / 4096 - 4) * 4096));
        QCOMPARE(file.write(noise), qint64(noise.size()));
    }
    const auto digest = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    };
    const QByteArray before = digest();
    {
        // The user as a stored one: the start opens the file, not the switch.
        const QSignalBlocker blocker(pref);
        pref->setUserId(uid);
    }
    QStringList warnings;
    int questions = 0;
    db->setWarningHandler([&](const QString &, const QString &text) { warnings << text; });
    db->setQuestionHandler([&](const QString &, const QString &) {
        ++questions;
        return false;
    });

    if (olderBuild) {
        QVERIFY(!VelmoraStartup::openUserDatabase());
    } else {
        QVERIFY(VelmoraStartup::openUserDatabase());
        QVERIFY(!VelmoraStartup::confirmUserDatabase());
    }
    QVERIFY(!VeDatabase::database().isOpen());
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith(QStringLiteral("open %1 failed.\n").arg(path)),
             qPrintable(warnings.first()));
    QCOMPARE(questions, 1);
    QCOMPARE(digest(), before);
    db->setWarningHandler([](const QString &, const QString &) {});
    db->setQuestionHandler([](const QString &, const QString &) { return false; });
}

void TestStartupReads::cleanupTestCase()
{
    sqlite3_reset_auto_extension();
    VelmoraStartup::shutDown(m_window);
}

VE_TEST_MAIN(TestStartupReads)

#include "tst_startupreads.moc"
