/*
 * Exercises the main window: its size, dialog frame, closing, keys, skin properties, update
 * checks, and skin and font menus. initTestCase starts a local update server, points the
 * preferences at it and builds the skins; init then resets the skin model and the skin preferences
 * for each test. A test builds its window with makeWindow, triggers menu entries or calls slots by
 * name, and compares the window, the skin model and the stored preferences. Model and preferences
 * outlive the window, so a second window shows what happens at the next start.
 */
#include "../onlineupdate/olsfixture.h"
#include "onlineupdate/dornupdatewindow.h"
#include "uitestwindow.h"
#include "uxmenuex.h"
#include "uxmessagebox.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetsizinghelper.h"
#include "veclock.h"
#include "verandom.h"
#include "vetestmain.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

// Takes the first entry whose text is exactly equal, so Large does not find Extra Large. The
// result is null when nothing matches, and the tests use it without a check, so the name must
// exist in the menu.
QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList texts(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Waits for a message box below frame and hands it to fn once. Call it before the action that
// opens the box, because that action returns only after the box is closed, and the timer fires in
// the event loop that runs meanwhile. fn has to close the box, or the action keeps waiting.
void whenBoxShown(QWidget *frame, std::function<void(UxMessageBox *)> fn)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, frame, fn] {
        auto *box = frame->findChild<UxMessageBox *>();
        if (!box || !box->isVisible())
            return;
        // Stopped before fn runs, because fn may process events and a second timeout would call it
        // again. The timer is deleted later, as it is still emitting its signal here.
        timer->stop();
        timer->deleteLater();
        fn(box);
    });
    timer->start();
}

// These preferences decide the skin and font at start. Removing them gives a test the state of a
// first start.
const QStringList kSkinKeys = {"skin_randomized", "last_skin", "last_font_size",
                               "last_font_family"};

} // namespace

class TestUxMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultSizeAndTimer();
    void fixedSize();
    void dlgFrameGeometry_data();
    void dlgFrameGeometry();
    void close_data();
    void close();
    void keys();
    void contentMargin_data();
    void contentMargin();
    void sizingWidthsAreClassWide();
    void updateDue_data();
    void updateDue();
    void automaticCheck_data();
    void automaticCheck();
    void manualCheck();
    void menuTree();
    void helpMenu();
    void startSkin_data();
    void startSkin();
    void chooseSkinFromMenu();
    void unknownSkinFolderChangesNothing();
    void fontSize();
    void fontFamilies();
    void restoreDefaultFont();
    // Last: it fills the skin list from another folder.
    void onlyTheNativeSkin();

private:
    UiTestWindow *makeWindow(bool initialize);
    void useRoot(const QString &root);

    VePref *m_pref = nullptr;
    VeUpdateServer m_server;
    QString m_root;
    // makeWindow sets it and cleanup deletes it. A test that deletes it earlier must set it to
    // null or make a new window, or it would be deleted twice.
    UiTestWindow *m_window = nullptr;
};

void TestUxMainWindow::initTestCase()
{
    m_pref = UiTest::setUpPref(this);
    QVERIFY(m_server.start());
    OlsFixture::useBuiltLibrary();
    m_pref->setUpdateUrl(m_server.serviceUrl());
    dornUpdateWindow::registerFactory();
    m_root = UiTest::buildSkinRoot(QStringLiteral("skins"),
                                   {QStringLiteral("default"), QStringLiteral("blue"),
                                    QStringLiteral("darkblue"), QStringLiteral("native")});
    // A skin of its own font size, for the font menu's check marks.
    VeTestWorld::instance()->writeFile(
        m_root + QStringLiteral("/blue/skin.css"),
        "/*<--\nname=blue\nname_zh_CN=blue\nsystitlebar=false\nfont_size_level=4\n"
        "-->*/\nQWidget#blue{}\n");
}

void TestUxMainWindow::useRoot(const QString &root)
{
    // A refilled list keeps its current skin unloaded; refill only on a change.
    if (UiTest::model()->skinRootDir() != root)
        UiTest::model()->setSkinRootDir(root);
}

