// The sync controller with scripted jobs: the queue, the job table, login
// gating against the stand-in server, offline and failed logins, retries and
// their shared budget, the relays of the krecord job, an expired session and
// the server-login flag, and the wake protocol under load.

#include "syncfixture.h"
#include "vedatasynccontroller.h"
#include "vesessioncontroller.h"
#include "vesyncedition.h"
#include "vesyncserver.h"
#include "vetestmain.h"

#include <QMutex>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <atomic>
#include <memory>

namespace {

// Reads the sample edition once, on the first call, and hands out copies of its first account.
// value(0) yields a default-constructed account when the edition lists none, so the logins would
// then fail rather than crash.
VeSyncAccount demo()
{
    static const VeSyncAccount account = [] {
        VeSyncEdition edition;
        edition.load(VeSyncServer::sampleEditionDir());
        return edition.accounts().value(0);
    }();
    return account;
}

// A job that plays a script, one action per step.
class ScriptedJob : public VeDataSyncBase
{
    Q_OBJECT
public:
    // Finish, Fail and UseDb emit an end signal. After the other actions the job stays current,
    // and it depends on a wake, a new login or a stop to get any further.
    enum Action {
        Finish,    // the job ends well
        Fail,      // the job ends with the given error
        WakeSelf,  // wakes the thread n times during the step, so the next step runs
        Wait,      // waits for a reply: the test wakes it
        Block,     // runs until cancelled
        Expire,    // the reply says the login expired
        UseDb,     // reads the database, then ends well
    };
    using Step = QPair<Action, int>;

    explicit ScriptedJob(int type) : VeDataSyncBase(SYNC_TYPE(type)) {}

    // Called from the test's thread while doSync() may be taking steps on the controller's thread,
    // hence the lock. The new script replaces whatever steps were left over.
    void setScript(const QList<Step> &script)
    {
        QMutexLocker lock(&m_mutex);
        m_script = script;
    }
    int steps() const { return m_steps.load(); }
    // Clears the counters only. The script and the cancel flag stay as they are.
    void resetCounts()
    {
        m_steps = 0;
        m_restarts = 0;
    }
    int restarts() const { return m_restarts.load(); }

    // Each call plays exactly one step. An empty script plays Finish, so a job without a script
    // ends well on its first step, and a test that needs a job to stay current must script a Wait
    // or a Block.
    void doSync() override
    {
        Step step{Finish, 0};
        {
            // The lock covers only the taking of the step. Held any longer, it would make
            // setScript() hang for as long as a Block step runs.
            QMutexLocker lock(&m_mutex);
            if (!m_script.isEmpty())
                step = m_script.takeFirst();
        }
        // Counted before the action, so a test that sees the count rise knows the step has begun,
        // even if it is a Block that has not returned.
        ++m_steps;
        VeDataSyncController *c = VeDataSyncController::instance();
        switch (step.first) {
        case Finish:
            emit syncFinished(type());
            break;
        case Fail:
            // The error has to be in place before the signal goes out, because a directly
            // connected receiver may read it at once.
            setError(step.second);
            emit syncFailed(type());
            break;
        case WakeSelf:
            // A direct call runs wakeup() here on the job's own thread, so all n wakes have
            // happened before this step returns.
            for (int i = 0; i < step.second; ++i)
                QMetaObject::invokeMethod(c, "wakeup", Qt::DirectConnection);
            break;
        case Wait:
            break;
        case Block:
            // Only cancelSync() ends this loop. It is called from another thread, which is why the
            // flag is atomic.
            while (!m_cancel.load())
                QThread::msleep(1);
            break;
        case Expire:
            // No end signal follows, so the job has neither finished nor failed. It is still
            // current when the new login is through, and then plays its next step.
            c->checkSession(QVariantMap{{QStringLiteral("error"), -1}});
            break;
        // The braces give the query a scope of its own; without them the case labels could not
        // jump past its initialization.
        case UseDb: {
            QSqlQuery query(VeDatabase::database());
            query.exec(QStringLiteral("SELECT count(*) FROM mems"));
            emit syncFinished(type());
            break;
        }
        }
    }
    // The flag is raised before the base class is called, so a Block step is already on its way
    // out whatever the base does.
    void cancelSync() override
    {
        m_cancel = true;
        VeDataSyncBase::cancelSync();
    }
    // Lowers the cancel flag again. If it stayed up, every later Block step would return at once.
    void restart() override
    {
        VeDataSyncBase::restart();
        m_cancel = false;
        ++m_restarts;
    }
    // The answer decides what syncKrecordAdded() returns in data-building mode: false refuses the
    // request and leaves the queue empty.
    bool downloadKrecords(const QString &) override { return accept; }
    bool changedData() const override { return changed; }

