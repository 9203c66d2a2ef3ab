/*
 * Copies a probe program into prepared folders under chosen names, runs it and compares the JSON
 * it prints with the expected settings file, keys and folders. A separate program is needed
 * because the results depend on the name and place of the running executable. The remaining slots
 * call VePref and VeSecureDir directly, for temporary names, the private folder, folder removal
 * and stored values. VeTestWorld supplies the folders and files they work on.
 */
#include "vepref.h"
#include "vesecuredir.h"
#include "vetestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The settings object's bootstrap lookup and folders, seen through a probe
// program copied under the file names the editions use.
class TestVePref : public QObject
{
    Q_OBJECT

    static QJsonObject probe(const QString &program)
    {
        // Output that is not a JSON object turns into an empty QJsonObject here, so a probe that
        // fails shows up as missing values in the caller.
        const QByteArray out = veRunProgram(program);
        return QJsonDocument::fromJson(out).object();
    }

    static QString probeProgram() { return veTestBinDir() + QStringLiteral("/pref-probe"); }

private slots:
    void bootstrapLookup_data()
    {
        QTest::addColumn<QString>("programName");
        QTest::addColumn<QStringList>("files"); // "name=app_key,client_id"
        QTest::addColumn<QString>("expectedFile");
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<int>("clientId");
        QTest::addColumn<QString>("serviceProductKey");
        QTest::addColumn<QString>("productKey");
        QTest::addColumn<QString>("appCode");

        // Trailing parts of the program name are dropped one at a time: the file for the name
        // without _beta wins over the shorter ones. The file for the full name holds never,9
        // because it must not be picked at all.
        QTest::newRow("longest prefix first")
            << "Velmora_en_beta"
            << QStringList{"settings_Velmora_en.txt=en,12", "settings_Velmora.txt=all,3",
                           "settings.txt=plain,1", "settings_Velmora_en_beta.txt=never,9"}
            << "settings_Velmora_en.txt"
            << "en" << 12 << "en-for-mac"
            << "en_mac"
            << "Velmora_en_beta";
        // With no file for the two-part prefix, the one-part prefix is next, still ahead of the
        // plain settings.txt.
        QTest::newRow("shorter prefix next")
            << "Velmora_en_beta"
            << QStringList{"settings_Velmora.txt=all,3", "settings.txt=plain,1"}
            << "settings_Velmora.txt"
            << "all" << 3 << "all-for-mac"
            << "all_mac"
            << "Velmora_en_beta";
        // The _dbg ending is left out of the app code, whereas _en_beta in the rows above stays
        // part of it.
        QTest::newRow("dbg build")
            << "Velmora_dbg" << QStringList{"settings_Velmora.txt=dbg,7"} << "settings_Velmora.txt"
            << "dbg" << 7 << "dbg-for-mac"
            << "dbg_mac"
            << "Velmora";
        // Dropping the last part of _x leaves an empty prefix. That must lead to settings.txt and
        // not to settings_.txt, which is there to catch the mistake.
        QTest::newRow("leading underscore only")
            << "_x" << QStringList{"settings.txt=plain,1", "settings_.txt=never,2"}
            << "settings.txt"
            << "plain" << 1 << "plain-for-mac"
            << "plain_mac"
            << "_x";
        // A name without an underscore goes straight to settings.txt. The client id abc is not a
        // number and reads as 0.
        QTest::newRow("updater") << "update" << QStringList{"settings.txt=upd,abc"}
                                 << "settings.txt"
                                 << "upd" << 0 << "upd-for-mac"
                                 << "upd_mac"
                                 << "update";
        // A key that already ends in -for-mac does not get the ending twice in the service key,
        // but the product key still gains _mac. Nothing follows the comma, so the client id is
        // empty and reads as 0.
        QTest::newRow("key already for-mac")
            << "update" << QStringList{"settings.txt=Velmora-for-mac,"} << "settings.txt"
            << "Velmora-for-mac" << 0 << "Velmora-for-mac"
            << "Velmora-for-mac_mac"
            << "update";
        // Without any file the path still names settings.txt. The empty key gives a service key of
        // just -for-mac, while the product key stays empty instead of becoming _mac.
        QTest::newRow("no bootstrap file") << "Velmora" << QStringList{} << "settings.txt"
                                           << "" << 0 << "-for-mac"
                                           << ""
                                           << "Velmora";
    }