void TestUxMainWindow::init()
{
    useRoot(m_root);
    QVERIFY(UiTest::useSkin(0));
    for (const QString &key : kSkinKeys)
        m_pref->removeGroupValue(key);
    // A fixed seed makes the random skin draws repeatable.
    VeRandom::seed(7);
}

void TestUxMainWindow::cleanup()
{
    delete m_window;
    m_window = nullptr;
    // A null time replaces the one that automaticCheck fixes, so it does not carry over into the
    // next test.
    VeClock::setFixedTime(QDateTime());
}

// Does not delete an earlier window, so a test that needs a second one deletes the first itself.
UiTestWindow *TestUxMainWindow::makeWindow(bool initialize)
{
    m_window = new UiTestWindow(initialize);
    return m_window;
}

void TestUxMainWindow::defaultSizeAndTimer()
{
    makeWindow(true);
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The height is 750 unless the screen is lower than 890. A screen height of 800 gives 660, one
    // of 1080 gives 750.
    QCOMPARE(m_window->widgetFrame()->size(), QSize(528, qMin(750, screenHeight - 140)));
    QCOMPARE(m_window->objectName(), QStringLiteral("mainwindow"));
    QVERIFY(m_window->widgetFrame() != m_window);
    QVERIFY(m_window->widgetFrame()->property("maximized_mainwindow").toBool());
    QVERIFY(m_window->quitOnClose());
    auto *timer = m_window->findChild<QTimer *>(QStringLiteral("checkUpdateTimer"));
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QCOMPARE(timer->interval(), 120000);
    QCOMPARE(m_window->myFixedSize(), QSize(-1, -1));
    QCOMPARE(m_window->dlgFrame()->objectName(), QStringLiteral("dlgfm"));
    QCOMPARE(m_window->dlgFrame()->parentWidget(), m_window->centralWidget());
    QVERIFY(m_window->dlgFrame()->isHidden());
    // The moving helper goes with its window.
    QPointer<UxWidgetMovingHelper> mover = m_window->movingHelper();
    QVERIFY(mover);
    delete m_window;
    m_window = nullptr;
    QVERIFY(mover.isNull());
}

void TestUxMainWindow::fixedSize()
{
    makeWindow(false);
    m_window->show(true);
    m_window->setMyFixedSize(QSize(420, 360));
    QCOMPARE(m_window->myFixedSize(), QSize(420, 360));
    QCOMPARE(m_window->widgetFrame()->frameGeometry().size(), QSize(420, 360));
    // A fixed size has to switch off sizing at the borders too, or the user could still change it
    // by dragging.
    QVERIFY(!m_window->sizingHelper()->sizingEnabled());
}

void TestUxMainWindow::dlgFrameGeometry_data()
{
    QTest::addColumn<bool>("native");
    QTest::newRow("framed skin") << false;
    QTest::newRow("native skin") << true;
}

// With a framed skin the dialog frame covers the central widget plus one pixel on the left and
// right: a central width of 480 gives x -1 and width 482. With the native skin it is measured from
// the whole window, starts 10 pixels further left, and is 200 wider and 100 higher.
void TestUxMainWindow::dlgFrameGeometry()
{
    QFETCH(bool, native);
    makeWindow(true);
    m_window->widgetFrame()->resize(480, 640);
    m_window->show(true);
    m_window->dlgFrame()->show();
    // The frame follows the skin switch by itself.
    QVERIFY(UiTest::useSkin(native ? UiTest::model()->rowCount() - 1 : 1));
    QCOMPARE(UiTest::model()->currentSkin()->isNative(), native);
    const QWidget *central = m_window->centralWidget();
    // Computed after the switch, because a new skin can change the sizes this is based on.
    const QRect expected = native ? QRect(-10, 0, m_window->width() + 200, m_window->height() + 100)
                                  : QRect(-1, 0, central->width() + 2, central->height());
    QCOMPARE(m_window->dlgFrame()->geometry(), expected);
    // And the window's resizing.
    m_window->widgetFrame()->resize(500, 600);
    const QRect resized = native ? QRect(-10, 0, m_window->width() + 200, m_window->height() + 100)
                                 : QRect(-1, 0, central->width() + 2, central->height());
    QTRY_COMPARE(m_window->dlgFrame()->geometry(), resized);
}