    // Plain members without a lock, so tests set them while the job is not running.
    bool accept = false;
    bool changed = true;

signals:
    // These four carry the same names as the controller's signals, odd spelling included. Every
    // scripted job has them, whatever its type, which lets krecordRelays() check that another
    // job's signals are not passed on.
    void krecordDownloadSyncStarted(QString bookId);
    void krecordDownloadSyncFinished(QString bookId);
    void krecordDownloadSyncCanceled(QString bookId);
    void krecordDonwloadProgress(QString bookId, int percent);

private:
    // Guards m_script alone; the counters and the cancel flag are atomics and are read without it.
    QMutex m_mutex;
    QList<Step> m_script;
    std::atomic<int> m_steps{0};
    std::atomic<int> m_restarts{0};
    std::atomic<bool> m_cancel{false};
};

using S = ScriptedJob;

} // namespace

// All tests share one controller, one session and one server. What a test changes there reaches
// the next one unless init() or the test itself puts it back.
class TestVeDataSyncController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void jobTable();
    void queueTable();
    void queueOrderOfSyncBookAndMems_data();
    void queueOrderOfSyncBookAndMems();
    void visitorIsRefused();
    void normalModeLeavesDataBuildingJobsAlone();
    void finishRunsTheQueueOnce();
    void stopOnIdle();
    void loginGating();
    void offlineLogin_data();
    void offlineLogin();
    void loginFailureStopsEverything();
    void retries();
    void failureSignalsBeforeTheEnd();
    void krecordRelays();
    void bookFinishedOnlyWhenChanged();
    void expiredSessionLogsInAgain();
    void wakesUnderLoad();
    void stopJoinsARunningStep();
    void noConnectionKeptAfterAJob();

private:
    // The cast holds because the factory set in initTestCase() makes nothing but ScriptedJob. For
    // types 5 and 6 the result is null.
    ScriptedJob *job(int type)
    {
        return static_cast<ScriptedJob *>(ctl->getSyncObject(VeDataSyncBase::SYNC_TYPE(type)));
    }
    bool loginOnline();
    // The stored setting has the opposite sense: sync mode off means data building on. In
    // data-building mode the jobs run without a login, so tests of the queue alone switch it on.
    void buildingMode(bool on) { AppPref::instance()->setSyncMode(!on); }

    VeDataSyncController *ctl = VeDataSyncController::instance();
    VeSessionController *session = VeSessionController::instance();
    std::unique_ptr<VeSyncServer> m_server;
    QStringList m_warnings;
    // Kept so that a test which changes the stored user can put the demo user back.
    QString m_demoId;
};

void TestVeDataSyncController::initTestCase()
{
    SyncFixture::setUpWorld();
    m_server.reset(new VeSyncServer);
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_demoId = m_server->userIdByEmail(demo().email);
    // Has to be set before the first job is asked for, since a job is made once and then kept.
    // Types 5 and 6 get no job, which gives jobTable() a type to be refused.
    ctl->setJobFactory([](int type) -> VeDataSyncBase * {
        return type == 6 || type == 5 ? nullptr : new ScriptedJob(type);
    });
    // Collects the warnings as "title: text" instead of showing them; offlineLogin() compares that
    // form.
    ctl->setWarningHandler(
        [this](const QString &title, const QString &text) { m_warnings << title + ": " + text; });
}