    void bootstrapLookup()
    {
        QFETCH(QString, programName);
        QFETCH(QStringList, files);
        QFETCH(QString, expectedFile);
        QFETCH(QString, appKey);
        QFETCH(int, clientId);
        QFETCH(QString, serviceProductKey);
        QFETCH(QString, productKey);
        QFETCH(QString, appCode);

        VeTestWorld *w = VeTestWorld::instance();
        // Each row gets a folder named after its tag, so the settings files of one row do not lie
        // beside the program of another.
        const QString dir = w->newFolder(QStringLiteral("boot/") + QTest::currentDataTag());
        for (const QString &f : files) {
            const QString name = f.section('=', 0, 0);
            // An entry is cut at its equals sign and then at the comma: settings.txt=plain,1 gives
            // the file settings.txt, the key plain and the id 1.
            const QString key = f.section('=', 1).section(',', 0, 0);
            const QString cid = f.section('=', 1).section(',', 1);
            w->writeFile(
                dir + "/" + name,
                QString("app_key=%1\nclient_id=%2\napp_version=2.1\n").arg(key, cid).toUtf8());
        }
        const QString program = VeTestWorld::copyProgram(probeProgram(), dir, programName);
        const QJsonObject o = probe(program);
        // Checked first, so that a probe that did not run is reported as such and not as a wrong
        // file name.
        QVERIFY2(!o.isEmpty(), "probe printed nothing");
        QCOMPARE(QFileInfo(o["bootstrapFile"].toString()).fileName(), expectedFile);
        QCOMPARE(o["appKey"].toString(), appKey);
        QCOMPARE(o["clientId"].toInt(), clientId);
        QCOMPARE(o["serviceProductKey"].toString(), serviceProductKey);
        QCOMPARE(o["product_key"].toString(), productKey);
        QCOMPARE(o["appCode"].toString(), appCode);
        // None of the rows writes an update_url, so the built-in address is expected for all of
        // them.
        QCOMPARE(o["updateUrl"].toString(), QString::fromLatin1(VePref::builtInServiceUrl()));
    }

    // Values in the settings file take precedence over what the program would use by itself:
    // app_name becomes the Qt application name and the last part of the temporary folder, and
    // update_url replaces the built-in address.
    void bootstrapNameAndUrl()
    {
        VeTestWorld *w = VeTestWorld::instance();
        const QString dir = w->newFolder("boot-name");
        w->writeFile(
            dir + "/settings.txt",
            "app_key=en\napp_name=Velmora English\nupdate_url=http://127.0.0.1:9/ols.soap.php\n"
            "app_version=3.0.1\n");
        const QJsonObject o = probe(VeTestWorld::copyProgram(probeProgram(), dir, "Velmora"));
        QCOMPARE(o["appName"].toString(), QString("Velmora English"));
        QCOMPARE(o["qtApplicationName"].toString(), QString("Velmora English"));
        QCOMPARE(o["updateUrl"].toString(), QString("http://127.0.0.1:9/ols.soap.php"));
        QCOMPARE(o["appVersion"].toString(), QString("3.0.1"));
        QVERIFY(o["appTempDir"].toString().endsWith("/Velmora English"));
    }