void TestUxMainWindow::close_data()
{
    QTest::addColumn<bool>("initialized");
    QTest::addColumn<bool>("viaExit");
    QTest::newRow("initialized quits") << true << false;
    QTest::newRow("exit entry quits") << true << true;
    QTest::newRow("never initialized hides") << false << false;
}

// Closing stores size, position and layout in each row. An initialized window then counts one quit
// and its frame stays visible, while a window that was never initialized is hidden without a quit.
void TestUxMainWindow::close()
{
    QFETCH(bool, initialized);
    QFETCH(bool, viaExit);
    // Removed first, so finding these keys afterwards shows that this close wrote them.
    m_pref->removeGroupValue(QStringLiteral("mainwindow_size"));
    m_pref->removeGroupValue(QStringLiteral("mainwindow_layout"));
    makeWindow(initialized);
    m_window->show(true);
    m_window->widgetFrame()->resize(400, 500);
    if (viaExit) {
        actionNamed(m_window->settingsMenu(), QStringLiteral("Exit"))->trigger();
    } else {
        // Through the outer frame, as the system close button does.
        m_window->widgetFrame()->close();
    }
    QCOMPARE(m_window->quits, initialized ? 1 : 0);
    QCOMPARE(m_window->widgetFrame()->isVisible(), initialized);
    QVERIFY(m_pref->hasKey(QStringLiteral("mainwindow_size")));
    QVERIFY(m_pref->hasKey(QStringLiteral("mainwindow_position")));
    QVERIFY(!m_pref->value(QStringLiteral("mainwindow_layout")).toByteArray().isEmpty());
}

void TestUxMainWindow::keys()
{
    makeWindow(true);
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    m_window->keyPressEvent(&f1);
    QCOMPARE(m_window->helpTopics, 1);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    m_window->keyPressEvent(&other);
    QCOMPARE(m_window->helpTopics, 1);
}

Q_DECLARE_METATYPE(QMargins)

void TestUxMainWindow::contentMargin_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reads");
    QTest::addColumn<QMargins>("layout");
    // The text is read as top, right, bottom, left, so 1,2,3,4 becomes a left margin of 4, then 1,
    // 2 and 3. A list with another number of parts leaves the layout at 3 on each side.
    QTest::newRow("four") << "1,2,3,4"
                          << "1,2,3,4" << QMargins(4, 1, 2, 3);
    QTest::newRow("three") << "1,2,3"
                           << "0,-1,-1,0" << QMargins(3, 3, 3, 3);
    QTest::newRow("empty") << ""
                           << "0,-1,-1,0" << QMargins(3, 3, 3, 3);
}

void TestUxMainWindow::contentMargin()
{
    QFETCH(QString, text);
    QFETCH(QString, reads);
    QFETCH(QMargins, layout);
    makeWindow(true);
    QCOMPARE(m_window->contentMargin(), QStringLiteral("0,-1,-1,0"));
    QCOMPARE(m_window->centralWidget()->contentsMargins(), QMargins(0, 0, 0, 0));
    m_window->setProperty("contentMargin", text);
    QCOMPARE(m_window->contentMargin(), reads);
    QCOMPARE(m_window->centralWidget()->layout()->contentsMargins(), layout);
}

// Setting the property on one window writes static members of UxWidgetSizingHelper. The old values
// are put back at the end, as the new ones would outlive the window and reach later tests.
void TestUxMainWindow::sizingWidthsAreClassWide()
{
    makeWindow(false);
    const int border = UxWidgetSizingHelper::m_borderWidth;
    const int corner = UxWidgetSizingHelper::m_cornerWidth;
    m_window->setProperty("borderWidth", 9);
    m_window->setProperty("cornerWidth", 15);
    QCOMPARE(UxWidgetSizingHelper::m_borderWidth, 9);
    QCOMPARE(UxWidgetSizingHelper::m_cornerWidth, 15);
    QCOMPARE(m_window->property("cornerWidth").toInt(), 15);
    UxWidgetSizingHelper::m_borderWidth = border;
    UxWidgetSizingHelper::m_cornerWidth = corner;
}