void TestVeDataSyncController::init()
{
    // Stops first, so no step is running while the scripts and counters below are reset.
    ctl->stopSync();
    session->stop();
    AppPref *pref = AppPref::instance();
    // Undoes the dead address that offlineLogin() leaves in the settings.
    pref->setServerDomain(m_server->baseUrl());
    pref->setValue(QStringLiteral("logout"), 0);
    // With automatic login on and the logout mark cleared, a sync request may start the login by
    // itself, as loginGating() expects.
    pref->setAutoLogin(true);
    buildingMode(false);
    m_server->clearRequests();
    m_server->clearFaults();
    m_warnings.clear();
    // The same types for which the factory makes a job; any other would give a null pointer here.
    for (int type : {1, 2, 3, 4, 7, 8, 9}) {
        job(type)->setScript({});
        job(type)->resetCounts();
        job(type)->accept = false;
        job(type)->changed = true;
    }
}

void TestVeDataSyncController::cleanup()
{
    // A failed check returns from the test at once, so a job may still be running or waiting when
    // this is reached.
    ctl->stopSync();
}

bool TestVeDataSyncController::loginOnline()
{
    // The spy must exist before login() is called, or a quick answer could be missed. State 2 is
    // the online login; an offline one also emits loginSucceed but ends in state 3, and counts as
    // a failure here.
    QSignalSpy succeed(session, &VeSessionController::loginSucceed);
    if (!session->login(demo().email, demo().password, QString()))
        return false;
    return succeed.wait(10000) && session->loginState() == 2;
}

void TestVeDataSyncController::jobTable()
{
    // Every job type has its own job, made once; other types have none and
    // cannot be queued.
    for (int type : {1, 2, 3, 4, 7, 8, 9}) {
        QVERIFY(job(type));
        QCOMPARE(int(job(type)->type()), type);
        QCOMPARE(job(type), job(type));
    }
    QVERIFY(!ctl->getSyncObject(VeDataSyncBase::SYNC_TYPE(6)));
    // Without a login in play, the refusal below can only come from the missing job.
    buildingMode(true);
    QVERIFY(!ctl->addSync(6));
    QVERIFY(ctl->queuedTypes().isEmpty());
}

void TestVeDataSyncController::queueTable()
{
    buildingMode(true);
    // The waiting step keeps job 1 current, so the later requests pile up behind it instead of
    // running.
    job(1)->setScript({{S::Wait, 0}});
    QVERIFY(ctl->syncBaseData());
    QCOMPARE(ctl->currentType(), 1);
    // Another job is current: queued behind it, once however often asked.
    QVERIFY(ctl->syncMems());
    QVERIFY(ctl->syncMems());
    QVERIFY(ctl->syncUserExtendInfo());
    QVERIFY(ctl->syncMems());
    // The current job stays at the head of the list. The requests came as 7, 7, 9, 7, and asking
    // again neither adds an entry nor moves the first one.
    QCOMPARE(ctl->queuedTypes(), (QList<int>{1, 7, 9}));
    // The current job is refused.
    QVERIFY(!ctl->syncBaseData());
    ctl->stopSync();
    QVERIFY(ctl->queuedTypes().isEmpty());

    job(7)->setScript({{S::Wait, 0}});
    QVERIFY(ctl->syncMems());
    QVERIFY(!ctl->syncMems());
    QCOMPARE(ctl->queuedTypes(), QList<int>{7});
    // Type 4 says yes while it runs, but is not queued twice.
    ctl->stopSync();
    job(4)->setScript({{S::Wait, 0}});
    QVERIFY(ctl->addSync(4));
    QVERIFY(ctl->addSync(4));
    QCOMPARE(ctl->queuedTypes(), QList<int>{4});
}

void TestVeDataSyncController::queueOrderOfSyncBookAndMems_data()
{
    QTest::addColumn<bool>("building");
    QTest::addColumn<QList<int>>("queue");
    // Jobs 3 and 2 belong to data building only, so normal mode queues just 7 and 8.
    QTest::newRow("normal") << false << QList<int>{7, 8};
    QTest::newRow("data building") << true << QList<int>{7, 3, 2, 8};
}

