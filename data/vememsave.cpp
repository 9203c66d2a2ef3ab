#include "vememsave.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vejson.h"
#include "vekeptcounts.h"
#include "velog.h"
#include "vemem.h"
#include "vequerycache.h"
#include "vesavepoint.h"
#include "vesqlutil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <memory>

VeMemSave::VeMemSave()
{
    // The writing thread must not hold the old file open once the file
    // changes: it may be renamed or replaced right after.
    VeDatabase::addFileListener([this] { dropConnection(); });
}

VeMemSave::~VeMemSave()
{
    // A page in flight is never cut off.
    stop();
}

VeMemSave *VeMemSave::instance()
{
    static VeMemSave save;
    return &save;
}

void VeMemSave::onApplicationEnds()
{
    // The connection is closed while the application's database registry
    // still exists; pages still kept are written down first.
    instance()->shutdown();
}

void VeMemSave::start(const std::vector<VeKrecord> &krecords,
                      const std::vector<MEMORIZE_ITEM> &items)
{
    // The writing thread reads the pages: never change them under it.
    wait();
    Page page;
    page.file = VeDatabase::instance()->fileName();
    page.uid = AppPref::instance()->userId();
    const size_t count = std::min(krecords.size(), items.size());
    for (size_t i = 0; i < count; ++i) {
        // Shown but never answered: nothing to save.
        if (items[i].learnTime == 0)
            continue;
        page.krecords.push_back(krecords[i]);
        page.items.push_back(items[i]);
    }
    QMutexLocker lock(&m_mutex);
    m_learnedBooks.clear();
    m_failed = false;
    if (page.krecords.empty())
        return;
    m_pages.push_back(std::move(page));
    if (!m_thread) {
        m_thread = QThread::create([this] { work(); });
        m_thread->start(QThread::InheritPriority);
        qAddPostRoutine(&VeMemSave::onApplicationEnds);
    }
    m_busy = true;
    m_changed.wakeAll();
}

bool VeMemSave::wait(unsigned long time)
{
    QMutexLocker lock(&m_mutex);
    // The writing thread itself never waits for its own page.
    if (QThread::currentThread() == m_thread)
        return !m_busy;
    const QDeadlineTimer deadline(time == ULONG_MAX ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                    : QDeadlineTimer(qint64(time)));
    while (m_busy) {
        if (!m_idle.wait(&m_mutex, deadline))
            return !m_busy;
    }
    return true;
}

bool VeMemSave::isRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

QStringList VeMemSave::learnedBooks() const
{
    QMutexLocker lock(&m_mutex);
    return m_learnedBooks;
}

bool VeMemSave::lastSaveFailed() const
{
    QMutexLocker lock(&m_mutex);
    return m_failed;
}

int VeMemSave::pendingPages() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_pages.size());
}

void VeMemSave::shutdown()
{
    wait();
    {
        // One more try for the pages kept, while the database is still open.
        QMutexLocker lock(&m_mutex);
        if (m_thread && !m_pages.empty() && QThread::currentThread() != m_thread) {
            m_busy = true;
            m_changed.wakeAll();
        }
    }
    wait();
    stop();
    writeRecoveryFiles(QString());
}

void VeMemSave::stop()
{
    QThread *thread;
    {
        QMutexLocker lock(&m_mutex);
        thread = m_thread;
        if (!thread || QThread::currentThread() == thread)
            return;
        m_quit = true;
        m_changed.wakeAll();
    }
    thread->wait();
    delete thread;
    QMutexLocker lock(&m_mutex);
    m_thread = nullptr;
    m_quit = false;
}

void VeMemSave::dropConnection()
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_thread)
            return;
        if (QThread::currentThread() == m_thread) {
            lock.unlock();
            VeDatabase::dropConnection();
            return;
        }
        m_drop = true;
        m_changed.wakeAll();
        while (m_drop || m_busy)
            m_idle.wait(&m_mutex);
    }
    // Pages kept for the file just left are not written into another one.
    writeRecoveryFiles(VeDatabase::instance()->fileName());
}

