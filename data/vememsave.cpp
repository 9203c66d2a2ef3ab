#include "vememsave.h"

#include "vedatabase.h"
#include "velog.h"
#include "vemem.h"
#include "vequerycache.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QSqlQuery>

#include <algorithm>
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
    // still exists.
    instance()->stop();
}

void VeMemSave::start(const std::vector<VeKrecord> &krecords,
                      const std::vector<MEMORIZE_ITEM> &items)
{
    // The writing thread reads the members: never change them under it.
    wait();
    m_krecords.clear();
    m_items.clear();
    const size_t count = std::min(krecords.size(), items.size());
    for (size_t i = 0; i < count; ++i) {
        // Shown but never answered: nothing to save.
        if (items[i].learnTime == 0)
            continue;
        m_krecords.push_back(krecords[i]);
        m_items.push_back(items[i]);
    }
    QMutexLocker lock(&m_mutex);
    m_learnedBooks.clear();
    m_failed = false;
    if (m_krecords.empty())
        return;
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

void VeMemSave::shutdown()
{
    wait();
    stop();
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
            savePendingPage();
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

bool VeMemSave::savePage(QStringList &books, bool statisticsPerResult)
{
    books.clear();
    VeDatabase *database = VeDatabase::instance();
    {
        // Each result is kept or dropped under a savepoint; its undo pages
        // stay in memory instead of a temporary file.
        QSqlQuery pragma(VeDatabase::database());
        pragma.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    }
    // The page takes the write lock before its first read, so a writer on
    // another thread's connection is waited for rather than failing the page.
    if (!database->transaction())
        return false;
    {
        // Read inside the transaction, whose snapshot holds them still.
        VeMem::PageScope page(!statisticsPerResult);
        for (size_t i = 0; i < m_krecords.size(); ++i) {
            const VeKrecord &krecord = m_krecords[i];
            // A failed item leaves nothing behind and does not stop the page.
            if (VeMem::instance()->save(krecord, m_items[i]) == VeMem::SaveInserted &&
                !krecord.bkid.isEmpty() && !books.contains(krecord.bkid))
                books << krecord.bkid;
        }
        if (page.flushStatistics() < 0) {
            // The summed statistics could not be written: write the page again
            // result by result, so that only the results whose statistics
            // fail are dropped.
            qWarning("VeMemSave: the page's statistics failed, writing result by result");
            database->rollback();
            return statisticsPerResult ? false : savePage(books, true);
        }
    }
    VeMem::instance()->bookLearned(books);
    // A commit that fails is rolled back by the database object.
    return database->commit();
}

void VeMemSave::savePendingPage()
{
    QStringList books;
    bool saved = savePage(books);
    if (!saved) {
        // Typically the file was busy beyond the timeout: one more try.
        qWarning("VeMemSave: the page was not committed, trying once more");
        saved = savePage(books);
    }
    if (!saved) {
        veErrorLog(QStringLiteral("Saving %1 study results failed.").arg(m_krecords.size()));
        qWarning("VeMemSave: the page of %d results was not saved", int(m_krecords.size()));
    }
    QMutexLocker lock(&m_mutex);
    m_learnedBooks = saved ? books : QStringList();
    m_failed = !saved;
}