void TestVeDataSyncController::queueOrderOfSyncBookAndMems()
{
    QFETCH(bool, building);
    QFETCH(QList<int>, queue);
    buildingMode(building);
    if (!building)
        QVERIFY(loginOnline());
    // Job 7 must not finish, or the queue would already be shorter when it is compared.
    job(7)->setScript({{S::Wait, 0}});
    QVERIFY(ctl->syncBookAndMems());
    QCOMPARE(ctl->queuedTypes(), queue);
    QCOMPARE(ctl->currentType(), 7);
}

void TestVeDataSyncController::visitorIsRefused()
{
    QSignalSpy started(ctl, &VeDataSyncController::syncStarted);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    session->enterVisitorMode();
    QVERIFY(!ctl->syncMems());
    QVERIFY(!ctl->syncBookAndMems());
    QVERIFY(ctl->queuedTypes().isEmpty());
    // Neither count can be negative, so a sum of 0 means that neither signal was sent.
    QCOMPARE(started.count() + ended.count(), 0);
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).size(), 0);
    // The data-building mode has no user: nothing to refuse.
    buildingMode(true);
    QVERIFY(ctl->syncBaseData());
    QTRY_COMPARE(ended.count(), 1);
    // Visitor mode replaces the stored user, and init() does not restore it. Later tests log in
    // from the stored settings and need the demo user there.
    AppPref::instance()->setUserId(m_demoId);
}

void TestVeDataSyncController::normalModeLeavesDataBuildingJobsAlone()
{
    QVERIFY(loginOnline());
    // Even with a job that would accept the book, normal mode answers yes to all three requests
    // and queues nothing.
    job(4)->accept = true;
    QVERIFY(ctl->syncApps());
    QVERIFY(ctl->syncBook());
    QVERIFY(ctl->syncKrecordAdded(QStringLiteral("b1")));
    QVERIFY(ctl->queuedTypes().isEmpty());
    QCOMPARE(job(4)->steps() + job(3)->steps() + job(2)->steps(), 0);

    buildingMode(true);
    // In data-building mode the answer is the job's own: refused with false, queued with true.
    job(4)->accept = false;
    QVERIFY(!ctl->syncKrecordAdded(QStringLiteral("b1")));
    QVERIFY(ctl->queuedTypes().isEmpty());
    job(4)->accept = true;
    job(4)->setScript({{S::Wait, 0}});
    QVERIFY(ctl->syncKrecordAdded(QStringLiteral("b1")));
    QCOMPARE(ctl->queuedTypes(), QList<int>{4});
}

void TestVeDataSyncController::finishRunsTheQueueOnce()
{
    buildingMode(true);
    QStringList order;
    // Declared after order, so it is destroyed first and no connection can outlive the list. It
    // also lives in the test's thread, so signals from the controller's thread are recorded here
    // and not over there.
    QObject context; // the lambdas go with it
    auto record = [&order](const QString &what) { return [&order, what] { order << what; }; };
    connect(ctl, &VeDataSyncController::syncStarted, &context, record("started"));
    connect(ctl, &VeDataSyncController::syncBaseDataFinished, &context, record("1"));
    connect(ctl, &VeDataSyncController::syncMemsFinished, &context, record("7"));
    connect(ctl, &VeDataSyncController::syncUserInfoFinished, &context, record("8"));
    connect(ctl, &VeDataSyncController::syncEnded, &context, record("ended"));
    // The first step waits so that 7 and 8 are queued before job 1 can end. Otherwise the queue
    // might run dry in between and give a second start and end.
    job(1)->setScript({{S::Wait, 0}, {S::Finish, 0}});
    QVERIFY(ctl->syncBaseData());
    QVERIFY(ctl->syncMems());
    QVERIFY(ctl->syncUserInfo());
    // The waiting step must have begun before its reply is sent.
    QTRY_COMPARE(job(1)->steps(), 1);
    QVERIFY(ctl->isSyncing());
    // The reply of the waiting step.
    emit job(1)->syncDataReceived(1);
    QTRY_COMPARE(order.size(), 5);
    // One start and one end frame all three jobs, which finish in the order they were queued.
    QCOMPARE(order, (QStringList{"started", "1", "7", "8", "ended"}));
    QVERIFY(!ctl->isSyncing());
    QCOMPARE(ctl->currentType(), 0);
}