void VeMemSave::work()
{
    // Statements stay prepared from page to page on the thread's connection,
    // and are released before it closes.
    std::unique_ptr<VeQueryCache> statements;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (!m_busy && !m_drop && !m_quit)
            m_changed.wait(&m_mutex);
        if (m_busy) {
            lock.unlock();
            if (!statements)
                statements.reset(new VeQueryCache);
            emit started();
            savePendingPages();
            lock.relock();
            m_busy = false;
            m_idle.wakeAll();
            lock.unlock();
            emit finished();
            lock.relock();
            continue;
        }
        lock.unlock();
        statements.reset();
        VeDatabase::dropConnection();
        lock.relock();
        m_drop = false;
        m_idle.wakeAll();
        if (m_quit)
            break;
    }
}

namespace {

enum class PageOutcome { Written, StatisticsFailed, DatabaseFailed };

// Whether the database itself failed since the last question (not only the
// values of one result): a failure was reported, or the transaction is gone.
bool databaseFailed(const QSqlDatabase &db)
{
    const bool reported = VeSqlUtil::takeDatabaseFailure();
    return reported || !VeSavepoint::inTransaction(db);
}

} // namespace

// Writes a page's results inside the open transaction.
static PageOutcome writeResults(const std::vector<VeKrecord> &krecords,
                                const std::vector<MEMORIZE_ITEM> &items, const QString &uid,
                                QStringList &books, bool recovery, bool statisticsPerResult)
{
    const QSqlDatabase db = VeDatabase::database();
    // Read inside the transaction, whose snapshot holds them still.
    VeMem::PageScope scope(!statisticsPerResult, uid, recovery);
    // The kept counts take the page's rows at once, after its results.
    const int held = VeKeptCounts::hold(db);
    if (held < 0)
        return PageOutcome::DatabaseFailed;
    for (size_t i = 0; i < krecords.size() && i < items.size(); ++i) {
        const VeKrecord &krecord = krecords[i];
        // A result that fails for its own data leaves nothing behind and
        // does not stop the page; a failure of the database does.
        const int result = VeMem::instance()->save(krecord, items[i]);
        if (result < 0 && databaseFailed(db))
            return PageOutcome::DatabaseFailed;
        if (result == VeMem::SaveInserted && !krecord.bkid.isEmpty() &&
            !books.contains(krecord.bkid))
            books << krecord.bkid;
    }
    if (held > 0 && !VeKeptCounts::applyHeld(db))
        return PageOutcome::DatabaseFailed;
    if (scope.flushStatistics() < 0)
        return databaseFailed(db) ? PageOutcome::DatabaseFailed : PageOutcome::StatisticsFailed;
    VeMem::instance()->bookLearned(books);
    return databaseFailed(db) ? PageOutcome::DatabaseFailed : PageOutcome::Written;
}

bool VeMemSave::savePage(const Page &page, QStringList &books, bool recovery,
                         bool statisticsPerResult)
{
    books.clear();
    VeDatabase *database = VeDatabase::instance();
    {
        // Each result is kept or dropped under a savepoint; its undo pages
        // stay in memory instead of a temporary file.
        QSqlQuery pragma(VeDatabase::database());
        pragma.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    }
    VeSqlUtil::takeDatabaseFailure();
    // The page takes the write lock before its first read, so a writer on
    // another thread's connection is waited for rather than failing the page.
    if (!database->transaction())
        return false;
    switch (
        writeResults(page.krecords, page.items, page.uid, books, recovery, statisticsPerResult)) {
    case PageOutcome::Written:
        break;
    case PageOutcome::StatisticsFailed:
        // The summed statistics could not be written: write the page again
        // result by result, so that only the results whose statistics fail
        // are dropped.
        qWarning("VeMemSave: the page's statistics failed, writing result by result");
        database->rollback();
        return statisticsPerResult ? false : savePage(page, books, recovery, true);
    case PageOutcome::DatabaseFailed:
        qWarning("VeMemSave: the database failed; the page of %d results is rolled back",
                 int(page.krecords.size()));
        database->rollback();
        books.clear();
        return false;
    }
    // A commit that fails is rolled back by the database object.
    if (database->commit())
        return true;
    books.clear();
    return false;
}

