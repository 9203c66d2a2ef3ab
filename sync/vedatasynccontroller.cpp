/*
 * Queues sync jobs by type and drives the job at the head one step at a time on a thread of its
 * own. addSync puts a type in m_queue and names the head in m_current; a wake makes run call that
 * job's doSync once, and the job's signals return to slots here that wake the next step, retry, or
 * advance to the next type. The two threads share the queue, the job table and the flags under
 * m_mutex. That mutex is not recursive, so it is released around doSync and before a signal is
 * emitted.
 */
#include "vedatasynccontroller.h"

#include "apppref.h"
#include "veappssync.h"
#include "vebasedatasync.h"
#include "vebooksync.h"
#include "vedatabase.h"
#include "vekrecordsync.h"
#include "velog.h"
#include "vememsync.h"
#include "vesessioncontroller.h"
#include "veuserinfosync.h"

#include <QMessageBox>
#include <QMetaMethod>

namespace {

bool isNormalMode()
{
    return AppPref::instance()->isNormalSyncMode();
}

bool hasSignal(QObject *object, const char *signature)
{
    // indexOfSignal compares exact text, so the signature is normalized first:
    // "krecordDonwloadProgress(QString, int)" is looked up without the space after the comma. The
    // result is -1 when neither the class nor its bases have the signal.
    return object->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature)) >= 0;
}

} // namespace

VeDataSyncController *VeDataSyncController::instance()
{
    // The object belongs to the thread that makes this first call, and slots queued to it run
    // there, so the first call has to come from the GUI thread.
    static VeDataSyncController controller;
    return &controller;
}

VeDataSyncController::VeDataSyncController()
{
    m_warning = [](const QString &title, const QString &text) {
        QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
    };
    VeSessionController *session = VeSessionController::instance();
    connect(session, &VeSessionController::loginFailed, this, &VeDataSyncController::onLoginFailed);
    connect(session, &VeSessionController::loginSucceed, this,
            &VeDataSyncController::onLoginSucceed);
    // Emitted on the sync thread; the new login runs on the GUI thread.
    connect(this, &VeDataSyncController::sessionExpired, this, &VeDataSyncController::onReLogin,
            Qt::QueuedConnection);
    // The thread holds no connection between steps; a step that runs while
    // the file changes is waited for, so it never writes to a renamed file.
    VeDatabase::addFileListener([this] { waitForIdleStep(); });
}

VeDataSyncController::~VeDataSyncController()
{
    deleteJobs();
}

void VeDataSyncController::deleteJobs()
{
    // The thread must have ended before a job is deleted, since a step could still be using it.
    // The table is then emptied under the mutex, and a second call finds nothing to delete.
    stopSync();
    QMap<int, VeDataSyncBase *> jobs;
    {
        QMutexLocker lock(&m_mutex);
        jobs.swap(m_jobs);
    }
    qDeleteAll(jobs);
}

VeDataSyncBase *VeDataSyncController::makeJob(int type)
{
    if (m_factory) {
        if (VeDataSyncBase *job = m_factory(type))
            return job;
    }
    // The two user-info types share a class but get separate objects, because the table is keyed
    // by type. SYNC_KRECORD_DOWNLOAD has no case, so without a factory job it yields null and
    // addSync refuses it.
    switch (type) {
    case VeDataSyncBase::SYNC_BASE_DATA:
        return new VeBaseDataSync(type);
    case VeDataSyncBase::SYNC_MEMS:
        return new VeMemSync(type);
    case VeDataSyncBase::SYNC_USER_INFO:
    case VeDataSyncBase::SYNC_USER_EXTEND_INFO:
        return new VeUserInfoSync(type);
    case VeDataSyncBase::SYNC_BOOKS:
        return new VeBookSync(type);
    case VeDataSyncBase::SYNC_APPS:
        return new VeAppsSync(type);
    case VeDataSyncBase::SYNC_KRECORDS:
        return new VeKrecordSync(type);
    default:
        return nullptr;
    }
}

