#include "thread_ols.h"

#include "shared/dornols.h"
#include "writelog.h"


QList<OLS_INFO_PTR> s_olsInfoLost;
QMutex s_mutexOlsInfoLost;
Thread_OLS *s_pThread_OLS = nullptr;

namespace {

// Wakes the worker when a record arrives or when it is asked to stop. Never
// destroyed: a worker that was not stopped may still wait on it at exit.
QWaitCondition &queueWake()
{
    static auto *wake = new QWaitCondition;
    return *wake;
}
std::atomic<unsigned long> s_waitLimit{20000};

} // namespace

unsigned long olsWaitLimit()
{
    return s_waitLimit;
}

void olsSetWaitLimit(unsigned long ms)
{
    s_waitLimit = ms;
}

void Thread_OLS::stop()
{
    QMutexLocker lock(&s_mutexOlsInfoLost);
    m_stop = true;
    queueWake().wakeAll();
}

void Thread_OLS::run()
{
    for (;;) {
        OLS_INFO_PTR info;
        {
            QMutexLocker lock(&s_mutexOlsInfoLost);
            while (!m_stop && s_olsInfoLost.isEmpty())
                queueWake().wait(&s_mutexOlsInfoLost);
            if (m_stop)
                return;
            info = s_olsInfoLost.takeFirst();
        }
        int result = -1;
        if (info->type == 2) {
            ARG_GetUpdateInfo &arg = info->arg;
            result = dornols::instance()->getUpdateInfo(arg.productKey, arg.version, arg.third,
                                                        *arg.res);
        } else {
            WriteLogRecord("dornupdatewindow", 1063, QString());
        }
        // Served or not, the caller learns at once.
        QMutexLocker lock(&info->arg.mutex);
        info->arg.result = result;
        info->arg.served = true;
        info->arg.wait.wakeAll();
    }
}

void Inits_pThread_OLS()
{
    if (s_pThread_OLS)
        return;
    s_pThread_OLS = new Thread_OLS;
    s_pThread_OLS->start();
}

void Shutdown_pThread_OLS(unsigned long waitMs)
{
    if (!s_pThread_OLS)
        return;
    s_pThread_OLS->stop();
    if (s_pThread_OLS->wait(waitMs)) {
        delete s_pThread_OLS;
        s_pThread_OLS = nullptr;
    }
    // A worker still inside the library after that is left to the process end.
}

int olsServe(const OLS_INFO_PTR &info, unsigned long waitMs)
{
    Inits_pThread_OLS();
    QMutexLocker lock(&info->arg.mutex);
    {
        QMutexLocker queue(&s_mutexOlsInfoLost);
        s_olsInfoLost.append(info);
        queueWake().wakeAll();
    }
    const QDeadlineTimer deadline{qint64(waitMs)};
    while (!info->arg.served) {
        if (!info->arg.wait.wait(&info->arg.mutex, deadline))
            break;
    }
    if (!info->arg.served) {
        // The worker may still take it off the queue later; it then serves a
        // record nobody waits for, which it owns together with the queue.
        return -1;
    }
    return info->arg.result;
}

int olsGetUpdateInfo(std::string productKey, std::string version,
                     ns2__getUpdateInfoResponse &answer)
{
    auto info = std::make_shared<OLS_INFO>();
    info->type = 2;
    info->arg.productKey = std::move(productKey);
    info->arg.third = "ch";
    info->arg.version = std::move(version);
    info->arg.res = &info->answer;
    info->arg.result = -1;
    const int result = olsServe(info, olsWaitLimit());
    if (result == 0) {
        QMutexLocker lock(&info->arg.mutex);
        answer = info->answer;
    }
    return result;
}
