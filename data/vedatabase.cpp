#include "vedatabase.h"

#include "apppref.h"
#include "veclock.h"
#include "vekbases.h"
#include "vekeptcounts.h"
#include "velog.h"
#include "vememsave.h"
#include "vesavepoint.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

#include <atomic>
#include <vector>

#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 10000;

VeDatabase *g_instance = nullptr;

// The file every thread's connection is set to, and a generation that moves
// on each change so that threads reopen on their next statement.
QMutex g_fileMutex;
QString g_file;
quint64 g_generation = 1;
std::atomic<quint64> g_connectionSerial{0};

struct ThreadConnection
{
    QString name;
    quint64 generation = 0;

    ~ThreadConnection() { drop(); }

    void drop()
    {
        if (name.isEmpty())
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

QThreadStorage<ThreadConnection *> &threadConnections()
{
    static QThreadStorage<ThreadConnection *> storage;
    return storage;
}

void dropThreadConnection()
{
    if (threadConnections().hasLocalData())
        threadConnections().setLocalData(nullptr);
}

QMutex g_listenerMutex;
std::vector<VeDatabase::FileListener> g_listeners;

void notifyFileListeners()
{
    std::vector<VeDatabase::FileListener> listeners;
    {
        QMutexLocker lock(&g_listenerMutex);
        listeners = g_listeners;
    }
    for (const VeDatabase::FileListener &listener : listeners)
        listener();
}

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
    // Emptied by their triggers with the rows above; the levels left at 0 go.
    "memcount_kbase_levels",
    "memcount_book_levels",
    "memcount_kbase_due",
    "memcount_book_due",
};

bool isUserTable(const QString &table)
{
    for (const char *name : kUserTables) {
        if (table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Why the file is not a sound database, read before any connection of ours
// opens it (that would switch it to the write-ahead log and so write to it):
// empty when it is sound, or when it cannot be read at all (a folder or file
// that may not be read is not damage). SQLite opens files lazily and would
// otherwise use a damaged one silently. Nothing is written: no file is
// created, and closing does not checkpoint.
// Why the file is not a sound database; empty when it is. Without `full`
// only the header and the schema are read, not every page.
QString damageOf(const QString &path, bool full)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QString();
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    QString reason;
    // The first column of the statement's first row; false (and the reason
    // when the file is damaged) when it fails.
    auto firstText = [&](const char *sql, QString *text) {
        sqlite3_stmt *statement = nullptr;
        int code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) {
                *text = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                code = SQLITE_OK;
            }
        }
        const int primary = sqlite3_errcode(db) & 0xff;
        if (code != SQLITE_OK && (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT))
            reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        return code == SQLITE_OK;
    };
    QString result;
    if (full && firstText("PRAGMA quick_check(1)", &result) && result != QLatin1String("ok"))
        reason = QCoreApplication::translate("VeDatabase", "The file is damaged: %1")
                     .arg(result.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1String("; ")));
    else if (reason.isEmpty() &&
             firstText("SELECT count(*) FROM sqlite_master WHERE type='table'", &result) &&
             result.toInt() == 0)
        reason = QCoreApplication::translate("VeDatabase", "The file holds no tables.");
    sqlite3_close(db);
    return reason;
}

void warnSql(const char *label, const QSqlQuery &query)
{
    qWarning("%s: %s: %s", label, qPrintable(query.lastQuery()),
             qPrintable(query.lastError().text()));
}

} // namespace

