#pragma once

#include "shared/ns2__getupdateinforesponse.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <string>

// One request to the online-service worker.
struct ARG_GetUpdateInfo
{
    std::string productKey;
    std::string third;
    std::string version;
    // The answer the worker fills: the record's own copy, handed to the caller
    // once served, so that an answer arriving after the caller gave up writes
    // into memory that is still the record's.
    ns2__getUpdateInfoResponse *res = nullptr;
    int result = -1;
    QMutex mutex;
    QWaitCondition wait;
    bool served = false;
};

struct OLS_INFO
{
    int type = 0; // 2: get update information
    ARG_GetUpdateInfo arg;
    ns2__getUpdateInfoResponse answer;
};

// Shared by the caller and the worker: whichever lets go last frees it.
using OLS_INFO_PTR = std::shared_ptr<OLS_INFO>;

extern QList<OLS_INFO_PTR> s_olsInfoLost;
extern QMutex s_mutexOlsInfoLost;

// The worker that makes every online-service call of the main program.
class Thread_OLS : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;
    void stop();

protected:
    void run() override;

private:
    std::atomic<bool> m_stop{false};
};

extern Thread_OLS *s_pThread_OLS;

void Inits_pThread_OLS();
// Stops the worker and waits for it (at most waitMs; the library's own time
// limits bound a call in flight).
void Shutdown_pThread_OLS(unsigned long waitMs = 15000);

// The library's result for one get-update-information request; -1 when the
// library is not bound or the worker did not answer in time.
int olsGetUpdateInfo(std::string productKey, std::string version,
                     ns2__getUpdateInfoResponse &answer);

// Queues a record and waits for it at most waitMs; returns its result.
int olsServe(const OLS_INFO_PTR &info, unsigned long waitMs);

// How long a caller waits for the worker: longer than the library's own
// limits (5 s to connect, 10 s to read).
unsigned long olsWaitLimit();
void olsSetWaitLimit(unsigned long ms);