void TestUxMainWindow::updateDue_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("due");
    QTest::newRow("never checked") << "" << 1 << true;
    QTest::newRow("yesterday, interval 1") << "2026-12-20" << 1 << true;
    QTest::newRow("today, interval 1") << "2026-12-21" << 1 << false;
    QTest::newRow("today, interval 0") << "2026-12-21" << 0 << true;
    QTest::newRow("two days ago, interval 3") << "2026-12-19" << 3 << false;
    QTest::newRow("a week ago, interval 7") << "2026-12-14" << 7 << true;
    QTest::newRow("other format") << "21.12.2026" << 1 << true;
    // The format is right but the month has no such day, so the text counts as unreadable and a
    // check is due.
    QTest::newRow("not a date") << "2026-02-30" << 1 << true;
    // A last date four days ahead gives -4 >= 1, so nothing is due.
    QTest::newRow("in the future") << "2026-12-25" << 1 << false;
}

// A check is due when the last date cannot be read or lies at least interval days back. Yesterday
// with interval 1 gives 1 >= 1 and is due; two days ago with interval 3 gives 2 >= 3 and is not.
void TestUxMainWindow::updateDue()
{
    QFETCH(QString, last);
    QFETCH(int, interval);
    QFETCH(bool, due);
    QCOMPARE(UxMainWindow::isUpdateCheckDue(last, interval, QDate(2026, 12, 21)), due);
}

void TestUxMainWindow::automaticCheck_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("never checked") << "" << true << true << "2026-12-21";
    // The day is stored although no check ran, so with updates switched off the slot still marks
    // today as done.
    QTest::newRow("never checked, updates off") << "" << false << false << "2026-12-21";
    QTest::newRow("yesterday") << "2026-12-20" << true << true << "2026-12-21";
    QTest::newRow("today: nothing") << "2026-12-21" << true << false << "2026-12-21";
    QTest::newRow("unreadable date") << "x" << true << true << "2026-12-21";
}

void TestUxMainWindow::automaticCheck()
{
    QFETCH(QString, last);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(QString, stored);
    // Fixes today, so the expected dates in the table can be plain text.
    VeClock::setFixedTime(QDateTime(QDate(2026, 12, 21), QTime(9, 30), Qt::UTC));
    m_pref->removeGroupValue(QStringLiteral("auto_check_update_last"));
    // An empty last leaves the key out altogether, so the row is a real first start and not an
    // empty stored value.
    if (!last.isEmpty())
        m_pref->setValue(QStringLiteral("auto_check_update_last"), last);
    m_pref->setValue(QStringLiteral("update_enable"), enabled);
    m_server.clearRequests();
    makeWindow(true);
    // Calls the slot directly instead of waiting two minutes for the timer.
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_checkUpdate_timeout"));
    QCOMPARE(m_pref->value(QStringLiteral("auto_check_update_last")).toString(), stored);
    auto *update = qobject_cast<dornUpdateWindow *>(m_window->updateWindow());
    QCOMPARE(update != nullptr, checked);
    // The automatic check asks the service at once; nothing is new for this
    // product, so nothing shows.
    QCOMPARE(m_server.requests(VeUpdateServer::Service).size(), checked ? 1 : 0);
    if (update) {
        QCOMPARE(update->productKey(), m_pref->serviceProductKey());
        QCOMPARE(update->version(), m_pref->appVersion());
        QCOMPARE(update->appName(), m_pref->appName());
        QCOMPARE(update->serviceUrl(), m_pref->updateUrl());
        QCOMPARE(update->objectName(), QStringLiteral("ve_updatewindow"));
        QCOMPARE(update->widgetFrame()->objectName(), QStringLiteral("uxfc_updatewindow_frame"));
        QVERIFY(!update->widgetFrame()->isVisible());
        QVERIFY(!update->checkDialog());
        QVERIFY(!update->quitOnClose());
    }
    m_pref->removeGroupValue(QStringLiteral("update_enable"));
}