    void programFolder_data()
    {
        // The program sits in a/b/c in every row; what moves is the skin folder, and the folder
        // that holds it is the one expected as appDir.
        QTest::addColumn<QString>("skinAt"); // relative to base, "" for none
        QTest::addColumn<QString>("appDir"); // relative to base
        QTest::addColumn<bool>("clientsDist");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("appDataDir"); // relative to base

        QTest::newRow("skin beside") << "a/b/c/skin"
                                     << "a/b/c" << false << "en"
                                     << "a/b/c";
        // A dist folder next to the program's own folder is found as well. Only appDir moves
        // there; the data folder stays with the program.
        QTest::newRow("dist") << "a/b/dist/skin"
                              << "a/b/dist" << false << "en"
                              << "a/b/c";
        QTest::newRow("two up") << "a/skin"
                                << "a" << false << "en"
                                << "a/b/c";
        QTest::newRow("three up") << "skin"
                                  << "." << false << "en"
                                  << "a/b/c";
        // With no skin folder anywhere, appDir falls back to the program's own folder. The
        // clients.dist folder then takes the data, in a subfolder named by the app key.
        QTest::newRow("none") << ""
                              << "a/b/c" << true << "en"
                              << "a/b/c/clients.dist/en";
        // An empty key means that no settings.txt is written at all. The data path then ends in a
        // slash, with nothing after it.
        QTest::newRow("clients.dist without key") << ""
                                                  << "a/b/c" << true << ""
                                                  << "a/b/c/clients.dist/";
    }

    void programFolder()
    {
        QFETCH(QString, skinAt);
        QFETCH(QString, appDir);
        QFETCH(bool, clientsDist);
        QFETCH(QString, key);
        QFETCH(QString, appDataDir);

        VeTestWorld *w = VeTestWorld::instance();
        const QString base = w->newFolder(QStringLiteral("folders/") + QTest::currentDataTag());
        const QString dir = base + "/a/b/c";
        QDir().mkpath(dir);
        if (!skinAt.isEmpty())
            QDir().mkpath(base + "/" + skinAt);
        if (clientsDist)
            QDir().mkpath(dir + "/clients.dist");
        if (!key.isEmpty())
            w->writeFile(dir + "/settings.txt", ("app_key=" + key + "\n").toUtf8());
        const QJsonObject o = probe(VeTestWorld::copyProgram(probeProgram(), dir, "Velmora"));
        QCOMPARE(o["appDir"].toString(), QDir::cleanPath(base + "/" + appDir));
        QString data = o["appDataDir"].toString();
        QString expected = base + "/" + appDataDir;
        // cleanPath would strip a trailing slash, so an expected path that ends in one is compared
        // as it stands.
        QCOMPARE(data, expected.endsWith('/') ? expected : QDir::cleanPath(expected));
        // The skin folder is reported beside the program in every row, even in those that create
        // it elsewhere or not at all.
        QCOMPARE(o["skinDir"].toString(), dir + "/skin");
    }