VeDatabase::VeDatabase()
{
    m_question = [](const QString &title, const QString &text) {
        return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    m_warning = [](const QString &title, const QString &text) {
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
    };
    // Base-data tables without a writer of their own go through the generic one.
    m_rowsWriters.insert(QString(), [](const QString &table, const QVariantList &rows) {
        return VeSqlUtil::updateRows(table, rows) == 0;
    });
    connect(AppPref::instance(), &AppPref::serverDomainChanged, this, &VeDatabase::open);
    connect(AppPref::instance(), &AppPref::currentUserChanged, this, &VeDatabase::onUserChanged);
}

VeDatabase::~VeDatabase()
{
    close();
}

VeDatabase *VeDatabase::instance()
{
    if (!g_instance)
        g_instance = new VeDatabase;
    return g_instance;
}

void VeDatabase::release()
{
    delete g_instance;
    g_instance = nullptr;
    dropThreadConnection();
}

void VeDatabase::dropConnection()
{
    dropThreadConnection();
}

void VeDatabase::addFileListener(FileListener listener)
{
    QMutexLocker lock(&g_listenerMutex);
    g_listeners.push_back(std::move(listener));
}

QSqlDatabase VeDatabase::database()
{
    QString file;
    quint64 generation;
    {
        QMutexLocker lock(&g_fileMutex);
        file = g_file;
        generation = g_generation;
    }
    ThreadConnection *conn = threadConnections().localData();
    if (!conn) {
        conn = new ThreadConnection;
        threadConnections().setLocalData(conn);
    }
    if (conn->name.isEmpty() || conn->generation != generation) {
        conn->drop();
        conn->name = QStringLiteral("velmora_%1").arg(++g_connectionSerial);
        conn->generation = generation;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn->name);
        if (!file.isEmpty()) {
            db.setDatabaseName(file);
            db.setConnectOptions(
                QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1;QSQLITE_ENABLE_REGEXP").arg(kBusyTimeoutMs));
            if (db.open()) {
                // Readers on other threads must not block the writer and the
                // other way round: write-ahead log.
                QSqlQuery pragma(db);
                pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
            } else {
                qWarning("open database %s failed: %s", qPrintable(file),
                         qPrintable(db.lastError().text()));
            }
        }
    }
    return QSqlDatabase::database(conn->name, false);
}

void VeDatabase::setFile(const QString &path)
{
    {
        QMutexLocker lock(&g_fileMutex);
        g_file = path;
        ++g_generation;
    }
    // Local ids continue from the rows of the file now in use.
    VeSqlUtil::clearLastIds();
    {
        QMutexLocker lock(&m_mutex);
        m_fileName = path;
    }
    notifyFileListeners();
}

QString VeDatabase::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return m_fileName;
}

QString VeDatabase::userDatabaseName(const QString &userId)
{
    AppPref *pref = AppPref::instance();
    const QString appKey = pref->appKey();
    const QString server = pref->serverName();
    if (!AppPref::isValidUserId(userId) || !AppPref::isSafeName(server) ||
        (!appKey.isEmpty() && !AppPref::isSafeName(appKey))) {
        qWarning("refused database name for user %s on server %s", qPrintable(userId),
                 qPrintable(server));
        return QString();
    }
    return pref->dataDir() + QStringLiteral("/") + appKey + QStringLiteral("_") + userId +
           QStringLiteral("_") + server + QStringLiteral(".vdb");
}

QString VeDatabase::defaultDatabaseName() const
{
    return QStringLiteral("/ve_") + AppPref::instance()->serverName() + QStringLiteral(".vdb");
}

QString VeDatabase::templateFile()
{
    QStringList dirs = AppPref::instance()->databaseDir();
    dirs.removeDuplicates();
    if (AppPref::isSafeName(AppPref::instance()->serverName())) {
        const QString path = AppPref::filePath(dirs, defaultDatabaseName());
        if (!path.isEmpty())
            return path;
    }
    return AppPref::filePath(dirs, QStringLiteral("/velmora-dict.vdb"));
}

void VeDatabase::installDbFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    const QString source = templateFile();
    if (source.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Copy beside the target and rename: an interrupted copy never leaves a
    // half-written database under the user's name.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial)) {
        qWarning("copy %s to %s failed", qPrintable(source), qPrintable(partial));
        QFile::remove(partial);
        return;
    }
    // The template may be installed read-only; the user's copy is written to.
    QFile::setPermissions(partial, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(partial, path)) {
        qWarning("rename %s to %s failed", qPrintable(partial), qPrintable(path));
        QFile::remove(partial);
    }
}

void VeDatabase::installMd5Files()
{
    AppPref *pref = AppPref::instance();
    const QString appKey = pref->appKey();
    const QString userId = pref->userId();
    if (!AppPref::isValidUserId(userId))
        return;
    const QString targetDir = pref->md5DirForWrite();
    if (QFileInfo::exists(targetDir + QStringLiteral("/") + appKey +
                          QStringLiteral("_book_list.md5")))
        return;
    QDir().mkpath(targetDir);
    const QDir shipped(pref->initMd5DirForRead());
    const QStringList names = shipped.entryList({appKey + QStringLiteral("*.md5")}, QDir::Files,
                                                QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        const QString target = targetDir + QStringLiteral("/") + appKey + QStringLiteral("_") +
                               userId + name.mid(appKey.size());
        if (QFileInfo::exists(target))
            continue;
        QFile::copy(shipped.filePath(name), target);
    }
}

