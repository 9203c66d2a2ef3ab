#include "vememsave.h"

#include "vedatabase.h"
#include "velog.h"
#include "vemem.h"
#include "vequerycache.h"

#include <QDebug>
#include <QSqlQuery>

#include <algorithm>

VeMemSave::VeMemSave() = default;

VeMemSave::~VeMemSave()
{
    // A page in flight is never cut off.
    wait();
}

VeMemSave *VeMemSave::instance()
{
    static VeMemSave save;
    return &save;
}

void VeMemSave::start(const std::vector<VeKrecord> &krecords,
                      const std::vector<MEMORIZE_ITEM> &items)
{
    // run() reads the members: never change them under it.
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
    {
        QMutexLocker lock(&m_resultMutex);
        m_learnedBooks.clear();
        m_failed = false;
    }
    QThread::start(QThread::InheritPriority);
}

QStringList VeMemSave::learnedBooks() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_learnedBooks;
}

bool VeMemSave::lastSaveFailed() const
{
    QMutexLocker lock(&m_resultMutex);
    return m_failed;
}

bool VeMemSave::savePage(QStringList &books, bool statisticsPerResult)
{
    books.clear();
    // Statements are prepared once for the page, and released before the
    // thread's connection closes.
    VeQueryCache statements;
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

void VeMemSave::run()
{
    if (m_krecords.empty())
        return;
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
    QMutexLocker lock(&m_resultMutex);
    m_learnedBooks = saved ? books : QStringList();
    m_failed = !saved;
}