void VeMemSave::savePendingPages()
{
    const QString current = VeDatabase::instance()->fileName();
    QStringList learned;
    bool failed = false;
    for (size_t index = 0;;) {
        Page page;
        {
            QMutexLocker lock(&m_mutex);
            // Pages of another file wait for its recovery file.
            while (index < m_pages.size() && m_pages[index].file != current)
                ++index;
            if (index >= m_pages.size())
                break;
            page = m_pages[index];
        }
        QStringList books;
        bool saved = savePage(page, books);
        if (!saved) {
            // Typically the file was busy beyond the timeout: one more try.
            qWarning("VeMemSave: the page was not committed, trying once more");
            saved = savePage(page, books);
        }
        if (!saved) {
            veErrorLog(QStringLiteral("Saving %1 study results failed; they are kept.")
                           .arg(page.krecords.size()));
            qWarning("VeMemSave: the page of %d results was not saved; it is kept",
                     int(page.krecords.size()));
            // The pages after it wait too: results are applied in order.
            failed = true;
            break;
        }
        for (const QString &bkid : qAsConst(books)) {
            if (!learned.contains(bkid))
                learned << bkid;
        }
        QMutexLocker lock(&m_mutex);
        m_pages.erase(m_pages.begin() + std::ptrdiff_t(index));
    }
    QMutexLocker lock(&m_mutex);
    m_learnedBooks = learned;
    m_failed = failed || !m_pages.empty();
}

QString VeMemSave::recoveryFileName(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".recovery");
}

namespace {

QJsonObject resultToJson(const VeKrecord &k, const MEMORIZE_ITEM &item)
{
    return QJsonObject{
        {QStringLiteral("id"), k.id},
        {QStringLiteral("_id"), k._id},
        {QStringLiteral("ref_id"), k.ref_id},
        {QStringLiteral("kbid"), k.kbid},
        {QStringLiteral("bkid"), k.bkid},
        {QStringLiteral("mem_krid"), k.mem.krid},
        {QStringLiteral("reshowTime"), item.reshowTime},
        {QStringLiteral("failCount"), item.failCount},
        {QStringLiteral("repassCount"), item.repassCount},
        {QStringLiteral("seconds"), item.seconds},
        {QStringLiteral("prevLevel"), item.prevLevel},
        {QStringLiteral("newLevel"), item.newLevel},
        {QStringLiteral("itemKbid"), item.kbid},
        {QStringLiteral("learnTime"), qint64(item.learnTime)},
    };
}

void resultFromJson(const QJsonObject &o, VeKrecord &k, MEMORIZE_ITEM &item)
{
    k.id = o.value(QStringLiteral("id")).toInt();
    k._id = o.value(QStringLiteral("_id")).toString();
    k.ref_id = o.value(QStringLiteral("ref_id")).toString();
    k.kbid = o.value(QStringLiteral("kbid")).toString();
    k.bkid = o.value(QStringLiteral("bkid")).toString();
    k.mem.krid = o.value(QStringLiteral("mem_krid")).toString();
    item.reshowTime = o.value(QStringLiteral("reshowTime")).toInt();
    item.failCount = o.value(QStringLiteral("failCount")).toInt();
    item.repassCount = o.value(QStringLiteral("repassCount")).toInt();
    item.seconds = o.value(QStringLiteral("seconds")).toInt();
    item.prevLevel = o.value(QStringLiteral("prevLevel")).toInt();
    item.newLevel = o.value(QStringLiteral("newLevel")).toInt();
    item.kbid = o.value(QStringLiteral("itemKbid")).toString();
    item.learnTime = quint32(o.value(QStringLiteral("learnTime")).toDouble());
}

// The pages of a recovery file; false when it cannot be read.
bool readRecoveryPages(const QString &name, QJsonArray &pages)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = VeJson::parse(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    pages = document.object().value(QStringLiteral("pages")).toArray();
    return true;
}

} // namespace