void TestVeDataSyncController::stopOnIdle()
{
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(!ctl->isRunning());
    ctl->stopSync();
    // A stop reports the end even when nothing was running, and does so before it returns. Tests
    // that count syncEnded have to include their own stops.
    QCOMPARE(ended.count(), 1);
    QVERIFY(!ctl->isSyncing());
}

void TestVeDataSyncController::loginGating()
{
    QCOMPARE(session->loginState(), 0);
    QSignalSpy started(ctl, &VeDataSyncController::syncStarted);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QSignalSpy login(session, &VeSessionController::loginSucceed);
    QVERIFY(ctl->syncMems());
    // The request is accepted and its job is current at once, but neither the start signal nor the
    // first step comes before the login.
    QCOMPARE(ctl->currentType(), 7);
    QCOMPARE(started.count(), 0);
    QCOMPARE(job(7)->steps(), 0);
    QVERIFY(login.wait(10000));
    QCOMPARE(session->loginState(), 2);
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).size(), 1);
    QCOMPARE(started.count(), 1);
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(job(7)->steps(), 1);
    QCOMPARE(ctl->lastError(), 0);
}

void TestVeDataSyncController::offlineLogin_data()
{
    QTest::addColumn<bool>("queued");
    QTest::newRow("jobs queued") << true;
    QTest::newRow("nothing queued") << false;
}

void TestVeDataSyncController::offlineLogin()
{
    QFETCH(bool, queued);
    QVERIFY(loginOnline()); // stores the password for the offline login
    // Back to no login, so the next request has to log in again, this time without a server.
    session->stop();
    // Nothing is expected to listen there, so the connection fails.
    AppPref::instance()->setServerDomain(QStringLiteral("http://127.0.0.1:1/"));
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QSignalSpy login(session, &VeSessionController::loginSucceed);
    QSignalSpy failed(session, &VeSessionController::loginFailed);
    if (queued)
        QVERIFY(ctl->syncMems());
    else
        session->start(false);
    QVERIFY(login.wait(10000));
    QCOMPARE(failed.count(), 0);
    // The offline login counts as a success, with state 3 instead of 2. That is not enough to run
    // jobs, so the queue is dropped and the end is reported.
    QCOMPARE(session->loginState(), 3);
    QCOMPARE(ended.count(), 1);
    // The user is warned only if a request was waiting; a plain session start goes offline
    // silently.
    QCOMPARE(m_warnings,
             queued ? QStringList{"Error: can't connect server ,please check network and try again."}
                    : QStringList());
    QVERIFY(ctl->queuedTypes().isEmpty());
    QCOMPARE(job(7)->steps(), 0);
}

void TestVeDataSyncController::loginFailureStopsEverything()
{
    QVERIFY(loginOnline());
    session->stop();
    // The login before this one was good, so the wrong password is the only cause of the failure.
    // It is put back at the end, since init() does not reset it.
    AppPref::instance()->setUserPassword(QStringLiteral("not the password"));
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QSignalSpy failed(session, &VeSessionController::loginFailed);
    QVERIFY(ctl->syncMems());
    QVERIFY(ctl->syncUserInfo());
    QVERIFY(failed.wait(10000));
    // Two requests were waiting on the login, yet the end is reported once for both.
    QCOMPARE(ended.count(), 1);
    QVERIFY(ctl->queuedTypes().isEmpty());
    QCOMPARE(job(7)->steps() + job(8)->steps(), 0);
    AppPref::instance()->setUserPassword(demo().password);
}