bool VeDatabase::openFile(const QString &path)
{
    QString reason;
    m_damaged = false;
    // Results kept beside the file are written at open: a file that takes
    // them is checked first.
    bool later = m_checkLater && !QFileInfo::exists(VeMemSave::recoveryFileName(path));
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        reason = damageOf(path, !later);
        if (!reason.isEmpty()) {
            qWarning("open database %s failed: %s", qPrintable(path), qPrintable(reason));
            m_damaged = true;
        }
    }
    if (!reason.isEmpty()) {
        // Left exactly as it is: the rows in it may be the only copy.
    } else if (!path.isEmpty() && QFileInfo(path).isFile()) {
        setFile(path);
        QSqlDatabase db = database();
        sqlite3 *handle = db.isOpen() ? VeSqlUtilPrivate::sqliteHandle(db) : nullptr;
        // A file that can only be read would take every study answer and
        // keep none of it.
        if (handle && sqlite3_db_readonly(handle, "main") == 1) {
            qWarning("open database %s failed: it can only be read", qPrintable(path));
            handle = nullptr;
        }
        // A file from an older build gets its kept counts once. Building
        // them writes: a file whose check was left for later is checked
        // whole first.
        if (handle && later && !VeKeptCounts::isCurrent(db)) {
            later = false;
            reason = damageOf(path, true);
            if (!reason.isEmpty()) {
                qWarning("open database %s failed: %s", qPrintable(path), qPrintable(reason));
                close();
                m_damaged = true;
                warnOpenFailed(path, reason);
                return false;
            }
        }
        if (handle && !VeKeptCounts::ensure(db)) {
            qWarning("open database %s failed: its counts cannot be built", qPrintable(path));
            handle = nullptr;
        }
        if (!handle) {
            const QString folder = QFileInfo(path).absolutePath();
            reason = QFileInfo(folder).isWritable()
                         ? tr("The file cannot be written.")
                         : tr("The folder %1 cannot be written.").arg(folder);
        }
        if (handle) {
            // Study results that an earlier run could not write are kept
            // beside the file: they go in first.
            VeMemSave::applyRecoveryFile(path);
            if (later) {
                m_checkPath = path;
                m_check = std::async(std::launch::async, [path] { return damageOf(path, true); });
            }
            return true;
        }
    }
    close();
    warnOpenFailed(path, reason);
    return false;
}

void VeDatabase::warnOpenFailed(const QString &path, const QString &reason)
{
    if (AppPref::instance()->isNormalSyncMode() && m_warning) {
        QString text = tr("open %1 failed.").arg(path);
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        m_warning(tr("Error"), text);
    }
}

bool VeDatabase::openCheckingLater()
{
    m_checkLater = true;
    const bool opened = open();
    m_checkLater = false;
    return opened;
}

bool VeDatabase::finishCheck()
{
    if (!m_check.valid())
        return true;
    const QString path = m_checkPath;
    const QString reason = m_check.get();
    if (reason.isEmpty())
        return true;
    qWarning("open database %s failed: %s", qPrintable(path), qPrintable(reason));
    close();
    m_damaged = true;
    warnOpenFailed(path, reason);
    return replaceDamaged(path);
}

bool VeDatabase::open()
{
    const QString userId = AppPref::instance()->userId();
    if (userId.isEmpty())
        return false;
    const QString name = userDatabaseName(userId);
    qWarning("databaseFile=%s", qPrintable(name));
    if (name.isEmpty()) {
        close();
        return false;
    }
    if (name == fileName() && database().isOpen())
        return true;
    close();
    qWarning("try to open database file:%s", qPrintable(name));
    installMd5Files();
    installDbFile(name);
    if (openFile(name))
        return true;
    return replaceDamaged(name);
}

bool VeDatabase::replaceDamaged(const QString &path)
{
    // A damaged file is replaced by a fresh one only when the user says so,
    // and is kept aside, never deleted.
    if (!m_damaged || !m_question ||
        !m_question(tr("Error"), tr("The database file is wrong, Are you sure to recreate it?")))
        return false;
    moveAside(path);
    installDbFile(path);
    return openFile(path);
}

void VeDatabase::close()
{
    // A check still reading the file ends before the file may go.
    if (m_check.valid())
        m_check.wait();
    m_check = std::future<QString>();
    {
        QMutexLocker lock(&g_fileMutex);
        g_file.clear();
        ++g_generation;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_fileName.clear();
    }
    dropThreadConnection();
    notifyFileListeners();
}

bool VeDatabase::checkValidDbForUser(const QString &userId)
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM last_sync WHERE uid<>?"));
    query.addBindValue(userId);
    if (!query.exec())
        return true;
    return !query.next();
}

