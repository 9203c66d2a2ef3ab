// The start of the program up to its window's first show, with a user whose
// database holds rows: every statement the GUI thread runs on mems or
// krecords in that time is recorded, and none may read either table by
// scanning it (its query plan scans it, or walks all of the user's rows by
// the user's id alone). The home page's counts arrive from the counter
// thread after the show.

#include "../sync/syncfixture.h"
#include "vetestmain.h"

#include "mainwindow.h"
#include "uxmainwindow.h"
#include "velmorastartup.h"
#include "veremindercontroller.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

#include <atomic>

namespace {

constexpr int kRows = 3000;
const QString kKbase = QStringLiteral("kb00000000000000000000a1");
const QString kBook = QStringLiteral("bk00000000000000000000a1");

// Statements run on the GUI thread while recording is on, on any connection
// opened after the recorder was installed.
struct Recorder
{
    QMutex mutex;
    QStringList statements;
    std::atomic<bool> on{false};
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
    if (type != SQLITE_TRACE_STMT || !r.on.load() || QThread::currentThread() != r.gui)
        return 0;
    // A trigger's program is reported with a comment in place of its text;
    // its own statements are those of the trigger, not of the caller.
    if (qstrncmp(static_cast<const char *>(text), "--", 2) == 0)
        return 0;
    char *sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt *>(statement));
    const QString line = QString::fromUtf8(sql ? sql : static_cast<const char *>(text));
    sqlite3_free(sql);
    QMutexLocker lock(&r.mutex);
    r.statements << line;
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

bool fillUserRows(const QString &uid)
{
    VeDatabase *db = VeDatabase::instance();
    if (!db->transaction())
        return false;
    bool ok = SyncFixture::exec(
                  QStringLiteral("INSERT INTO kbases (_id, name) VALUES (?, 'Words')"), {kKbase}) &&
              SyncFixture::exec(QStringLiteral("INSERT INTO books (_id, name, item_count, kbid) "
                                               "VALUES (?, 'Book', 0, ?)"),
                                {kBook, kKbase});
    QSqlQuery krecord(VeDatabase::database());
    krecord.prepare(QStringLiteral("INSERT INTO krecords (_id, ref_id, bkid, kbid, ord, question) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"));
    QSqlQuery mem(VeDatabase::database());
    mem.prepare(QStringLiteral("INSERT INTO mems (_id, uid, krid, kbid, level, df, nrt, sync) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 1)"));
    for (int i = 0; ok && i < kRows; ++i) {
        const QString krid = QStringLiteral("kr%1").arg(i, 22, 10, QLatin1Char('0'));
        krecord.addBindValue(krid);
        krecord.addBindValue(krid);
        krecord.addBindValue(kBook);
        krecord.addBindValue(kKbase);
        krecord.addBindValue(i);
        krecord.addBindValue(QStringLiteral("word %1").arg(i));
        ok = krecord.exec();
        mem.addBindValue(QStringLiteral("me%1").arg(i, 22, 10, QLatin1Char('0')));
        mem.addBindValue(uid);
        mem.addBindValue(krid);
        mem.addBindValue(kKbase);
        mem.addBindValue(i % 16);
        mem.addBindValue(i % 7);
        mem.addBindValue(1700000000 + i * 60);
        ok = ok && mem.exec();
    }
    if (!ok) {
        qWarning("fixture rows: %s %s", qPrintable(krecord.lastError().text()),
                 qPrintable(mem.lastError().text()));
        db->rollback();
        return false;
    }
    return db->commit();
}

} // namespace

class TestStartupReads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noScanBeforeTheWindowShows();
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
    QVERIFY(fillUserRows(uid));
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
}

void TestStartupReads::cleanupTestCase()
{
    sqlite3_reset_auto_extension();
    VelmoraStartup::shutDown(m_window);
}

VE_TEST_MAIN(TestStartupReads)

#include "tst_startupreads.moc"