// A manual check opens a dialog first and asks the server only when its timer runs out. Closing
// the dialog early therefore cancels the request, and the date of the last check stays unset.
void TestUxMainWindow::manualCheck()
{
    m_pref->removeGroupValue(QStringLiteral("auto_check_update_last"));
    makeWindow(true);
    m_window->show(true);
    m_server.clearRequests();
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_helpCheckUpdate"));
    auto *update = qobject_cast<dornUpdateWindow *>(m_window->updateWindow());
    QVERIFY(update);
    QPointer<dorncheckupdate> dialog = update->checkDialog();
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(update->checkTimer()->isActive());
    // A second request while the dialog is up only brings it forward.
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_helpCheckUpdate"));
    QCOMPARE(update->checkDialog(), dialog.data());
    // Closed before its three seconds are up: the service is never asked.
    dialog->close();
    QVERIFY(!update->checkTimer()->isActive());
    // Gives a request that was sent after all some time to arrive before the list is read.
    QTest::qWait(50);
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!m_pref->hasKey(QStringLiteral("auto_check_update_last")));
    // Closing the update window only hides it.
    update->widgetFrame()->show();
    update->widgetFrame()->close();
    QVERIFY(!update->widgetFrame()->isVisible());
    QCOMPARE(m_window->quits, 0);
}

void TestUxMainWindow::menuTree()
{
    makeWindow(true);
    QCOMPARE(texts(m_window->settingsMenu()),
             (QStringList{"Skin", "Font", "-", "Help", "-", "Exit"}));
    // Entry 0 is the random choice, so a skin sits one place after its model row: blue is row 1
    // and entry 2.
    QCOMPARE(texts(m_window->skinMenu()),
             (QStringList{"randomized skin", "default", "blue", "darkblue",
                          UiTest::model()->skin(3)->name(QStringLiteral("zh_CN"))}));
    for (QAction *action : m_window->skinMenu()->actions()) {
        QVERIFY(action->isCheckable());
        QCOMPARE(action->actionGroup(), m_window->skinGroup());
    }
    QCOMPARE(m_window->skinMenu()->actions().at(2)->data().toString(), m_root + "/blue");

    const QList<QAction *> font = m_window->fontMenu()->actions();
    // Five recent families, a separator, two commands, another separator and five sizes: 5 + 1 + 2
    // + 1 + 5 = 14.
    QCOMPARE(font.size(), 14);
    for (int i = 0; i < 5; ++i)
        QVERIFY(!font.at(i)->isVisible() && font.at(i)->isCheckable());
    QVERIFY(font.at(5)->isSeparator());
    QCOMPARE(font.at(5), m_window->recentFontSeparator());
    QCOMPARE(font.at(6)->text(), QStringLiteral("Choose Font..."));
    QCOMPARE(font.at(7)->text(), QStringLiteral("Restore Default"));
    QVERIFY(font.at(8)->isSeparator());
    const QStringList sizes = {"Extra Large", "Large", "Normal", "Samll", "Extra Small"};
    for (int level = 1; level <= 5; ++level) {
        // Position 8 is the separator, so level 1 is at 9 and level 5 at 13, the last entry.
        QAction *action = font.at(8 + level);
        QCOMPARE(action->text(), sizes.at(level - 1));
        QCOMPARE(action->data().toInt(), level);
        QCOMPARE(action->actionGroup(), m_window->fontSizeGroup());
    }
    QCOMPARE(texts(m_window->helpMenu()), (QStringList{"Official Website", "About"}));
}

