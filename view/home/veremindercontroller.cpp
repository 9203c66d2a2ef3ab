#include "veremindercontroller.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"
#include "vemem.h"
#include "vememstat.h"
#include "verankcountinfo.h"
#include "task_item.h"

#include <QMutexLocker>
#include <QSqlDatabase>
#include <QTimer>

#include <utility>

namespace {

// The worker's results are emitted on the controller's own (GUI) thread, so
// that every receiver is called directly. Emitted on the worker, each result
// was queued through the receiver's connection, and a receiver deleted on
// the GUI thread meanwhile could leave the connection's slot object behind.
template <typename Emit> void deliver(VeReminderController *controller, Emit emitSignal)
{
    QMetaObject::invokeMethod(controller, std::move(emitSignal), Qt::QueuedConnection);
}

} // namespace

VeReminderController *VeReminderController::instance()
{
    static VeReminderController controller;
    return &controller;
}

VeReminderController::VeReminderController()
{
    // The worker must not keep the old file open once the user changes: it
    // may be removed or renamed right after.
    VeDatabase::addFileListener([this] { dropConnection(); });
}

VeReminderController::~VeReminderController()
{
    shutdown();
}

void VeReminderController::startController()
{
    if (m_timer)
        return;
    m_timer = new QTimer(this);
    m_timer->setInterval(300000);
    connect(m_timer, &QTimer::timeout, this, &VeReminderController::timeout);
    m_timer->start();
    {
        QMutexLocker lock(&m_mutex);
        m_stop = false;
    }
    start(QThread::InheritPriority);
}

void VeReminderController::wakeOne(int bits)
{
    QMutexLocker lock(&m_mutex);
    if (m_flags == 0)
        m_flags = bits;
    else
        m_pending |= bits;
    m_wake.wakeOne();
}

void VeReminderController::setBookId(const QString &bookId)
{
    QMutexLocker lock(&m_mutex);
    if (!m_bookIds.contains(bookId))
        m_bookIds.append(bookId);
}

bool VeReminderController::isIdle()
{
    QMutexLocker lock(&m_mutex);
    return m_flags == 0;
}

void VeReminderController::timeout()
{
    wakeOne(TaskInfo);
}

void VeReminderController::setPassHook(PassHook hook)
{
    QMutexLocker lock(&m_mutex);
    m_hook = std::move(hook);
}

void VeReminderController::shutdown()
{
    if (m_timer && m_timer->thread() == QThread::currentThread())
        m_timer->stop();
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    if (isRunning() && QThread::currentThread() != this)
        wait();
}

void VeReminderController::dropConnection()
{
    QMutexLocker lock(&m_mutex);
    if (!isRunning() || QThread::currentThread() == this)
        return;
    m_drop = true;
    m_wake.wakeAll();
    while (m_drop && isRunning())
        m_dropped.wait(&m_mutex, 100);
}

void VeReminderController::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (m_flags == 0 && !m_stop && !m_drop)
            m_wake.wait(&m_mutex);
        if (m_drop) {
            // Between passes only: a pass never loses its connection midway.
            lock.unlock();
            VeDatabase::dropConnection();
            lock.relock();
            m_drop = false;
            m_dropped.wakeAll();
        }
        if (m_stop)
            break;
        if (m_flags == 0)
            continue;
        const int bits = m_flags;
        const PassHook hook = m_hook;
        lock.unlock();

        if (hook)
            hook(bits);
        // One user for the whole pass, even when it changes meanwhile; one
        // read transaction, so that a page saved meanwhile is in all of the
        // pass's counts or in none.
        const QString userId = AppPref::instance()->userId();
        QSqlDatabase db = VeDatabase::database();
        const bool reading = db.isOpen() && db.transaction();
        if (bits & TaskInfo)
            updateTaskInfo();
        if (bits & LearnInfo)
            updateLearnInfo(userId);
        if (bits & BookRanks) {
            QList<QString> books;
            {
                QMutexLocker queue(&m_mutex);
                books.swap(m_bookIds);
            }
            for (const QString &id : books)
                updateBookRankCounts(id, userId);
        }
        if (bits & KbaseRanks)
            updateKbaseRankCounts(userId);
        if (reading)
            db.commit();

        lock.relock();
        m_flags = m_pending;
        m_pending = 0;
    }
    lock.unlock();
    VeDatabase::dropConnection();
    lock.relock();
    m_drop = false;
    m_dropped.wakeAll();
}

void VeReminderController::updateTaskInfo()
{
    const QVariant tasks = QVariant::fromValue(VeMem::instance()->tasks());
    deliver(this, [this, tasks] { emit taskInfoChanged(tasks); });
}

void VeReminderController::updateLearnInfo(const QString &userId)
{
    VeMemStat *stat = VeMemStat::instance();
    const int today = stat->todayStudyTime(userId);
    const int total = stat->totalStudyTime(userId);
    const int learned = VeMem::instance()->learnedCount(userId);
    const int finished = stat->finishedCount(userId);
    deliver(this, [=] { emit learnInfoChanged(today, total, learned, finished); });
}

void VeReminderController::updateBookRankCounts(const QString &bookId, const QString &userId)
{
    const VeBook book = VeBooks::instance()->bookById(bookId);
    if (book._id.isEmpty())
        return;
    const QVariant counts =
        QVariant::fromValue(VeMem::instance()->bookRankCount(userId, bookId, book.kbid));
    deliver(this, [this, bookId, counts] { emit bookRankCounts(bookId, counts); });
}

void VeReminderController::updateKbaseRankCounts(const QString &userId)
{
    const QString kbaseId = AppPref::instance()->currentKbaseId();
    if (kbaseId.isEmpty())
        return;
    const QVariant counts = QVariant::fromValue(VeMem::instance()->kbaseRankCount(userId, kbaseId));
    deliver(this, [this, kbaseId, counts] { emit kbaseRankCounts(kbaseId, counts); });
}