bool VeMemSave::appendToRecoveryFile(const QString &databaseFile, const std::vector<Page> &pages)
{
    const QString name = recoveryFileName(databaseFile);
    QJsonArray list;
    if (QFileInfo::exists(name) && !readRecoveryPages(name, list)) {
        // Never written over: what it holds may be the only copy.
        qWarning("VeMemSave: cannot read %s", qPrintable(name));
        return false;
    }
    for (const Page &page : pages) {
        QJsonArray results;
        for (size_t i = 0; i < page.krecords.size() && i < page.items.size(); ++i)
            results.append(resultToJson(page.krecords[i], page.items[i]));
        list.append(
            QJsonObject{{QStringLiteral("uid"), page.uid}, {QStringLiteral("results"), results}});
    }
    // Written beside the database under a temporary name and renamed over
    // the old one: a crash leaves the old file or the new one, whole. The
    // study of one user is readable by that user only.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("VeMemSave: cannot write %s: %s", qPrintable(name),
                 qPrintable(file.errorString()));
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(
        QJsonDocument(QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("pages"), list}})
            .toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        qWarning("VeMemSave: cannot write %s: %s", qPrintable(name),
                 qPrintable(file.errorString()));
        return false;
    }
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void VeMemSave::writeRecoveryFiles(const QString &current)
{
    QMutexLocker lock(&m_mutex);
    std::map<QString, std::vector<Page>> byFile;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        // At shutdown (current empty) every page goes; else those of other files.
        if (!current.isEmpty() && it->file == current) {
            ++it;
            continue;
        }
        if (it->file.isEmpty()) {
            // Handed over while no database was open: there is no file it
            // belongs to.
            veErrorLog(QStringLiteral("%1 study results were lost: no database was open.")
                           .arg(it->krecords.size()));
        } else {
            byFile[it->file].push_back(*it);
        }
        it = m_pages.erase(it);
    }
    for (const auto &entry : byFile) {
        int results = 0;
        for (const Page &page : entry.second)
            results += int(page.krecords.size());
        if (appendToRecoveryFile(entry.first, entry.second)) {
            veErrorLog(QStringLiteral("%1 study results that could not be saved were kept in %2; "
                                      "they are saved when the database is opened again.")
                           .arg(results)
                           .arg(recoveryFileName(entry.first)));
        } else {
            veErrorLog(
                QStringLiteral("%1 study results could not be saved nor kept.").arg(results));
        }
    }
}

int VeMemSave::applyRecoveryFile(const QString &databaseFile)
{
    const QString name = recoveryFileName(databaseFile);
    if (databaseFile.isEmpty() || !QFileInfo::exists(name))
        return 0;
    QJsonArray pages;
    if (!readRecoveryPages(name, pages)) {
        veErrorLog(QStringLiteral("The kept study results in %1 cannot be read.").arg(name));
        return -1;
    }
    VeDatabase *database = VeDatabase::instance();
    VeSqlUtil::takeDatabaseFailure();
    if (!database->transaction())
        return -1;
    int applied = 0;
    for (const QJsonValue &value : qAsConst(pages)) {
        const QJsonObject object = value.toObject();
        std::vector<VeKrecord> krecords;
        std::vector<MEMORIZE_ITEM> items;
        for (const QJsonValue &result : object.value(QStringLiteral("results")).toArray()) {
            VeKrecord k;
            MEMORIZE_ITEM item;
            resultFromJson(result.toObject(), k, item);
            if (item.learnTime == 0)
                continue;
            krecords.push_back(k);
            items.push_back(item);
        }
        QStringList books;
        // Each result with its own statistics: the pages share one transaction.
        if (writeResults(krecords, items, object.value(QStringLiteral("uid")).toString(), books,
                         true, true) != PageOutcome::Written) {
            database->rollback();
            veErrorLog(
                QStringLiteral("The kept study results in %1 could not be saved yet.").arg(name));
            return -1;
        }
        applied += int(krecords.size());
    }
    if (!database->commit())
        return -1;
    if (!QFile::remove(name)) {
        // Applying it again changes nothing: a result no newer than its row
        // is left out.
        qWarning("VeMemSave: cannot remove %s", qPrintable(name));
    }
    return applied;
}