    void tempNameCleaning_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("plain") << "Velmora"
                               << "Velmora";
        // Each special character becomes one underscore, so the cleaned name keeps its length.
        QTest::newRow("specials") << "a/b\\c,d*e?f\"g'h|i{j}k#l"
                                  << "a_b_c_d_e_f_g_h_i_j_k_l";
        QTest::newRow("empty") << ""
                               << "fallback";
        QTest::newRow("dot") << "."
                             << "fallback";
        QTest::newRow("dotdot") << ".."
                                << "fallback";
        QTest::newRow("hidden") << ".velmora"
                                << "fallback";
        // With or without the slash replaced, this name begins with a dot, and a leading dot alone
        // is enough for the fallback.
        QTest::newRow("slash dotdot") << "../x"
                                      << "fallback";
        QTest::newRow("inner dots") << "a..b"
                                    << "a..b";
    }

    void tempNameCleaning()
    {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(VePref::cleanTempName(name, "fallback"), cleaned);
    }

    void privateTempFolder()
    {
        const QString path = QDir::tempPath() + "/private-one";
        QVERIFY(VeSecureDir::ensurePrivateDir(path));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits that stat also returns. What remains must be access
        // for the owner only, whatever the umask is.
        QCOMPARE(int(st.st_mode & 0777), 0700);

        // A link planted where our folder should be is refused.
        const QString target = VeTestWorld::instance()->newFolder("elsewhere");
        const QString link = QDir::tempPath() + "/planted";
        QVERIFY(QFile::link(target, link));
        // The link leads to a real folder, so a check that followed it would find nothing to
        // object to.
        QVERIFY(!VeSecureDir::ensurePrivateDir(link));
    }

    // One link points to a folder and sits a level down, the other points to a file at the top.
    // Both must go, or dir could not be removed, while the file they lead to stays.
    void removeDirNeverFollowsLinks()
    {
        VeTestWorld *w = VeTestWorld::instance();
        const QString outside = w->newFolder("outside");
        w->writeFile(outside + "/keep.txt", "keep");
        const QString dir = QDir::tempPath() + "/rm-links";
        w->writeFile(dir + "/sub/file.txt", "x");
        QVERIFY(QFile::link(outside, dir + "/sub/link"));
        QVERIFY(QFile::link(outside + "/keep.txt", dir + "/filelink"));
        QVERIFY(VePref::removeDir(dir));
        QVERIFY(!QFileInfo::exists(dir));
        QVERIFY(QFileInfo::exists(outside + "/keep.txt"));
    }

    // A hidden entry is not deleted, so the folder cannot go either and the result is false. The
    // visible file is gone by then: false does not mean that nothing was removed.
    void removeDirLeavesHiddenEntries()
    {
        VeTestWorld *w = VeTestWorld::instance();
        const QString dir = QDir::tempPath() + "/rm-hidden";
        w->writeFile(dir + "/visible.txt", "x");
        w->writeFile(dir + "/.hidden", "x");
        QVERIFY(!VePref::removeDir(dir));
        QVERIFY(QFileInfo::exists(dir + "/.hidden"));
        QVERIFY(!QFileInfo::exists(dir + "/visible.txt"));
    }

    void removeDirOnlyBelowTemp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("temp itself") << QDir::tempPath();
        // As plain text this path starts with the temporary folder, yet it resolves to a place
        // outside it, so comparing prefixes is not enough.
        QTest::newRow("escape") << QDir::tempPath() + "/../home";
        // Qt takes an empty path for the current folder, so it has to be refused before anything
        // is listed.
        QTest::newRow("empty") << QString();
    }

    void removeDirOnlyBelowTemp()
    {
        QFETCH(QString, path);
        // This file would be lost if the home folder were emptied, so its survival shows more than
        // the false result does.
        VeTestWorld::instance()->writeFile(QDir::homePath() + "/precious.txt", "x");
        QVERIFY(!VePref::removeDir(path));
        QVERIFY(QFileInfo::exists(QDir::homePath() + "/precious.txt"));
        QVERIFY(QFileInfo::exists(QDir::tempPath()));
    }

    void settingsStore()
    {
        VePref pref;
        QVERIFY(pref.setValue("last_skin", "blue"));
        QVERIFY(pref.hasKey("last_skin"));
        QCOMPARE(pref.value("last_skin").toString(), QString("blue"));
        QCOMPARE(pref.value("missing", 5).toInt(), 5);
        QVERIFY(pref.setValue("visitor/a", 1, true));
        QVERIFY(pref.setValue("visitor/b", 2));
        // Removing a group takes every key stored below its name, here both visitor keys, and
        // leaves keys outside the group alone.
        pref.removeGroupValue("visitor");
        QVERIFY(!pref.hasKey("visitor/a"));
        QVERIFY(!pref.hasKey("visitor/b"));
        QVERIFY(pref.hasKey("last_skin"));
        QCOMPARE(pref.deviceInfo(), QString("osx;other"));
        QCOMPARE(pref.deviceName(), QString("mac"));
    }
};

VE_TEST_MAIN(TestVePref)
#include "tst_vepref.moc"
