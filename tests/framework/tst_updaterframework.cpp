/*
 * Checks the helpers that extract file names, create the data folder, load skins from disk and
 * derive the window area from a skin's shadow widths. Skins are written by skinWith, loaded
 * through UxSkin and handed to the shared UxWidgetPosManager or to the application. initTestCase
 * must run first, because it installs the preferences and writes the default skin. The position
 * manager is shared by the tests, so a skin set in one of them is still there in the next.
 */
#include "uxskin.h"
#include "uxwidgetposmanager.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"
#include "writelog.h"

#include <QScreen>
#include <QtTest>

class TestUpdaterFramework : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void getFileName_data();
    void getFileName();
    void appDataPath();
    void shadowWidths_data();
    void shadowWidths();
    void copiedSkinKeepsItsProperties();
    void initSkinAppliesTheSkin();

private:
    QString skinWith(const QString &name, const QString &widths);
    int traceLines();

    VePref *m_pref = nullptr;
};

void TestUpdaterFramework::initTestCase()
{
    m_pref = new VePref(this);
    m_pref->setAppKey("velmora");
    m_pref->setValue("disable_css_cache", true);
    VeApplication::veInstance()->setPref(m_pref);
    // Every skin builds on the default one.
    VeTestWorld::instance()->writeFile("skins/default/skin.css", "/*<--\nname=default\n-->*/\n");
    UxSkin::setSkinRootDir(VeTestWorld::instance()->root() + "/skins");
}

void TestUpdaterFramework::getFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("url") << "http://127.0.0.1:8/packages/Velmora-1.1.0.pkg" << "Velmora-1.1.0.pkg";
    QTest::newRow("path") << "/home/u/Documents/a.pkg" << "a.pkg";
    QTest::newRow("backslashes") << "C:\\Users\\u\\b.pkg" << "b.pkg";
    QTest::newRow("both") << "/x/y\\z.pkg" << "z.pkg";
    QTest::newRow("no separator") << "plain.pkg" << "plain.pkg";
    // A path that ends in a separator has an empty last part, so the result is empty and not the
    // folder name x.
    QTest::newRow("trailing slash") << "/x/" << "";
}

void TestUpdaterFramework::getFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(Ve::getFileName(path), name);
}

void TestUpdaterFramework::appDataPath()
{
    const QString expected = QDir::homePath() + "/Documents/" + VePref::organizationName() +
                             " velmora_mac User Data";
    QCOMPARE(Ve::appDataPath(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    // A second call has to accept the folder that is already there, and this file shows that its
    // content is kept.
    const QString kept = expected + "/kept";
    QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
    QCOMPARE(Ve::appDataPath(), expected);
    QVERIFY(QFile::exists(kept));
}

// The name goes into the folder, the name property and a widget selector, so a test can tell from
// the style sheet which skin is active.
QString TestUpdaterFramework::skinWith(const QString &name, const QString &widths)
{
    VeTestWorld *world = VeTestWorld::instance();
    const QString dir = world->root() + "/skins/" + name;
    world->writeFile("skins/" + name + "/skin.css",
                     ("/*<--\nname=" + name + "\nmainwindow_shadow_width=" + widths +
                      "\n-->*/\nQWidget#ve_" + name + "{}\n")
                         .toUtf8());
    return dir;
}

// Counts the entries of one trace point, which appears when a width list is refused. A log that
// cannot be opened counts as 0.
int TestUpdaterFramework::traceLines()
{
    QString program;
    GetModuleName(program);
    QFile file(traceFilePath(program));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().count("uxwidgetposmanager(517)");
}

void TestUpdaterFramework::shadowWidths_data()
{
    QTest::addColumn<QString>("widths");
    QTest::addColumn<bool>("taken");
    QTest::newRow("four") << "1,2,3,4" << true;
    QTest::newRow("three") << "5,6,7" << false;
    QTest::newRow("five") << "5,6,7,8,9" << false;
}

void TestUpdaterFramework::shadowWidths()
{
    QFETCH(QString, widths);
    QFETCH(bool, taken);
    UxWidgetPosManager *manager = UxWidgetPosManager::instance();
    // Gives the manager a known valid area first, so a refused list can be recognised by the area
    // staying as it was.
    UxSkin base(skinWith("base", "10,20,30,40"));
    QVERIFY(base.init());
    manager->setSkin(base);
    const QRect before = manager->maxRect();
    const int lines = traceLines();

    UxSkin skin(skinWith("s" + QString::number(qHash(widths)), widths));
    QVERIFY(skin.init());
    manager->setSkin(skin);
    QCOMPARE(traceLines(), lines + (taken ? 0 : 1));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The widths are read as top, right, bottom, left. For 1,2,3,4 the left edge moves out by 4,
    // the top by 1, the right by 2 and the bottom by 3.
    if (taken)
        QCOMPARE(manager->maxRect(), available.adjusted(-4, -1, 2, 3));
    else
        QCOMPARE(manager->maxRect(), before);
    QCOMPARE(manager->maxArea(), manager->maxRect());
    // The skin is replaced even when its widths are refused, and its property keeps the raw text.
    QCOMPARE(manager->skin().property("mainwindow_shadow_width"), widths);
}

void TestUpdaterFramework::copiedSkinKeepsItsProperties()
{
    UxSkin skin(skinWith("copied", "1,1,1,1"));
    QVERIFY(skin.init());
    const UxSkin copy(skin);
    UxSkin assigned;
    assigned = skin;
    for (const UxSkin *s : {&copy, static_cast<const UxSkin *>(&assigned)}) {
        QCOMPARE(s->url(), skin.url());
        QCOMPARE(s->properties(), skin.properties());
        QCOMPARE(s->styleSheet(), skin.styleSheet());
        QCOMPARE(s->property("name"), QString("copied"));
    }
}

void TestUpdaterFramework::initSkinAppliesTheSkin()
{
    const QString dir = skinWith("applied", "2,2,2,2");
    VeApplication::veInstance()->initSkin(dir);
    QVERIFY(qApp->styleSheet().contains("QWidget#ve_applied"));
    QCOMPARE(UxWidgetPosManager::instance()->skin().url(), dir);
}

VE_TEST_MAIN_APP(TestUpdaterFramework, VeApplication)
#include "tst_updaterframework.moc"
