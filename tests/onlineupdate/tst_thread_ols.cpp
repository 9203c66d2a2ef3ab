/*
 * Sends update queries through one shared worker thread to an in-process server and checks the
 * answers, the time limit and the shutdown. The slots run in the order they are declared and build
 * on each other: the first expects no worker and leaves one in s_pThread_OLS, and the last needs
 * that worker to be there. A new slot that queries must therefore come after the first and before
 * the last.
 */
#include "olsfixture.h"
#include "onlineupdate/thread_ols.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"
#include "writelog.h"

#include <QtTest>

class TestThreadOls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstCheckStartsTheWorker();
    void otherTypeAnswersAtOnce();
    void stalledServiceEndsTheWait();
    void shutdownLeavesNoThread();

private:
    VeUpdateServer m_server;
    VePref *m_pref = nullptr;
};

void TestThreadOls::initTestCase()
{
    QVERIFY(m_server.start());
    OlsFixture::useBuiltLibrary();
    m_pref = new VePref(this);
    m_pref->setUpdateUrl(m_server.serviceUrl());
    VeApplication::veInstance()->setPref(m_pref);
}

void TestThreadOls::cleanupTestCase()
{
    Shutdown_pThread_OLS();
}

void TestThreadOls::firstCheckStartsTheWorker()
{
    QVERIFY(!s_pThread_OLS);
    ns2__getUpdateInfoResponse answer;
    QCOMPARE(olsGetUpdateInfo("velmora-for-mac", "1.0.0", answer), 0);
    Thread_OLS *worker = s_pThread_OLS;
    QVERIFY(worker && worker->isRunning());
    QCOMPARE(answer.version, std::string("1.1.0"));
    QCOMPARE(answer.count, std::string("1"));
    QVERIFY(m_server.requests().last().query.contains("third=ch"));
    ns2__getUpdateInfoResponse again;
    QCOMPARE(olsGetUpdateInfo("velmora-for-mac", "1.1.0", again), 0);
    QCOMPARE(s_pThread_OLS, worker);
    QCOMPARE(again.count, std::string("0"));
}

void TestThreadOls::otherTypeAnswersAtOnce()
{
    QString trace;
    GetModuleName(trace);
    const QString file = traceFilePath(trace);
    // Removed first, so the text found below comes from this call and not from an earlier run.
    QFile::remove(file);
    auto info = std::make_shared<OLS_INFO>();
    info->type = 7;
    info->arg.res = &info->answer;
    m_server.clearRequests();
    QCOMPARE(olsServe(info, 60000), -1);
    QVERIFY(m_server.requests().isEmpty());
    QFile log(file);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("dornupdatewindow(1063)"));
}

void TestThreadOls::stalledServiceEndsTheWait()
{
    m_server.setStall(VeUpdateServer::Service, 0);
    olsSetWaitLimit(300);
    ns2__getUpdateInfoResponse answer;
    answer.version = "untouched";
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(olsGetUpdateInfo("velmora-for-mac", "1.0.0", answer), -1);
    // Raised before the stall is released, so the closing query is not held to the limit of 300.
    olsSetWaitLimit(20000);
    // The late answer lands in the record, not in the caller's answer.
    m_server.releaseStalls();
    QTRY_COMPARE(m_server.requests(VeUpdateServer::Service).size() >= 1, true);
    // Leaves time for the late reply to come in; without it the comparison could pass before
    // anything was able to overwrite the answer.
    QTest::qWait(300);
    QCOMPARE(answer.version, std::string("untouched"));
    m_server.clearFaults();
    // The worker serves the next request as usual.
    QCOMPARE(olsGetUpdateInfo("velmora-for-mac", "1.0.0", answer), 0);
    QCOMPARE(answer.version, std::string("1.1.0"));
}

void TestThreadOls::shutdownLeavesNoThread()
{
    // A QPointer turns null when its object is destroyed, so the last check proves the worker was
    // deleted and not just dropped from the global.
    QPointer<Thread_OLS> worker = s_pThread_OLS;
    QVERIFY(worker);
    Shutdown_pThread_OLS();
    QVERIFY(!s_pThread_OLS);
    QVERIFY(worker.isNull());
}

VE_TEST_MAIN_APP(TestThreadOls, VeApplication)
#include "tst_thread_ols.moc"