void TestVeDataSyncController::retries()
{
    buildingMode(true);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QSignalSpy krecordFailed(ctl, &VeDataSyncController::syncKrecordFailed);
    QList<S::Step> network;
    // More failures than the budget of 100. A shorter script would run out, and an empty one
    // finishes well, which would hide a missing limit.
    for (int i = 0; i < 150; ++i)
        network << S::Step{S::Fail, -100};

    // A network failure of the krecord job is tried again up to the budget.
    job(4)->setScript(network);
    QVERIFY(ctl->addSync(4));
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(job(4)->steps(), 100);
    // The job's own failure signal comes with each of the 100 tries, while the end comes only
    // after the last.
    QCOMPARE(krecordFailed.count(), 100);
    QCOMPARE(ctl->failureCount(), 100);
    QCOMPARE(ctl->lastError(), -100);

    // The budget is shared until a stop: the next failure gives up at once.
    job(4)->setScript(network);
    QVERIFY(ctl->addSync(4));
    QTRY_COMPARE(ended.count(), 2);
    // The count already stood at 100, so one more step, the 101st, is enough to give up.
    QCOMPARE(job(4)->steps(), 101);

    // A reply that cannot be used is given up at once; so is every failure
    // of another job.
    ctl->stopSync();
    QCOMPARE(ctl->failureCount(), 0);
    job(4)->setScript({{S::Fail, -99}});
    job(7)->setScript({{S::Fail, -100}, {S::Finish, 0}});
    QVERIFY(ctl->addSync(4));
    QVERIFY(ctl->syncMems());
    QTRY_COMPARE(ended.count(), 4);
    QCOMPARE(job(4)->steps(), 102);
    QCOMPARE(job(7)->steps(), 1);
    // One failure from each of the two jobs; both draw on the same count.
    QCOMPARE(ctl->failureCount(), 2);
    // Given up, the job was restarted: the next request runs it again.
    QVERIFY(job(7)->restarts() >= 2);
    QVERIFY(ctl->syncMems());
    // The failed step was used up, so the job now plays the Finish that was left in its script.
    QTRY_COMPARE(ended.count(), 5);
    QCOMPARE(job(7)->steps(), 2);
}

void TestVeDataSyncController::failureSignalsBeforeTheEnd()
{
    buildingMode(true);
    QStringList order;
    QObject context;
    connect(ctl, &VeDataSyncController::syncMemsFailed, &context, [&] { order << "mems failed"; });
    connect(ctl, &VeDataSyncController::syncFailed, &context,
            [&](int error) { order << QStringLiteral("failed %1").arg(error); });
    connect(ctl, &VeDataSyncController::syncEnded, &context, [&] { order << "ended"; });
    job(7)->setScript({{S::Fail, -99}});
    QVERIFY(ctl->syncMems());
    QTRY_COMPARE(order.size(), 3);
    // The job's own signal comes first, then the general one with the error, and the end last, so
    // a receiver of syncEnded has already been told of the failure.
    QCOMPARE(order, (QStringList{"mems failed", "failed -99", "ended"}));
}

void TestVeDataSyncController::krecordRelays()
{
    QSignalSpy started(ctl, &VeDataSyncController::krecordDownloadSyncStarted);
    QSignalSpy finished(ctl, &VeDataSyncController::krecordDownloadSyncFinished);
    QSignalSpy canceled(ctl, &VeDataSyncController::krecordDownloadSyncCanceled);
    QSignalSpy progress(ctl, &VeDataSyncController::krecordDonwloadProgress);
    // The job is not queued and no thread runs. The signals are emitted from the test, and the
    // relays have to arrive before the next line.
    ScriptedJob *krecords = job(4);
    emit krecords->krecordDownloadSyncStarted(QStringLiteral("b1"));
    emit krecords->krecordDonwloadProgress(QStringLiteral("b1"), 40);
    emit krecords->krecordDownloadSyncFinished(QStringLiteral("b1"));
    emit krecords->krecordDownloadSyncCanceled(QStringLiteral("b2"));
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().at(0).toString(), QStringLiteral("b1"));
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.first().at(1).toInt(), 40);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(canceled.first().at(0).toString(), QStringLiteral("b2"));
    // Only the krecord job's signals are relayed.
    emit job(7)->krecordDownloadSyncStarted(QStringLiteral("b3"));
    QCOMPARE(started.count(), 1);
}

