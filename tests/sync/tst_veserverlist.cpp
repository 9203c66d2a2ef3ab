// The server lists of the program folder: entries of servers_local.txt before
// those of servers.txt, groups left out, and selecting a server by its URL.

#include "apppref.h"
#include "veserverlist.h"
#include "vetestmain.h"
#include "vetestworld.h"

#include <QFile>
#include <QTest>

// Writes two list files into a fresh program folder and checks what VeServerList reads from them.
// initTestCase runs first: it points AppPref at that folder and fills it, and the later slots rely
// on both. selectByUrl also changes AppPref, so it sets a known name and address before calling,
// which keeps its rows independent of each other.
class TestVeServerList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesInOrder();
    void selectByUrl_data();
    void selectByUrl();

private:
    void write(const QString &name, const QByteArray &text);
    QString m_program;
};

// QVERIFY returns from this helper alone, so after a failed open the test is marked failed while
// the caller still runs on.
void TestVeServerList::write(const QString &name, const QByteArray &text)
{
    QFile file(m_program + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

void TestVeServerList::initTestCase()
{
    m_program = VeTestWorld::instance()->newFolder(QStringLiteral("program"));
    AppPref::instance()->setFolderOverride(
        VeTestWorld::instance()->newFolder(QStringLiteral("data")), m_program);
    write(QStringLiteral("servers_local.txt"), "[General]\nlocal=http://127.0.0.1:4000/\n");
    // These entries stand before a group header, unlike the local one under [General]; both forms
    // must be listed, but not the entry under [loadbalance].
    write(QStringLiteral("servers.txt"), "one=http://one.test/\ntwo=http://two.test/\n"
                                         "[loadbalance]\none-loadbalance=true\n");
}

void TestVeServerList::entriesInOrder()
{
    QStringList names;
    const QStringList urls = VeServerList::getLoginDomain(names);
    QCOMPARE(names, (QStringList{"local", "one", "two"}));
    QCOMPARE(urls, (QStringList{"http://127.0.0.1:4000/", "http://one.test/", "http://two.test/"}));
}

void TestVeServerList::selectByUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("name");
    QTest::newRow("local entry") << "http://127.0.0.1:4000/" << true << "local";
    QTest::newRow("from servers.txt") << "http://two.test/" << true << "two";
    // The expected name is the one selectByUrl sets beforehand, which shows that a failed search
    // leaves it alone.
    QTest::newRow("unknown: nothing changes") << "http://three.test/" << false << "before";
}

void TestVeServerList::selectByUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, found);
    QFETCH(QString, name);
    AppPref *pref = AppPref::instance();
    pref->setServerDomain(QStringLiteral("http://before.test/"));
    pref->setServerName(QStringLiteral("before"));
    QCOMPARE(VeServerList::initServerDomain(url), found);
    QCOMPARE(pref->serverName(), name);
    QCOMPARE(pref->serverDomain(), found ? url : QStringLiteral("http://before.test/"));
}

VE_TEST_MAIN(TestVeServerList)
#include "tst_veserverlist.moc"