void VeDataSyncController::connectJob(VeDataSyncBase *job)
{
    // These signals are not declared in VeDataSyncBase, so they are connected by their text. A job
    // from the factory may lack them, hence the check before each connect.
    if (job->type() == VeDataSyncBase::SYNC_KRECORDS) {
        // The krecord job's own signals, relayed unchanged.
        const struct
        {
            const char *signal;
            const char *relay;
            const char *slot;
        } relays[] = {
            {SIGNAL(krecordDownloadSyncStarted(QString)),
             SIGNAL(krecordDownloadSyncStarted(QString)),
             SLOT(slotKRecordDownloadSyncStarted(QString))},
            {SIGNAL(krecordDownloadSyncFinished(QString)),
             SIGNAL(krecordDownloadSyncFinished(QString)),
             SLOT(slotKRecordDownloadSyncFinished(QString))},
            {SIGNAL(krecordDownloadSyncCanceled(QString)),
             SIGNAL(krecordDownloadSyncCanceled(QString)),
             SLOT(slotKRecordDownloadSyncCanceled(QString))},
            {SIGNAL(krecordDonwloadProgress(QString, int)),
             SIGNAL(krecordDonwloadProgress(QString, int)), nullptr},
        };
        for (const auto &r : relays) {
            // The signature without the code prefix of SIGNAL().
            if (!hasSignal(job, r.signal + 1))
                continue;
            connect(job, r.signal, this, r.relay);
            if (r.slot)
                connect(job, r.signal, this, r.slot);
        }
    }
    // The controller lives on the GUI thread, so a signal that a job emits from its step on the
    // sync thread is queued, and the slot runs later on the GUI thread.
    connect(job, &VeDataSyncBase::syncStarted, this, &VeDataSyncController::onSyncStarted);
    connect(job, &VeDataSyncBase::syncFailed, this, &VeDataSyncController::onSyncFailed);
    connect(job, &VeDataSyncBase::syncFinished, this, &VeDataSyncController::onSyncFinished);
    connect(job, &VeDataSyncBase::syncDataReceived, this, &VeDataSyncController::onSyncDataRecv);
}

// Makes the job of a type on first use and keeps it for later runs. The result is null, and
// nothing is stored, when the type has no job.
VeDataSyncBase *VeDataSyncController::getSyncObject(VeDataSyncBase::SYNC_TYPE type)
{
    {
        QMutexLocker lock(&m_mutex);
        if (VeDataSyncBase *job = m_jobs.value(type))
            return job;
    }
    // Jobs are made and live on the GUI thread; only the sync thread reads
    // the table besides, under the mutex.
    VeDataSyncBase *job = makeJob(type);
    if (!job)
        return nullptr;
    connectJob(job);
    QMutexLocker lock(&m_mutex);
    m_jobs.insert(type, job);
    return job;
}

// Returns true when the type is accepted, which does not mean that it has started: it may wait
// behind other types or for a login. Call it on the GUI thread, as it may create the job.
bool VeDataSyncController::addSync(int type)
{
    const bool normal = isNormalMode();
    // The data-building mode has no user, so no visitor either.
    if (normal && VeSessionController::isVisitorMode())
        return false;
    VeSessionController *session = VeSessionController::instance();
    // Called before the mutex is taken, because a login result delivered directly would enter
    // onLoginSucceed or onLoginFailed, and both lock it.
    if (normal && (session->loginState() == VeSessionController::STATE_LOGGED_OUT ||
                   session->loginState() == VeSessionController::STATE_OFFLINE))
        session->start(false);
    {
        QMutexLocker lock(&m_mutex);
        // The current type is not queued again. Only krecords report success here, since
        // syncKrecordAdded has already handed the book to the job itself.
        if (type == m_current && type != VeDataSyncBase::SYNC_NONE)
            return type == VeDataSyncBase::SYNC_KRECORDS;
    }
    // A type without a job would stay at the head for ever.
    if (!getSyncObject(VeDataSyncBase::SYNC_TYPE(type)))
        return false;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_queue.contains(type))
            m_queue.append(type);
        // Another job is at the head, so advance will reach this type later. With MEMS current,
        // adding USER_INFO leaves the queue as MEMS, USER_INFO and starts nothing.
        if (m_current != VeDataSyncBase::SYNC_NONE)
            return true;
        m_current = m_queue.first();
        // A wake that is still on its way must not run the job before the
        // login it waits for.
        m_waitForLogin = normal && session->loginState() != VeSessionController::STATE_ONLINE;
        // The type stays queued and current; onLoginSucceed starts the thread, wakes it and emits
        // syncStarted in place of the lines below.
        if (m_waitForLogin)
            return true;
    }
    startThread();
    wakeup();
    emit syncStarted();
    return true;
}