void TestVeDataSyncController::bookFinishedOnlyWhenChanged()
{
    buildingMode(true);
    QSignalSpy bookFinished(ctl, &VeDataSyncController::syncBookFinished);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    job(2)->changed = false;
    QVERIFY(ctl->syncBook());
    // Waiting for the end first makes the check for 0 meaningful: the job is done, and its signal
    // would have come by now.
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(bookFinished.count(), 0);
    job(2)->changed = true;
    QVERIFY(ctl->syncBook());
    QTRY_COMPARE(ended.count(), 2);
    QCOMPARE(bookFinished.count(), 1);
}

void TestVeDataSyncController::expiredSessionLogsInAgain()
{
    QVERIFY(loginOnline());
    QCOMPARE(ctl->hasServerLogin(), true);
    QList<bool> flagAtExpiry;
    QObject context;
    // A direct connection reads the flag at the moment of the signal. A queued one could run after
    // the new login, when the flag is true again.
    connect(
        ctl, &VeDataSyncController::sessionExpired, &context,
        [&] { flagAtExpiry << ctl->hasServerLogin(); }, Qt::DirectConnection);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QSignalSpy memsFailed(ctl, &VeDataSyncController::syncMemsFailed);
    // Drops the login made above, so the single request counted below is the one caused by the
    // expiry.
    m_server->clearRequests();
    job(7)->setScript({{S::Expire, 0}, {S::Finish, 0}});
    QVERIFY(ctl->syncMems());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 10000);
    QCOMPARE(flagAtExpiry, QList<bool>{false});
    QCOMPARE(ctl->hasServerLogin(), true);
    QCOMPARE(m_server->requests(QStringLiteral("sync/login")).size(), 1);
    // The expired step and the Finish after the new login. The expiry is not reported as a failure
    // of the job.
    QCOMPARE(job(7)->steps(), 2);
    QCOMPARE(memsFailed.count(), 0);
}

void TestVeDataSyncController::wakesUnderLoad()
{
    buildingMode(true);
    QList<S::Step> script;
    // The steps send 1, 2, 3, 4, 1 and so on, 5000 wakes in all for 2000 steps. A lost wake would
    // leave the job waiting until the timeout.
    for (int i = 0; i < 2000; ++i)
        script << S::Step{S::WakeSelf, 1 + i % 4};
    script << S::Step{S::Finish, 0};
    job(7)->setScript(script);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncMems());
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    // Wakes during a step run the next one; several run it once.
    QCOMPARE(job(7)->steps(), 2001);
    // Gives a leftover wake time to show itself as an extra step.
    QTest::qWait(20);
    QCOMPARE(job(7)->steps(), 2001);
}

void TestVeDataSyncController::stopJoinsARunningStep()
{
    buildingMode(true);
    job(1)->setScript({{S::Block, 0}});
    QVERIFY(ctl->syncBaseData());
    // The stop has to meet a step that is really running, not a thread that has yet to reach it.
    QTRY_COMPARE(job(1)->steps(), 1);
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    ctl->stopSync();
    // Checked without waiting: stopSync() cancels the step and returns only when the thread has
    // ended.
    QVERIFY(!ctl->isRunning());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(ctl->currentType(), 0);
    // The next request starts the thread again.
    QVERIFY(ctl->syncBaseData());
    QTRY_COMPARE(ended.count(), 2);
    // The Block was taken from the script by the first run, so the second run plays the default
    // Finish.
    QCOMPARE(job(1)->steps(), 2);
}

void TestVeDataSyncController::noConnectionKeptAfterAJob()
{
    buildingMode(true);
    const QStringList before = QSqlDatabase::connectionNames();
    job(7)->setScript({{S::UseDb, 0}});
    QSignalSpy ended(ctl, &VeDataSyncController::syncEnded);
    QVERIFY(ctl->syncMems());
    QTRY_COMPARE(ended.count(), 1);
    // By the time the end is reported, the connection the job used on the controller's thread must
    // be gone again, or each new thread could leave one behind.
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// Both Q_OBJECT classes are defined in this source file, so the moc output has to be included
// here, after them.
VE_TEST_MAIN(TestVeDataSyncController)
#include "tst_vedatasynccontroller.moc"
