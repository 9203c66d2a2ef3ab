#pragma once

#include "vedatasyncbase.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

#include <atomic>
#include <functional>

// The one sync thread of the program. Jobs are asked for by type on the GUI
// thread and wait in a first-in first-out queue (each type at most once); the
// thread runs the steps of the job at the head and sleeps between them. In the
// normal mode no job runs before an online login, a failed login stops
// everything, and a reply that reports an expired session logs in again, after
// which the interrupted job repeats its request.
class VeDataSyncController : public QThread
{
    Q_OBJECT
public:
    static VeDataSyncController *instance();

    bool addSync(int type);
    bool syncMems();
    bool syncUserInfo();
    bool syncUserExtendInfo();
    bool syncBaseData();
    bool syncApps();
    bool syncBook();
    bool syncBookAndMems();
    bool syncKrecordAdded(const QString &bookId);
    void stopSync();
    bool isSyncing() const;
    // Called by jobs on the sync thread with a parsed JSON reply: false (and
    // sessionExpired) when its "error" value is -1.
    bool checkSession(const QVariantMap &reply);
    VeDataSyncBase *getSyncObject(VeDataSyncBase::SYNC_TYPE type);

    // Whether the server still holds our login: false from the moment a reply
    // reported an expired session until the next online login.
    bool hasServerLogin() const { return m_serverLogin.load(); }

    int currentType() const;
    QList<int> queuedTypes() const;
    int lastError() const;
    int failureCount() const;
    // Stops the thread and deletes every job (at the end of main, before the
    // database and the network manager go).
    void deleteJobs();

    // Seams. A factory may make the job of a type (tests use scripted jobs);
    // null falls back to the program's own. The warning shown when a login
    // came up offline while jobs wait goes through the handler.
    using JobFactory = std::function<VeDataSyncBase *(int type)>;
    using Warning = std::function<void(const QString &title, const QString &text)>;
    void setJobFactory(JobFactory factory) { m_factory = std::move(factory); }
    void setWarningHandler(Warning handler) { m_warning = std::move(handler); }

signals:
    void syncStarted();
    void syncEnded();
    void syncFailed(int error);

    void syncBaseDataStarted();
    void syncBookStarted();
    void syncAppsStarted();
    void syncKrecordStarted();
    void syncMemsStarted();
    void syncUserInfoStarted();

    void syncBaseDataFinished();
    void syncBookFinished();
    void syncAppsFinished();
    void syncKrecordFinished();
    void syncMemsFinished();
    void syncUserInfoFinished();

    void syncBaseDataFailed();
    void syncBookFailed();
    void syncAppsFailed();
    void syncKrecordFailed();
    void syncMemsFailed();
    void syncUserInfoFailed();

    void krecordDownloadSyncStarted(QString bookId);
    void krecordDownloadSyncFinished(QString bookId);
    void krecordDownloadSyncCanceled(QString bookId);
    void krecordDonwloadProgress(QString bookId, int percent);

    void sessionExpired();

protected:
    void run() override;

private slots:
    void onLoginFailed();
    void onLoginSucceed();
    void onReLogin();
    void onSyncStarted(int type);
    void onSyncFinished(int type);
    void onSyncFailed(int type);
    void onSyncDataRecv(int type);
    void wakeup();
    void slotKRecordDownloadSyncStarted(QString bookId);
    void slotKRecordDownloadSyncFinished(QString bookId);
    void slotKRecordDownloadSyncCanceled(QString bookId);

private:
    VeDataSyncController();
    ~VeDataSyncController() override;

    VeDataSyncBase *makeJob(int type);
    void connectJob(VeDataSyncBase *job);
    void startThread();
    // Under the mutex: until no step runs.
    void waitForStep();
    // The head is done: the next one becomes current, or the sync ends.
    void advance();
    void waitForIdleStep();

    mutable QMutex m_mutex;
    QWaitCondition m_wakeCondition;
    QWaitCondition m_stepCondition;
    bool m_stop = false;
    bool m_wake = false;
    bool m_stepRunning = false;
    // The current job waits for an online login.
    bool m_waitForLogin = false;
    int m_current = VeDataSyncBase::SYNC_NONE;
    QList<int> m_queue;
    QMap<int, VeDataSyncBase *> m_jobs;
    int m_lastError = 0;
    int m_failures = 0;
    int m_retryLimit = 1;
    std::atomic<bool> m_serverLogin{true};
    JobFactory m_factory;
    Warning m_warning;
};
