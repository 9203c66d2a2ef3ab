/*
 * Exercises the preference singleton on two temporary folders: server lists, user and book
 * switching with their signals, folder paths, level colours and name checks. The cases share one
 * AppPref instance, so what one case sets is still there for the next, and Qt Test runs them in
 * declared order. The check of the defaults therefore comes before any case that switches the user
 * or the server, and those cases put both back at their end. Cases that need server lists go
 * through writeServers, which replaces servers.txt and then sets the folders again.
 */
#include "apppref.h"
#include "vetestmain.h"

#include <QDir>
#include <QSignalSpy>

class TestAppPref : public QObject
{
    Q_OBJECT
private:
    // First argument of setFolderOverride: the cache paths for writing are expected under it, and
    // databaseDir lists it before the program folder.
    QString m_data;
    // Second argument of setFolderOverride. It is the world's "program" folder, so a file written
    // as "program/servers.txt" lands here.
    QString m_program;

    // A null array means no file at all, which is how the "missing file" row and the end of
    // voiceServerByKey get empty lists. An empty but non-null array would still write a file.
    void writeServers(const QByteArray &content)
    {
        // Removed first, or a null content would leave the previous row's file to be read.
        QFile::remove(m_program + QStringLiteral("/servers.txt"));
        if (!content.isNull())
            VeTestWorld::instance()->writeFile(QStringLiteral("program/servers.txt"), content);
        // The lists are read when the folders are set, as at start-up.
        AppPref::instance()->setFolderOverride(m_data, m_program);
    }

private slots:
    void initTestCase()
    {
        m_data = VeTestWorld::instance()->newFolder(QStringLiteral("data"));
        m_program = VeTestWorld::instance()->newFolder(QStringLiteral("program"));
        AppPref::instance()->setFolderOverride(m_data, m_program);
    }

    void defaults()
    {
        AppPref *pref = AppPref::instance();
        QCOMPARE(pref->serverName(), QStringLiteral("velmora-quenza"));
        QVERIFY(pref->serverDomain().endsWith(QLatin1Char('/')));
        QVERIFY(pref->isNormalSyncMode());
        QCOMPARE(pref->timeDiff(), 0);
        QCOMPARE(pref->userId(), QString());
        QCOMPARE(pref->currentBookId(), QString());
        QVERIFY(pref->autoLogin());
        QCOMPARE(AppPref::visitorId(), QStringLiteral("9b7e15f0a3c8d26e51f4b0a7"));
        // No user: no database is asked.
        QCOMPARE(pref->userEmail(), QString());
        QCOMPARE(pref->userName(), QString());
    }

    // No row has more than one usable server per list, so the expected pick does not depend on how
    // a path is mapped to a server.
    void serverLists_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("staticPick");
        QTest::addColumn<QString>("imagePick");
        QTest::addColumn<bool>("loadBalance");