QString VeDatabase::backupName(const QString &path) const
{
    const QString stamp = VeClock::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString candidate = path + QStringLiteral(".") + stamp + QStringLiteral(".bak");
    for (int i = 1; QFileInfo::exists(candidate); ++i)
        candidate = path + QStringLiteral(".") + stamp + QStringLiteral("-%1.bak").arg(i);
    return candidate;
}

void VeDatabase::onUserChanged()
{
    open();
    const QString userId = AppPref::instance()->userId();
    // Logged out: there is no one whose file could be checked.
    if (userId.isEmpty())
        return;
    if (checkValidDbForUser(userId)) {
        if (userId == AppPref::visitorId()) {
            QSqlQuery query(database());
            query.prepare(QStringLiteral("DELETE FROM mems WHERE uid=? AND sync=0"));
            query.addBindValue(userId);
            if (!query.exec())
                warnSql("removeLocalMems", query);
        }
        return;
    }
    if (!m_question ||
        !m_question(tr("Error"), tr("The database file is wrong, Are you sure to recreate it?")))
        return;
    const QString file = fileName();
    close();
    moveAside(file);
    open();
}

void VeDatabase::moveAside(const QString &file)
{
    if (file.isEmpty())
        return;
    // Kept under a dated name rather than deleted: the rows in it may be
    // the only copy of someone's unsynchronised study.
    const QString backup = backupName(file);
    if (!QFile::rename(file, backup))
        qWarning("rename %s to %s failed", qPrintable(file), qPrintable(backup));
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString side = file + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, backup + QLatin1String(suffix));
    }
}

bool VeDatabase::isValidField(const QString &table, const QString &column)
{
    QSqlRecord record;
    bool cached;
    {
        QMutexLocker lock(&m_mutex);
        cached = m_recordCache.contains(table);
        if (cached)
            record = m_recordCache.value(table);
    }
    if (!cached) {
        QSqlDatabase db = database();
        record = db.record(table);
        // Without an open file nothing is known yet; caching that would hide
        // every column for the rest of the run.
        if (db.isOpen()) {
            QMutexLocker lock(&m_mutex);
            m_recordCache.insert(table, record);
        }
    }
    return record.contains(column);
}

bool VeDatabase::hasTable(const QString &table)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

bool VeDatabase::transaction()
{
    // Take the write lock at the start: a deferred transaction that reads
    // first cannot wait for another thread's writer and fails at once when it
    // tries to write. The busy timeout covers the wait here.
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    QSqlQuery begin(db);
    if (begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    warnSql("transaction", begin);
    return false;
}

bool VeDatabase::commit()
{
    QSqlDatabase db = database();
    if (db.commit())
        return true;
    qWarning("commit failed: %s", qPrintable(db.lastError().text()));
    db.rollback();
    return false;
}

bool VeDatabase::rollback()
{
    return database().rollback();
}

void VeDatabase::clearUserData(const QString &userId)
{
    // Inside a caller's transaction the rows go with it: committing here
    // would commit the caller's unfinished work and defeat its rollback.
    QSqlDatabase db = database();
    const bool own = !VeSavepoint::inTransaction(db) && transaction();
    for (const char *table : kUserTables) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE uid=?").arg(QLatin1String(table)));
        query.addBindValue(userId);
        if (!query.exec())
            warnSql("clearUserData", query);
    }
    if (own)
        commit();
    AppPref::instance()->setCurrentBookId(QString());
}

void VeDatabase::setRowsWriter(const QString &table, RowsWriter writer)
{
    QMutexLocker lock(&m_mutex);
    m_rowsWriters.insert(table, std::move(writer));
}

bool VeDatabase::hasRowsWriter(const QString &table) const
{
    QMutexLocker lock(&m_mutex);
    return bool(m_rowsWriters.value(table));
}

void VeDatabase::addBaseDataListener(std::function<void()> listener)
{
    QMutexLocker lock(&m_mutex);
    m_baseDataListeners.append(std::move(listener));
}