bool VeDataSyncController::syncMems()
{
    return addSync(VeDataSyncBase::SYNC_MEMS);
}

bool VeDataSyncController::syncUserInfo()
{
    return addSync(VeDataSyncBase::SYNC_USER_INFO);
}

bool VeDataSyncController::syncUserExtendInfo()
{
    return addSync(VeDataSyncBase::SYNC_USER_EXTEND_INFO);
}

bool VeDataSyncController::syncBaseData()
{
    return addSync(VeDataSyncBase::SYNC_BASE_DATA);
}

bool VeDataSyncController::syncApps()
{
    // In the normal mode this queues nothing and still reports success.
    return isNormalMode() || addSync(VeDataSyncBase::SYNC_APPS);
}

bool VeDataSyncController::syncBook()
{
    return isNormalMode() || addSync(VeDataSyncBase::SYNC_BOOKS);
}

bool VeDataSyncController::syncBookAndMems()
{
    // The calls fix the run order: MEMS, USER_INFO in the normal mode, otherwise MEMS, APPS,
    // BOOKS, USER_INFO. The first refusal ends the method, and types accepted before it stay
    // queued.
    if (!addSync(VeDataSyncBase::SYNC_MEMS))
        return false;
    if (!isNormalMode()) {
        if (!addSync(VeDataSyncBase::SYNC_APPS) || !addSync(VeDataSyncBase::SYNC_BOOKS))
            return false;
    }
    return addSync(VeDataSyncBase::SYNC_USER_INFO);
}

bool VeDataSyncController::syncKrecordAdded(const QString &bookId)
{
    if (isNormalMode())
        return true;
    // The book goes into the job's own list before the type is queued, so that the step finds it
    // when it runs.
    VeDataSyncBase *job = getSyncObject(VeDataSyncBase::SYNC_KRECORDS);
    if (!job || !job->downloadKrecords(bookId))
        return false;
    return addSync(VeDataSyncBase::SYNC_KRECORDS);
}

void VeDataSyncController::startThread()
{
    if (!isRunning())
        start(QThread::InheritPriority);
}

void VeDataSyncController::wakeup()
{
    QMutexLocker lock(&m_mutex);
    // The flag keeps a wake that comes while a step is running, when nobody waits on the
    // condition. Several wakes before the next step merge into one.
    m_wake = true;
    m_wakeCondition.wakeOne();
}

void VeDataSyncController::onSyncDataRecv(int)
{
    wakeup();
}

void VeDataSyncController::run()
{
    QMutexLocker lock(&m_mutex);
    while (!m_stop) {
        // Only a wake runs a step: a thread that starts late must not run a
        // job that was queued meanwhile but still waits for a login.
        while (!m_wake && !m_stop)
            m_wakeCondition.wait(&m_mutex);
        if (m_stop)
            break;
        // The wake is used up even if the job still waits for a login; onLoginSucceed sends a new
        // one.
        m_wake = false;
        VeDataSyncBase *job = m_waitForLogin ? nullptr : m_jobs.value(m_current);
        if (job) {
            m_retryLimit = m_current == VeDataSyncBase::SYNC_KRECORDS ? 100 : 1;
            m_stepRunning = true;
            // A step may take long and may call back into this class, for example checkSession, so
            // the GUI thread must be able to take the mutex meanwhile.
            lock.unlock();
            job->doSync();
            // Nothing is kept open between steps: the file may be renamed
            // or replaced while the thread sleeps.
            VeDatabase::dropConnection();
            lock.relock();
            m_stepRunning = false;
            m_stepCondition.wakeAll();
        }
    }
    m_current = VeDataSyncBase::SYNC_NONE;
}

// Waiting releases the mutex, which lets run take it again and clear m_stepRunning. A call from
// inside a step would wait for itself for ever.
void VeDataSyncController::waitForStep()
{
    while (m_stepRunning)
        m_stepCondition.wait(&m_mutex);
}

void VeDataSyncController::waitForIdleStep()
{
    // On the sync thread itself (a step changed the user) the step's end
    // drops the connection.
    if (QThread::currentThread() == this)
        return;
    QMutexLocker lock(&m_mutex);
    waitForStep();
}