        QTest::newRow("missing file") << QByteArray() << QString() << QString() << false;
        // Image entry 1 is blank and static entries 1 and 2 are absent: reading has to go on past
        // both kinds of gap and must not count the blank as a server.
        QTest::newRow("gap in the numbers")
            << QByteArray("[loadbalance]\nimage_servers_1=\nimage_servers_2=http://img/\n"
                          "static_servers_3=http://s3/\n")
            << QStringLiteral("http://s3/") << QStringLiteral("http://img/") << false;
        // Number 6 is the only entry in both lists, so an empty pick shows that it was not read.
        QTest::newRow("sixth entry ignored")
            << QByteArray(
                   "[loadbalance]\nstatic_servers_6=http://s6/\nimage_servers_6=http://i6/\n")
            << QString() << QString() << false;
        // The flag's value is compared with case: only the spelling differs from the row that
        // expects true.
        QTest::newRow("True is not true")
            << QByteArray("[loadbalance]\nvelmora-quenza-loadbalance=True\n") << QString()
            << QString() << false;
        // Sizes differ from the row above: the settings reader caches a file
        // whose size and time are unchanged.
        QTest::newRow("true") << QByteArray("[loadbalance]\n\nvelmora-quenza-loadbalance=true\n")
                              << QString() << QString() << true;
        // The key starts with the name of the current server, here velmora-quenza, so a flag under
        // another name leaves load balancing off.
        QTest::newRow("other server's flag")
            << QByteArray("[loadbalance]\nother-loadbalance=true\n") << QString() << QString()
            << false;
    }

    void serverLists()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, staticPick);
        QFETCH(QString, imagePick);
        QFETCH(bool, loadBalance);
        writeServers(content);
        AppPref *pref = AppPref::instance();
        QCOMPARE(pref->staticServerDomain(QStringLiteral("/any/path")), staticPick);
        QCOMPARE(pref->imageServerDomain(), imagePick);
        QCOMPARE(pref->supportLoadBalance(), loadBalance);
    }

    void loadBalanceIsReadOnEveryCall()
    {
        writeServers("[loadbalance]\nvelmora-quenza-loadbalance=false\n");
        QVERIFY(!AppPref::instance()->supportLoadBalance());
        // The folders are not set again here, so the new value can only come from reading the file
        // in the call itself. "true" is one byte shorter than "false", which keeps the settings
        // reader from answering out of its cache.
        VeTestWorld::instance()->writeFile(QStringLiteral("program/servers.txt"),
                                           "[loadbalance]\nvelmora-quenza-loadbalance=true\n");
        QVERIFY(AppPref::instance()->supportLoadBalance());
    }

    // The character codes of the key are summed, and the sum modulo the number of servers is the
    // index, counted from 0. An empty key sums to 0 and gets the first server.
    void voiceServerByKey()
    {
        writeServers("[loadbalance]\nvoice_servers_1=http://v1/\nvoice_servers_2=http://v2/\n"
                     "voice_servers_3=http://v3/\n");
        AppPref *pref = AppPref::instance();
        QCOMPARE(pref->voiceServerDomain(QString()), QStringLiteral("http://v1/"));
        // "a" = 97, 97 mod 3 = 1; "ab" = 195, 195 mod 3 = 0.
        QCOMPARE(pref->voiceServerDomain(QStringLiteral("a")), QStringLiteral("http://v2/"));
        QCOMPARE(pref->voiceServerDomain(QStringLiteral("ab")), QStringLiteral("http://v1/"));
        // Both keys sum to 195, so the order of the characters makes no difference.
        QCOMPARE(pref->voiceServerDomain(QStringLiteral("ab")),
                 pref->voiceServerDomain(QStringLiteral("ba")));
        // With the file gone there is no server count to divide by, and the answer must be an
        // empty string.
        writeServers(QByteArray());
        QCOMPARE(pref->voiceServerDomain(QStringLiteral("a")), QString());
    }

    void setUserId()
    {
        AppPref *pref = AppPref::instance();
        const QString alice = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
        const QString bob = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbb");
        // Stored under the prefix plus the user id before the switch, because setUserId loads the
        // new user's book from that key.
        pref->setValue(QStringLiteral("current_book_id") + alice, QStringLiteral("book-of-alice"));
        QSignalSpy users(pref, &AppPref::currentUserChanged);
        QSignalSpy books(pref, &AppPref::currentBookChanged);

        pref->setUserId(alice);
        QCOMPARE(users.count(), 1);
        QCOMPARE(books.count(), 1);
        QCOMPARE(pref->userId(), alice);
        QCOMPARE(pref->currentBookId(), QStringLiteral("book-of-alice"));
        QCOMPARE(pref->value(QStringLiteral("login_user_changed")).toBool(), true);
        QCOMPARE(pref->value(QStringLiteral("current_user_id")).toString(), alice);

        // The same user again: nothing emitted, the flag false, the book reloaded.
        pref->setValue(QStringLiteral("current_book_id") + alice,
                       QStringLiteral("changed-meanwhile"));
        pref->setUserId(alice);
        QCOMPARE(users.count(), 1);
        QCOMPARE(books.count(), 1);
        QCOMPARE(pref->value(QStringLiteral("login_user_changed")).toBool(), false);
        QCOMPARE(pref->currentBookId(), QStringLiteral("changed-meanwhile"));

        // Nothing is stored for this user, so the current book must become empty and not stay the
        // previous user's.
        pref->setUserId(bob);
        QCOMPARE(users.count(), 2);
        QCOMPARE(pref->currentBookId(), QString());

        // The visitor counts as a change every time.
        pref->setUserId(AppPref::visitorId());
        // The counts go from 2 to 4: one signal for switching to the visitor and one for the
        // repeat, unlike the repeated ordinary user above.
        pref->setUserId(AppPref::visitorId());
        QCOMPARE(users.count(), 4);
        QCOMPARE(books.count(), 4);
        QCOMPARE(pref->value(QStringLiteral("login_user_changed")).toBool(), true);

        // Setting the book emits only the book signal, the fifth, and saves the value under the
        // visitor's own key.
        pref->setCurrentBookId(QStringLiteral("guest-book"));
        QCOMPARE(books.count(), 5);
        QCOMPARE(pref->value(QStringLiteral("current_book_id") + AppPref::visitorId()).toString(),
                 QStringLiteral("guest-book"));
        // Signs out again so that the following cases start without a user.
        pref->setUserId(QString());
    }

    // The server name becomes part of folder names, so one that could climb out of the folder is
    // refused and the previous name stays in force.
    void unsafeServerNameRefused()
    {
        AppPref *pref = AppPref::instance();
        pref->setServerName(QStringLiteral("../outside"));
        QCOMPARE(pref->serverName(), QStringLiteral("velmora-quenza"));
        pref->setServerName(QStringLiteral("velmora-local"));
        QCOMPARE(pref->serverName(), QStringLiteral("velmora-local"));
        QCOMPARE(pref->value(QStringLiteral("server_name")).toString(),
                 QStringLiteral("velmora-local"));
        // The folder case that follows expects paths built from this name.
        pref->setServerName(QStringLiteral("velmora-quenza"));
    }

    void folders()
    {
        AppPref *pref = AppPref::instance();
        // The result begins with a slash, so callers append it straight to a folder path.
        QCOMPARE(pref->dirName("md5"), QStringLiteral("/velmora-quenza_md5"));
        QCOMPARE(pref->databaseDir(), QStringList({m_data, m_program}));
        QCOMPARE(pref->md5DirForWrite(), m_data + QStringLiteral("/cache/velmora-quenza_md5"));
        QCOMPARE(pref->initMd5DirForRead(), m_program + QStringLiteral("/velmora-quenza_md5"));
        QCOMPARE(pref->bookDirForRead(),
                 QStringList({m_data + QStringLiteral("/cache/velmora-quenza_books"),
                              m_data + QStringLiteral("/velmora-quenza_books")}));
        QCOMPARE(pref->voiceDirForRead(), QStringList({m_data + QStringLiteral("/cache"), m_data}));
        // When both folders are the same, the path is listed once, so a lookup does not search it
        // twice.
        pref->setFolderOverride(m_data, m_data);
        QCOMPARE(pref->databaseDir(), QStringList({m_data}));
        pref->setFolderOverride(m_data, m_program);

        VeTestWorld::instance()->writeFile(QStringLiteral("program/found.txt"), "x");
        // The file exists only in the second folder: the search moves on when the first has no
        // match, and returns an empty string when none has.
        QCOMPARE(AppPref::filePath({m_data, m_program}, QStringLiteral("/found.txt")),
                 m_program + QStringLiteral("/found.txt"));
        QCOMPARE(AppPref::filePath({m_data, m_program}, QStringLiteral("/absent.txt")), QString());
    }

    // Indexes 0 to 4 have a colour; the rows on either side of that range, -1 and 5, must give
    // transparent.
    void levelColor_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        QTest::newRow("0") << 0 << QColor(0, 128, 0);
        QTest::newRow("1") << 1 << QColor(128, 192, 0);
        QTest::newRow("2") << 2 << QColor(192, 192, 0);
        QTest::newRow("3") << 3 << QColor(0, 0, 192);
        QTest::newRow("4") << 4 << QColor(192, 0, 0);
        QTest::newRow("5") << 5 << QColor(Qt::transparent);
        QTest::newRow("-1") << -1 << QColor(Qt::transparent);
    }

    void levelColor()
    {
        QFETCH(int, index);
        QFETCH(QColor, color);
        QCOMPARE(AppPref::levelColor(index), color);
    }

    // The two checks are independent: "0123" is too short for a user id but is still a safe file
    // name. Dots are allowed inside a name, as in the server name row, yet ".." is refused.
    void namesThatBecomeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("userId");
        QTest::addColumn<bool>("safe");
        QTest::newRow("object id") << QStringLiteral("0123456789abcdefABCDEF01") << true << true;
        QTest::newRow("short id") << QStringLiteral("0123") << false << true;
        QTest::newRow("dots") << QStringLiteral("..") << false << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false << false;
        QTest::newRow("server name") << QStringLiteral("velmora-quenza_2.x") << false << true;
        QTest::newRow("empty") << QString() << false << false;
    }

    void namesThatBecomeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, userId);
        QFETCH(bool, safe);
        QCOMPARE(AppPref::isValidUserId(name), userId);
        QCOMPARE(AppPref::isSafeName(name), safe);
    }
};

VE_TEST_MAIN(TestAppPref)
#include "tst_apppref.moc"