void TestUxMainWindow::helpMenu()
{
    makeWindow(true);
    m_window->show(true);
    actionNamed(m_window->helpMenu(), QStringLiteral("Official Website"))->trigger();
    QCOMPARE(m_window->openedUrls, QStringList{UxMainWindow::officialWebsite()});

    QString text;
    QString title;
    int height = 0;
    // Set up before the About entry is triggered. The values are copied out here, as the box may
    // be gone once trigger returns.
    whenBoxShown(m_window->dlgFrame(), [&](UxMessageBox *box) {
        text = box->textLabel()->text();
        title = box->windowTitle();
        height = box->frameGeometry().height();
        QVERIFY(!box->isWindow());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    actionNamed(m_window->helpMenu(), QStringLiteral("About"))->trigger();
    QCOMPARE(title, QStringLiteral("About"));
    QCOMPARE(height, 200);
    // Passing the three strings in one arg call replaces the markers in a single pass, so a
    // percent sign inside a name is not taken for another marker.
    QCOMPARE(text, QStringLiteral("Product Name:%1<br>Product Code:%2<br>Version:%3")
                       .arg(m_pref->appName().toHtmlEscaped(), m_pref->appKey().toHtmlEscaped(),
                            m_pref->appVersion().toHtmlEscaped()));
}

void TestUxMainWindow::startSkin_data()
{
    QTest::addColumn<QVariant>("randomized");
    QTest::addColumn<QString>("lastSkin");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("checked");
    QTest::newRow("first start takes the first row") << QVariant() << ""
                                                     << "default"
                                                     << "default";
    QTest::newRow("stored skin") << QVariant(false) << "darkblue"
                                 << "darkblue"
                                 << "darkblue";
    // darkblue ends in blue, so the stored name must match a whole folder name and not just the
    // end of a path.
    QTest::newRow("blue is not darkblue") << QVariant(false) << "blue"
                                          << "blue"
                                          << "blue";
    QTest::newRow("removed folder changes nothing") << QVariant(false) << "nosuch"
                                                    << "darkblue"
                                                    << "";
    QTest::newRow("randomized never draws the native skin") << QVariant(true) << "blue"
                                                            << "*"
                                                            << "*";
}

void TestUxMainWindow::startSkin()
{
    QFETCH(QVariant, randomized);
    QFETCH(QString, lastSkin);
    QFETCH(QString, current);
    QFETCH(QString, checked);
    // Starts from darkblue, so a start that changes nothing shows as darkblue and cannot be
    // mistaken for a fall back to the first row.
    QVERIFY(UiTest::useSkin(2));
    for (const QString &key : kSkinKeys)
        m_pref->removeGroupValue(key);
    if (randomized.isValid())
        m_pref->setValue(QStringLiteral("skin_randomized"), randomized);
    if (!lastSkin.isEmpty())
        m_pref->setValue(QStringLiteral("last_skin"), lastSkin);
    m_pref->setValue(QStringLiteral("last_font_size"), 2);

    // One draw could miss the native skin by chance, so the random row builds eight windows in
    // turn.
    for (int round = 0; round < (current == QLatin1String("*") ? 8 : 1); ++round) {
        delete m_window;
        makeWindow(true);
        UxSkin *skin = UiTest::model()->currentSkin();
        QVERIFY(skin);
        QStringList marked;
        for (QAction *action : m_window->skinMenu()->actions()) {
            // The entry's data is a skin URL, which can carry font settings, so it is reduced to
            // the folder before the last path part is compared.
            if (action->isChecked())
                marked << UxSkin::dirFromUrl(action->data().toString()).section('/', -1);
        }
        if (current == QLatin1String("*")) {
            QVERIFY(!skin->isNative());
            QCOMPARE(marked, QStringList{skin->dirName()});
        } else {
            QCOMPARE(skin->dirName(), current);
            QCOMPARE(marked, checked.isEmpty() ? QStringList() : QStringList{checked});
        }
        // The stored level 2 is applied together with the skin. With the folder gone no skin is
        // applied, so there is no level to compare.
        if (!checked.isEmpty())
            QCOMPARE(UxSkin::fontSizeLevelFromUrl(skin->url()), 2);
    }
}

// Choosing an entry switches the model, emits skinIndexChanged once and stores folder, font size
// and family for the next start. The index counts menu entries, so blue is 2 although its model
// row is 1.
void TestUxMainWindow::chooseSkinFromMenu()
{
    makeWindow(true);
    QSignalSpy index(m_window, &UxMainWindow::skinIndexChanged);
    m_window->skinMenu()->actions().at(2)->trigger();
    UxSkin *blue = UiTest::model()->currentSkin();
    QCOMPARE(blue->dirName(), QStringLiteral("blue"));
    QCOMPARE(index.count(), 1);
    QCOMPARE(index.at(0).at(0).toInt(), 2);
    QCOMPARE(m_window->skinIndex(), 2);
    QCOMPARE(m_pref->value(QStringLiteral("skin_randomized")).toBool(), false);
    QCOMPARE(m_pref->value(QStringLiteral("last_skin")).toString(), QStringLiteral("blue"));
    QCOMPARE(m_pref->value(QStringLiteral("last_font_size")).toInt(),
             UxSkin::fontSizeLevelFromUrl(blue->url()));
    QCOMPARE(m_pref->value(QStringLiteral("last_font_family")).toString(),
             UxSkin::fontFamilyFromUrl(blue->url()));
    // The check mark follows the index when the menu opens.
    m_window->skinMenu()->actions().at(3)->setChecked(true);
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_menuSkinAboutToShow"));
    QVERIFY(m_window->skinMenu()->actions().at(2)->isChecked());

    // The random entry reports its own index 0, not that of the skin it drew.
    m_window->skinMenu()->actions().at(0)->trigger();
    QCOMPARE(index.count(), 2);
    QCOMPARE(index.at(1).at(0).toInt(), 0);
    QCOMPARE(m_pref->value(QStringLiteral("skin_randomized")).toBool(), true);
    QVERIFY(!UiTest::model()->currentSkin()->isNative());
}

void TestUxMainWindow::unknownSkinFolderChangesNothing()
{
    makeWindow(true);
    UxSkin *before = UiTest::model()->currentSkin();
    // A change that went through would store the font size of the new skin, so a 5 that is still
    // there shows that nothing was written.
    m_pref->setValue(QStringLiteral("last_font_size"), 5);
    m_pref->setValue(QStringLiteral("skin_randomized"), false);
    m_window->changeSkin(m_root + QStringLiteral("/nosuch"));
    QCOMPARE(UiTest::model()->currentSkin(), before);
    QCOMPARE(m_pref->value(QStringLiteral("last_font_size")).toInt(), 5);
    QCOMPARE(m_pref->value(QStringLiteral("skin_randomized")).toBool(), false);
}

// A random draw leaves out native skins, and here there is nothing else; the stored skin is not in
// the list either. The start and the call with an empty folder must still end with the one skin
// there is.
void TestUxMainWindow::onlyTheNativeSkin()
{
    useRoot(UiTest::buildSkinRoot(QStringLiteral("native-only"), {QStringLiteral("native")}));
    QCOMPARE(UiTest::model()->rowCount(), 1);
    m_pref->setValue(QStringLiteral("skin_randomized"), true);
    m_pref->setValue(QStringLiteral("last_skin"), QStringLiteral("gone"));
    makeWindow(true);
    m_window->changeSkin(QString());
    QCOMPARE(UiTest::model()->currentSkin(), UiTest::model()->skin(0));
}

void TestUxMainWindow::fontSize()
{
    makeWindow(true);
    QSignalSpy changed(UiTest::model(), &UxSkinItemModel::fontSizeChanged);
    actionNamed(m_window->fontMenu(), QStringLiteral("Large"))->trigger();
    QCOMPARE(m_pref->value(QStringLiteral("last_font_size")).toInt(), 2);
    QCOMPARE(UxSkin::fontSizeLevelFromUrl(UiTest::model()->currentSkinUrl()), 2);
    QCOMPARE(changed.count(), 1);

    QAction *small = actionNamed(m_window->fontMenu(), QStringLiteral("Extra Small"));
    // Only moves the mark. No action is triggered, so the size is still Large when the menu is
    // prepared and the mark has to go back.
    small->setChecked(true);
    QVERIFY(QMetaObject::invokeMethod(m_window, "on_menuSkinFontFamilyAboutToShow"));
    QVERIFY(actionNamed(m_window->fontMenu(), QStringLiteral("Large"))->isChecked());
    QVERIFY(!small->isChecked());
    QVERIFY(!m_window->recentFontSeparator()->isVisible());
}

void TestUxMainWindow::fontFamilies()
{
    makeWindow(true);
    QAction *choose = actionNamed(m_window->fontMenu(), QStringLiteral("Choose Font..."));
    m_window->scriptedFamilies = QStringList{"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"};
    for (int i = 0; i < 6; ++i)
        choose->trigger();
    // The list is newest first and holds five, so the sixth choice pushes out Alpha.
    QCOMPARE(m_window->recentFontFamilies(),
             (QStringList{"Zeta", "Epsilon", "Delta", "Gamma", "Beta"}));
    m_window->scriptedFamilies = QStringList{"Gamma"};
    choose->trigger();
    // A family that is already listed moves to the front and is not added twice, so Beta keeps its
    // place at the end.
    QCOMPARE(m_window->recentFontFamilies(),
             (QStringList{"Gamma", "Zeta", "Epsilon", "Delta", "Beta"}));
    QCOMPARE(m_pref->value(QStringLiteral("last_font_family")).toString(), QStringLiteral("Gamma"));
    QCOMPARE(UxSkin::fontFamilyFromUrl(UiTest::model()->currentSkinUrl()), QStringLiteral("Gamma"));

    // A cancelled chooser changes nothing.
    m_window->scriptedFamilies.clear();
    choose->trigger();
    QCOMPARE(m_window->recentFontFamilies().first(), QStringLiteral("Gamma"));
    QCOMPARE(m_pref->value(QStringLiteral("last_font_family")).toString(), QStringLiteral("Gamma"));

    QVERIFY(QMetaObject::invokeMethod(m_window, "on_menuSkinFontFamilyAboutToShow"));
    const QList<QAction *> recent = m_window->recentFontActions();
    for (int i = 0; i < 5; ++i) {
        QVERIFY(recent.at(i)->isVisible());
        // The recent entries share one text, so the family can be told only from the data.
        QCOMPARE(recent.at(i)->text(), UxMenuEx::FontMenu);
        QCOMPARE(recent.at(i)->data().toString(), m_window->recentFontFamilies().at(i));
        QCOMPARE(recent.at(i)->isChecked(), i == 0);
    }
    QVERIFY(m_window->recentFontSeparator()->isVisible());

    // A recent entry switches without reordering the list.
    recent.at(3)->trigger();
    QCOMPARE(m_pref->value(QStringLiteral("last_font_family")).toString(), QStringLiteral("Delta"));
    QCOMPARE(UxSkin::fontFamilyFromUrl(UiTest::model()->currentSkinUrl()), QStringLiteral("Delta"));
    QCOMPARE(m_window->recentFontFamilies().first(), QStringLiteral("Gamma"));

    // The menu paints the samples.
    m_window->fontMenu()->popup(QPoint(10, 10));
    QTRY_VERIFY(m_window->fontMenu()->isVisible());
    // grab renders the menu into a pixmap, which makes its paint code run.
    QVERIFY(!m_window->fontMenu()->grab().isNull());
    m_window->fontMenu()->hide();
}

// Blue declares level 4 and the menu then sets 1. Restore Default leaves the plain folder as the
// URL, so 4 applies again, while 3 is stored. The next window reads that 3 and applies it to blue.
void TestUxMainWindow::restoreDefaultFont()
{
    makeWindow(true);
    m_window->skinMenu()->actions().at(2)->trigger();
    actionNamed(m_window->fontMenu(), QStringLiteral("Extra Large"))->trigger();
    // Created after the size was changed, so it counts only what Restore Default emits.
    QSignalSpy changed(UiTest::model(), &UxSkinItemModel::fontSizeChanged);
    actionNamed(m_window->fontMenu(), QStringLiteral("Restore Default"))->trigger();
    QCOMPARE(m_pref->value(QStringLiteral("last_font_size")).toInt(), 3);
    QCOMPARE(m_pref->value(QStringLiteral("last_font_family")).toString(), QString());
    UxSkin *skin = UiTest::model()->currentSkin();
    QCOMPARE(UiTest::model()->currentSkinUrl(), skin->dir());
    // The skin's own level applies now; the stored 3 only at the next start.
    QCOMPARE(skin->fontSizeLevel(), 4);
    QCOMPARE(changed.count(), 0);
    delete m_window;
    makeWindow(true);
    QCOMPARE(UxSkin::fontSizeLevelFromUrl(UiTest::model()->currentSkinUrl()), 3);
}

VE_TEST_MAIN_APP(TestUxMainWindow, VeApplication)
#include "tst_uxmainwindow.moc"