bool VeDatabase::updateBaseData(const QVariant &data)
{
    const QVariantMap tables = data.toMap();
    // Without a file (or its write lock) nothing can be kept: that is no success.
    const bool own = !VeSavepoint::inTransaction(database());
    if (own && !transaction())
        return false;
    bool written = true;
    for (auto it = tables.constBegin(); it != tables.constEnd(); ++it) {
        const QString table = it.key().trimmed();
        // Only tables of the schema are written: a name from the server never
        // reaches the SQL text otherwise.
        if (!hasTable(table)) {
            qWarning("updateBaseData: skipped unknown table %s", qPrintable(table));
            continue;
        }
        // The server's base data never writes over a user's study data.
        if (isUserTable(table)) {
            qWarning("updateBaseData: skipped user table %s", qPrintable(table));
            continue;
        }
        const bool kbases = table == QLatin1String("kbases");
        // The kbase list registers its writer when it is first made; kbase
        // rows must not go through the generic one before that.
        if (kbases && !hasRowsWriter(table))
            VeKbases::instance();
        RowsWriter writer;
        {
            QMutexLocker lock(&m_mutex);
            writer = m_rowsWriters.value(kbases ? table : QString());
            if (!writer)
                writer = m_rowsWriters.value(QString());
        }
        if (!writer) {
            qWarning("updateBaseData: no row writer for %s", qPrintable(table));
            continue;
        }
        if (!writer(table, it.value().toList())) {
            qWarning("updateBaseData: rows of %s could not be written", qPrintable(table));
            written = false;
            break;
        }
    }
    // A commit that fails has been rolled back: nothing of the data stayed.
    bool ok = written;
    if (own)
        ok = written ? commit() : (rollback(), false);
    QList<std::function<void()>> listeners;
    {
        QMutexLocker lock(&m_mutex);
        listeners = m_baseDataListeners;
    }
    for (const auto &listener : listeners)
        listener();
    return ok;
}

void VeDatabase::setQuestionHandler(Question handler)
{
    m_question = std::move(handler);
}

void VeDatabase::setWarningHandler(Warning handler)
{
    m_warning = std::move(handler);
}

void VeDatabase::setArguments(const QStringList &arguments)
{
    m_arguments = arguments;
    m_argumentsSet = true;
}

bool VeDatabase::getInitDataConfig(int &clientId, QString &appKey, QString &outputDir)
{
    const QStringList args = m_argumentsSet ? m_arguments : QCoreApplication::arguments();
    if (args.size() <= 1)
        return false;
    AppPref *pref = AppPref::instance();
    clientId = args.at(1).toInt();
    pref->setClientId(clientId);
    if (args.size() >= 3) {
        if (!AppPref::isSafeName(args.at(2))) {
            qWarning("refused app key %s", qPrintable(args.at(2)));
            return false;
        }
        appKey = args.at(2);
        pref->setAppKey(appKey);
    }
    if (args.size() >= 5) {
        outputDir = QDir(args.at(4) + QStringLiteral("/") + pref->appKey()).absolutePath();
        QDir().mkpath(outputDir);
    }
    return true;
}

// Whether a piece of a schema holds more than comments.
static bool hasCode(const QString &statement)
{
    for (const QString &line : statement.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

QStringList VeDatabase::schemaStatements(const QString &schema)
{
    // Cut at ";", joining the pieces until they make a whole statement: a
    // trigger's body holds statements of its own.
    QStringList statements;
    QString statement;
    for (const QString &piece : schema.split(QLatin1Char(';'))) {
        statement += piece;
        // A ";" inside a comment or a trigger's body does not end it.
        if (!sqlite3_complete((statement + QLatin1Char(';')).toUtf8().constData())) {
            statement += QLatin1Char(';');
            continue;
        }
        if (hasCode(statement))
            statements << statement;
        statement.clear();
    }
    if (hasCode(statement))
        statements << statement;
    return statements;
}

bool VeDatabase::runSchema(QSqlDatabase db, const QString &schema, QString *error)
{
    for (const QString &statement : schemaStatements(schema)) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            if (error)
                *error = query.lastError().text() + QStringLiteral(": ") + statement.trimmed();
            return false;
        }
    }
    return true;
}

bool VeDatabase::createDatabase()
{
    int clientId = 0;
    QString appKey;
    QString outputDir;
    getInitDataConfig(clientId, appKey, outputDir);
    AppPref *pref = AppPref::instance();
    const QString dir = outputDir.isEmpty() ? pref->dataDir() : outputDir;
    const QString path = dir + defaultDatabaseName();

    QString schemaPath = pref->dataDir() + QStringLiteral("/createdb.sql");
    if (!QFileInfo(schemaPath).isFile())
        schemaPath = pref->programDir() + QStringLiteral("/createdb.sql");
    QFile schemaFile(schemaPath);
    if (!schemaFile.open(QIODevice::ReadOnly)) {
        qWarning("createDatabase: cannot read schema file %s", qPrintable(schemaPath));
        return false;
    }
    const QString schema = QString::fromLatin1(schemaFile.readAll());

    close();
    QFile::remove(path);
    QDir().mkpath(dir);
    setFile(path);
    QSqlDatabase db = database();
    if (!db.isOpen())
        return false;
    QString error;
    if (!runSchema(db, schema, &error)) {
        qWarning("createDatabase: %s", qPrintable(error));
        return false;
    }
    return true;
}