// Cancels the jobs, waits for the thread to end, then resets the jobs and empties the queue. The
// order matters: m_stop is set first so that no new step begins, and restart comes after the wait
// so that it does not change a job whose step is still running. syncEnded is emitted even if
// nothing was queued.
void VeDataSyncController::stopSync()
{
    QList<VeDataSyncBase *> jobs;
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake = true;
        jobs = m_jobs.values(); // ascending type order
    }
    // Done without the mutex, since a signal emitted by cancelSync on this thread can directly
    // enter a slot that locks it.
    for (VeDataSyncBase *job : jobs)
        job->cancelSync();
    {
        QMutexLocker lock(&m_mutex);
        m_wakeCondition.wakeAll();
    }
    // A thread cannot wait for its own end.
    if (QThread::currentThread() != this)
        wait();
    {
        QMutexLocker lock(&m_mutex);
        m_stop = false;
        m_wake = false;
    }
    for (VeDataSyncBase *job : jobs)
        job->restart();
    {
        QMutexLocker lock(&m_mutex);
        m_failures = 0;
        m_waitForLogin = false;
        m_queue.clear();
        m_current = VeDataSyncBase::SYNC_NONE;
    }
    emit syncEnded();
}

bool VeDataSyncController::isSyncing() const
{
    QMutexLocker lock(&m_mutex);
    // The thread keeps running after the queue is empty, so both are tested. Types that wait for a
    // first login, before the thread has started, do not count as syncing.
    return !m_queue.isEmpty() && isRunning();
}

bool VeDataSyncController::checkSession(const QVariantMap &reply)
{
    // A reply without an "error" value reads as 0 and passes; {"error": -1} fails.
    if (reply.value(QStringLiteral("error")).toInt() != -1)
        return true;
    m_serverLogin.store(false);
    emit sessionExpired();
    return false;
}

int VeDataSyncController::currentType() const
{
    QMutexLocker lock(&m_mutex);
    return m_current;
}

QList<int> VeDataSyncController::queuedTypes() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue;
}

int VeDataSyncController::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

int VeDataSyncController::failureCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

void VeDataSyncController::advance()
{
    bool ended = false;
    {
        QMutexLocker lock(&m_mutex);
        // The queue can already be empty if a listener of the finished or failed signal called
        // stopSync.
        if (!m_queue.isEmpty())
            m_queue.removeFirst();
        if (m_queue.isEmpty()) {
            m_current = VeDataSyncBase::SYNC_NONE;
            ended = true;
        } else {
            m_current = m_queue.first();
            // Set here directly because wakeup would lock the mutex a second time.
            m_wake = true;
            m_wakeCondition.wakeOne();
        }
    }
    if (ended) {
        veGeneralLog(tr("sync end"));
        emit syncEnded();
    }
}

void VeDataSyncController::onSyncStarted(int type)
{
    switch (type) {
    case VeDataSyncBase::SYNC_BASE_DATA:
        emit syncBaseDataStarted();
        break;
    case VeDataSyncBase::SYNC_BOOKS:
        emit syncBookStarted();
        break;
    case VeDataSyncBase::SYNC_APPS:
        emit syncAppsStarted();
        break;
    case VeDataSyncBase::SYNC_KRECORDS:
        emit syncKrecordStarted();
        break;
    case VeDataSyncBase::SYNC_MEMS:
        emit syncMemsStarted();
        break;
    case VeDataSyncBase::SYNC_USER_INFO:
        emit syncUserInfoStarted();
        break;
    default:
        break;
    }
}

void VeDataSyncController::onSyncFinished(int type)
{
    VeDataSyncBase *job = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // A result of a job that was stopped meanwhile belongs to nobody.
        if (type != m_current)
            return;
        // The job's step may still be returning on the sync thread.
        waitForStep();
        job = m_jobs.value(type);
    }
    switch (type) {
    case VeDataSyncBase::SYNC_BASE_DATA:
        emit syncBaseDataFinished();
        break;
    case VeDataSyncBase::SYNC_BOOKS:
        if (!job || job->changedData())
            emit syncBookFinished();
        break;
    case VeDataSyncBase::SYNC_APPS:
        emit syncAppsFinished();
        break;
    case VeDataSyncBase::SYNC_KRECORDS:
        emit syncKrecordFinished();
        break;
    case VeDataSyncBase::SYNC_MEMS:
        emit syncMemsFinished();
        break;
    case VeDataSyncBase::SYNC_USER_INFO:
    case VeDataSyncBase::SYNC_USER_EXTEND_INFO:
        emit syncUserInfoFinished();
        break;
    default:
        break;
    }
    advance();
}

