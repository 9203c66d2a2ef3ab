/*
 * Checks the dornols wrapper, which binds at run time to an online-service library and passes
 * update queries through it to a local update server. The tests cover which library and address
 * pairs bind, how the answer and the failure codes come back, and where the library is looked for
 * by default. Wrapper objects are not independent: the library path is set for the whole program
 * and the library holds a single service address, so the order of constructions decides where a
 * call goes.
 */
#include "olsfixture.h"
#include "vetestmain.h"

#include <QtTest>

class TestDornols : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    // Runs after each data row as well, because binding() and defaultLibraryPath() leave another
    // path set.
    void cleanup() { OlsFixture::useBuiltLibrary(); }
    void binding_data();
    void binding();
    void boundCallCopiesEveryField();
    void failureIsPassedThrough();
    void initRunsAtEveryConstruction();
    void defaultLibraryPath();

private:
    // One server serves all tests, so recorded requests and faults stay until a test clears them.
    VeUpdateServer m_server;
};

void TestDornols::binding_data()
{
    // The url "loopback" is a placeholder that binding() swaps for the running server's address.
    // Plain http binds for loopback hosts only, and a private network address does not count as
    // one; https binds for an outside host too. The rows with port 1 bind as well, since binding
    // does not depend on a server answering there.
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("bound");
    const QString built = OlsFixture::libraryPath();
    QTest::newRow("library missing") << QString("/nonexistent/vozodurevova.so") << "loopback"
                                     << false;
    QTest::newRow("entry missing") << QString(VELMORA_TEST_BIN_DIR "/ols-missing-entry.so")
                                   << "loopback" << false;
    QTest::newRow("empty url") << built << "" << false;
    QTest::newRow("outside http") << built << "http://updates.example.com/ols" << false;
    QTest::newRow("not a url") << built << "::" << false;
    QTest::newRow("loopback http") << built << "loopback" << true;
    QTest::newRow("localhost http") << built << "http://localhost:1/ols" << true;
    QTest::newRow("ipv6 loopback http") << built << "http://[::1]:1/ols" << true;
    QTest::newRow("private address") << built << "http://192.168.1.2/ols" << false;
    QTest::newRow("https") << built << "https://updates.example.com/ols" << true;
}

void TestDornols::binding()
{
    QFETCH(QString, library);
    QFETCH(QString, url);
    QFETCH(bool, bound);
    dornols::setLibraryPathForTesting(library);
    // A named array, because the constructor takes a plain pointer into it; the bytes stay valid
    // as long as ols is used.
    QByteArray u = (url == "loopback" ? m_server.serviceUrl() : url).toUtf8();
    dornols ols(u.data());
    QCOMPARE(ols.isBound(), bound);
    if (!bound) {
        // An unbound wrapper must answer -1 by itself. The empty request list shows that nothing
        // went out.
        m_server.clearRequests();
        ns2__getUpdateInfoResponse answer;
        QCOMPARE(ols.getUpdateInfo("velmora-for-mac", "1.0.0", "ch", answer), -1);
        QVERIFY(m_server.requests().isEmpty());
    }
}

void TestDornols::boundCallCopiesEveryField()
{
    QByteArray url = m_server.serviceUrl().toUtf8();
    dornols ols(url.data());
    m_server.setAnswerMember("status", "fine");
    ns2__getUpdateInfoResponse answer;
    // The third text contains a space, & and =. Unescaped, it would split into a second query
    // member called "more", so the query is expected to carry %20, %26 and %3D.
    QCOMPARE(ols.getUpdateInfo("velmora-for-mac", "1.0.0", "ch & more=1", answer), 0);
    m_server.clearFaults();
    const QByteArray package = m_server.package("velmora-for-mac");
    QCOMPARE(answer.status, std::string("fine"));
    QCOMPARE(answer.count, std::string("1"));
    QCOMPARE(QString::fromStdString(answer.url),
             m_server.baseUrl() + "packages/Velmora-1.1.0.pkg");
    QVERIFY(QString::fromStdString(answer.info).contains("Velmora 1.1.0"));
    QCOMPARE(QByteArray::fromStdString(answer.sha256),
             QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
    QCOMPARE(answer.size, std::to_string(package.size()));
    QCOMPARE(answer.version, std::string("1.1.0"));
    QCOMPARE(answer.importance, std::string("2"));
    // The third text stays one value.
    const QByteArray query = m_server.requests(VeUpdateServer::Service).last().query;
    QVERIFY2(query.contains("third=ch%20%26%20more%3D1"), query.constData());
}

void TestDornols::failureIsPassedThrough()
{
    QByteArray url = m_server.serviceUrl().toUtf8();
    dornols ols(url.data());
    ns2__getUpdateInfoResponse answer;
    // The codes tell the cases apart: 3 when the server answers with an error status, 2 when no
    // connection comes about, and -1 in binding() for a wrapper that is not bound.
    m_server.setStatusFault(VeUpdateServer::Service, 500);
    QCOMPARE(ols.getUpdateInfo("velmora-for-mac", "1.0.0", "", answer), 3);
    m_server.clearFaults();
    QByteArray closed = QByteArray("http://127.0.0.1:1/ols");
    dornols unreachable(closed.data());
    QCOMPARE(unreachable.getUpdateInfo("velmora-for-mac", "1.0.0", "", answer), 2);
}

void TestDornols::initRunsAtEveryConstruction()
{
    VeUpdateServer other;
    QVERIFY(other.start());
    QByteArray first = m_server.serviceUrl().toUtf8();
    QByteArray second = other.serviceUrl().toUtf8();
    m_server.clearRequests();
    dornols a(first.data());
    dornols b(second.data());
    ns2__getUpdateInfoResponse answer;
    // The library keeps one address: the last construction's.
    QCOMPARE(a.getUpdateInfo("velmora-for-mac", "1.0.0", "", answer), 0);
    QVERIFY(m_server.requests().isEmpty());
    QCOMPARE(other.requests().size(), 1);
    {
        // Building c sets the first address again, and c is gone at the end of the block. The next
        // call through b therefore reaches m_server, although b was built with the other server's
        // address.
        dornols c(first.data());
    }
    // The library stays loaded after a wrapper goes.
    QCOMPARE(b.getUpdateInfo("velmora-for-mac", "1.0.0", "", answer), 0);
    QCOMPARE(m_server.requests().size(), 1);
}

void TestDornols::defaultLibraryPath()
{
    dornols::setLibraryPathForTesting(QString());
    // For test programs in /opt/app/bin this gives /opt/app/Frameworks/vozodurevova.1.0.0.so.
    const QString expected =
        QDir(QCoreApplication::applicationDirPath() + "/..").absolutePath() +
        "/Frameworks/vozodurevova.1.0.0.so";
    QCOMPARE(mac_dornols_path(), expected);
    QCOMPARE(dornols::libraryPath(), expected);
}

VE_TEST_MAIN(TestDornols)
#include "tst_dornols.moc"