void VeDataSyncController::onSyncFailed(int type)
{
    VeDataSyncBase *job = nullptr;
    int error = 0;
    bool retry = false;
    {
        QMutexLocker lock(&m_mutex);
        if (type != m_current)
            return;
        waitForStep();
        job = m_jobs.value(type);
        if (!job)
            return;
        error = job->error();
        m_lastError = error;
        ++m_failures;
        // The count is raised before the test: starting from 0 with a limit of 100, network
        // failures 1 to 99 are retried and the 100th ends the job.
        retry = m_failures < m_retryLimit && type == VeDataSyncBase::SYNC_KRECORDS &&
                error == VeDataSyncBase::ERROR_NETWORK;
    }
    switch (type) {
    case VeDataSyncBase::SYNC_BASE_DATA:
        emit syncBaseDataFailed();
        break;
    case VeDataSyncBase::SYNC_BOOKS:
        emit syncBookFailed();
        break;
    case VeDataSyncBase::SYNC_APPS:
        emit syncAppsFailed();
        break;
    case VeDataSyncBase::SYNC_KRECORDS:
        emit syncKrecordFailed();
        break;
    case VeDataSyncBase::SYNC_MEMS:
        emit syncMemsFailed();
        break;
    case VeDataSyncBase::SYNC_USER_INFO:
    case VeDataSyncBase::SYNC_USER_EXTEND_INFO:
        emit syncUserInfoFailed();
        break;
    default:
        break;
    }
    // Either way the job's next run begins at its first step.
    job->restart();
    // The type stays at the head and current, so the wake runs the same job again. Its own failed
    // signal has gone out for this attempt, but syncFailed is kept for the final one.
    if (retry) {
        wakeup();
        return;
    }
    emit syncFailed(error);
    advance();
}

// A login can succeed and still leave the session offline, so the state decides whether the queue
// runs or is dropped.
void VeDataSyncController::onLoginSucceed()
{
    VeSessionController *session = VeSessionController::instance();
    if (session->loginState() == VeSessionController::STATE_ONLINE) {
        bool queued = false;
        {
            QMutexLocker lock(&m_mutex);
            m_lastError = 0;
            m_waitForLogin = false;
            queued = !m_queue.isEmpty();
        }
        m_serverLogin.store(true);
        // The thread is started even with an empty queue; the wake then finds no current job and
        // the thread sleeps again.
        startThread();
        wakeup();
        if (queued)
            emit syncStarted();
        return;
    }
    // Offline: what was asked for cannot run; the user hears why. A server
    // login of an earlier session is over.
    m_serverLogin.store(false);
    bool queued = false;
    {
        QMutexLocker lock(&m_mutex);
        queued = !m_queue.isEmpty();
    }
    // Shown before stopSync clears the queue, and outside the mutex, because the message box runs
    // an event loop in which other slots may need it.
    if (queued && m_warning)
        m_warning(tr("Error"), tr("can't connect server ,please check network and try again."));
    stopSync();
}

void VeDataSyncController::onLoginFailed()
{
    stopSync();
}

// Reached through checkSession's sessionExpired. The queue and m_current are left as they are, so
// when the new login comes up online, onLoginSucceed wakes the thread and the same job's doSync
// runs again.
void VeDataSyncController::onReLogin()
{
    {
        // The interrupted job runs again after the new login, not before.
        QMutexLocker lock(&m_mutex);
        m_waitForLogin = true;
    }
    VeSessionController *session = VeSessionController::instance();
    session->stop();
    session->start(false);
}

void VeDataSyncController::slotKRecordDownloadSyncStarted(QString) {}

void VeDataSyncController::slotKRecordDownloadSyncFinished(QString) {}

void VeDataSyncController::slotKRecordDownloadSyncCanceled(QString) {}
