/*
 * Exercises the framework's window widgets: how flags are worked out, how margin strings are read,
 * how geometry is stored and restored, how a skin switch rebuilds a window, and which events pass
 * between a frame and the window it carries. A single preference object and a single set of skins
 * are made before the first test and shared by the rest. Geometry tests reach the preferences
 * through keys made of the window's object name and a suffix such as _size, so each of them uses a
 * name of its own. Checks on real windows first wait for exposure or activation, because the
 * platform delivers both through the event loop.
 */
#include "uxskinfixture.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidget.h"
#include "uxwidgetframe.h"
#include "uxwidgethelper.h"
#include "uxwindowevent.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Records the events a frame relays to the window it carries.
class Recorder : public QWidget
{
public:
    // Event type numbers in order of arrival. Tests clear the list or take its last entry to
    // separate the step they check from what came before.
    QList<int> types;
    // The answer given to a close event. It stays true in frameClose, which shows that a frame
    // stays open even when its window accepts.
    bool acceptClose = true;

protected:
    bool event(QEvent *e) override
    {
        const int t = e->type();
        // The framework's own events are recognised by range, so whatever is numbered between the
        // two bounds is recorded too. Moving either enumerator would change what the tests see.
        if (t == QEvent::Close ||
            (t >= UxWindowEvent::MainWindowActivated && t <= UxWindowEvent::ShowRequest))
            types << t;
        // A close is answered here and does not reach QWidget's own handling. Returning true only
        // says the event was handled; the accepted flag carries the decision back to the sender.
        if (t == QEvent::Close) {
            e->setAccepted(acceptClose);
            return true;
        }
        return QWidget::event(e);
    }
};

// Turns stored bytes into lower-case hex digits, so that a failed comparison prints something
// readable. An unset value gives an empty result.
QByteArray hex(const QVariant &v)
{
    return v.toByteArray().toHex();
}

// The part of the primary screen left over by panels and task bars. Centring, clamping and
// maximising are all measured against it.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestUxWidget : public QObject
{
    Q_OBJECT

private:
    // Owned by the test object through its QObject parent, and also handed to the application, so
    // tests can read back what the windows have stored.
    VePref *m_pref = nullptr;
    UxSkinFixture m_skins;

private slots:
    void initTestCase()
    {
        m_pref = new VePref(this);
        VeApplication::veInstance()->setPref(m_pref);
        m_pref->setValue(QStringLiteral("disable_css_cache"), true);
        m_skins.build();
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
        // with a null skin.
        QVERIFY(m_skins.framed && m_skins.plain && m_skins.native);
        QVERIFY(UxSkinFixture::use(m_skins.framed));
    }

    // Runs before every test, because skinSwitchTitleBar ends on the native skin and a failed
    // check may leave another skin in use.
    void init() { UxSkinFixture::use(m_skins.framed); }

    // The rows show three rules. A window whose caller did not pass CustomizeWindowHint gains the
    // system menu, customise and close hints; a caller who did pass it keeps exactly the given
    // hints plus Qt::Window; class names outside the Ux family come back unchanged.
    void windowFlags_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        // The hints added to windows that were not customised. UxMainWindow with no flags at all
        // gains the minimise and maximise hints on top of these.
        const int sys =
            Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
        QTest::newRow("main window, no flags")
            << "UxMainWindow" << 0
            << int(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::CustomizeWindowHint |
                   Qt::WindowCloseButtonHint);
        // CustomizeWindowHint means the caller has picked the buttons, so no close or system menu
        // hint is added.
        QTest::newRow("main window, customised")
            << "UxMainWindow" << int(Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint)
            << int(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint);
        QTest::newRow("main window, not customised")
            << "UxMainWindow" << int(Qt::WindowMinimizeButtonHint)
            << int(Qt::Window | Qt::WindowMinimizeButtonHint | sys);
        QTest::newRow("dialog, no flags") << "UxDialog" << 0 << int(Qt::Window | sys);
        QTest::newRow("dialog, customised") << "UxDialog" << int(Qt::CustomizeWindowHint)
                                            << int(Qt::Window | Qt::CustomizeWindowHint);
        QTest::newRow("widget window") << "UxWidget" << int(Qt::Window) << int(Qt::Window | sys);
        // Without Qt::Window a UxWidget is an embedded child: the result is the frameless hint
        // alone, and even a given WindowStaysOnTopHint is dropped, as the next row shows.
        QTest::newRow("widget, no flags") << "UxWidget" << 0 << int(Qt::FramelessWindowHint);
        QTest::newRow("widget, tool hint without window")
            << "UxWidget" << int(Qt::WindowStaysOnTopHint) << int(Qt::FramelessWindowHint);
        QTest::newRow("other class") << "QWidget" << int(Qt::Tool) << int(Qt::Tool);
        QTest::newRow("other class, none") << "Other" << 0 << 0;
    }

    void windowFlags()
    {
        QFETCH(QString, className);
        QFETCH(int, given);
        QFETCH(int, expected);
        QCOMPARE(int(UxWidgetHelper::calculateWindowFlags(Qt::WindowFlags(given), className)),
                 expected);
    }

    // A margin string counts only if it splits into exactly four parts; otherwise the old value
    // stays. Inside a string of four, a part that is empty or not a number reads as 0, so
    // "1,x,3,4" becomes "1,0,3,4".
    void marginProperties_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        // The same rows run against the widget and the frame. The "frame:" prefix is a marker for
        // the test function and not part of the property name.
        for (const QByteArray &p :
             {QByteArray("skinMaskMargin"), QByteArray("frame:skinMaskMargin")}) {
            QTest::newRow(p + " four numbers") << p << "5,9,9,5"
                                               << "1,2,3,4"
                                               << "1,2,3,4";
            QTest::newRow(p + " three numbers") << p << "5,9,9,5"
                                                << "1,2,3"
                                                << "5,9,9,5";
            QTest::newRow(p + " five numbers") << p << "5,9,9,5"
                                               << "1,2,3,4,5"
                                               << "5,9,9,5";
            QTest::newRow(p + " empty") << p << "5,9,9,5"
                                        << ""
                                        << "5,9,9,5";
            QTest::newRow(p + " not a number") << p << "5,9,9,5"
                                               << "1,x,3,4"
                                               << "1,0,3,4";
            QTest::newRow(p + " empty part") << p << "5,9,9,5"
                                             << "1,,3,4"
                                             << "1,0,3,4";
        }
        // This property starts from a different default, and its -1 entries come back unchanged
        // when a string of three parts is refused.
        QTest::newRow("contentMargin four") << QByteArray("contentMargin") << "0,-1,-1,0"
                                            << "1,2,3,4"
                                            << "1,2,3,4";
        QTest::newRow("contentMargin three") << QByteArray("contentMargin") << "0,-1,-1,0"
                                             << "1,2,3"
                                             << "0,-1,-1,0";
    }

    // Goes through the property system by name instead of calling setters. An undeclared name
    // would read as an empty string, so the first comparison also proves that the property exists.
    void marginProperties()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, initial);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        UxWidget widget;
        // A frame can be built with neither parent nor carried window. Both objects are made for
        // every row, and the prefix picks the one under test.
        UxWidgetFrame frame(nullptr, nullptr);
        QObject *target = &widget;
        if (property.startsWith("frame:")) {
            target = &frame;
            // Drops the six characters of "frame:", leaving skinMaskMargin.
            property = property.mid(6);
        }
        QCOMPARE(target->property(property.constData()).toString(), initial);
        target->setProperty(property.constData(), given);
        QCOMPARE(target->property(property.constData()).toString(), expected);
    }

    void contentMarginSetsLayout()
    {
        UxWidget widget;
        // The layout is installed before the margin is set, so the setter has a layout to pass the
        // values to.
        auto *layout = new QVBoxLayout(&widget);
        widget.setContentMargin(QStringLiteral("1,2,3,4"));
        // The string runs top, right, bottom, left, while QMargins takes left, top, right, bottom.
        // So "1,2,3,4" means top 1, right 2, bottom 3 and left 4.
        QCOMPARE(layout->contentsMargins(), QMargins(4, 1, 2, 3));
        QCOMPARE(widget.contentMargin(), QStringLiteral("1,2,3,4"));
        QCOMPARE(widget.objectName(), QStringLiteral("uxWidget"));
        // The property tells whether the widget was created with Qt::Window, so an embedded widget
        // reports false and the second object below reports true.
        QCOMPARE(widget.property("uxwidget_is_window").toBool(), false);
        UxWidget window(nullptr, Qt::Window);
        QCOMPARE(window.property("uxwidget_is_window").toBool(), true);
    }

    // Pins the stored byte format, since records already saved must stay readable. Numbers are
    // 32-bit, high byte first: x 100 is 00000064, y 120 is 00000078, width 300 is 0000012c and
    // height 200 is 000000c8.
    void storedGeometryBytes()
    {
        UxWidget window(nullptr, Qt::Window);
        window.setObjectName(QStringLiteral("geo"));
        window.setGeometry(100, 120, 300, 200);
        window.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.widgetHelper()->saveFrameGeometry(true, true, true, false);
        QCOMPARE(hex(m_pref->value("geo_position")), QByteArray("0000006400000078"));
        QCOMPARE(hex(m_pref->value("geo_size")), QByteArray("0000012c000000c8"));
        // left, top, right, bottom with right = left + width - 1
        QCOMPARE(hex(m_pref->value("geo_normal_size")),
                 QByteArray("00000064000000780000018f0000013f"));
        // Zero is Qt::WindowNoState, a window neither maximised, minimised nor full screen.
        QCOMPARE(m_pref->value("geo_state").toUInt(), 0u);

        // Only the flags that are on are written.
        m_pref->setValue("geo_position", QVariant());
        // Both entries are blanked first; otherwise the bytes of the earlier save would still be
        // there and an omitted write could not be told from a repeated one.
        m_pref->setValue("geo_size", QVariant());
        window.widgetHelper()->enableRestoreFrameGeometry(false, true, false);
        window.widgetHelper()->saveFrameGeometry(true, true, true, false);
        QVERIFY(m_pref->value("geo_position").toByteArray().isEmpty());
        QCOMPARE(hex(m_pref->value("geo_size")), QByteArray("0000012c000000c8"));
        // Position saving has to be on again, or the close below would leave the position entry
        // empty.
        window.widgetHelper()->enableRestoreFrameGeometry(true, true, true);

        // Closing saves too.
        window.move(140, 150);
        window.close();
        // 140 is 8c and 150 is 96, the place the window was moved to just before closing.
        QCOMPARE(hex(m_pref->value("geo_position")), QByteArray("0000008c00000096"));
    }

    // Size and position are judged separately: a bad size record falls back to 200 by 200 while a
    // good position beside it is still used.
    void restoredGeometry_data()
    {
        QTest::addColumn<QByteArray>("size");
        QTest::addColumn<QByteArray>("position");
        QTest::addColumn<QSize>("expectedSize");
        QTest::addColumn<QPoint>("expectedPos");
        const QRect a = available();
        // Half of the space left over goes on each side. In an area 1000 wide starting at 0, a 200
        // wide window lands at x 400.
        const QPoint centre200(a.left() + (a.width() - 200) / 2, a.top() + (a.height() - 200) / 2);
        QTest::newRow("nothing stored")
            << QByteArray() << QByteArray() << QSize(200, 200) << centre200;
        QTest::newRow("stored size and position")
            << QByteArray::fromHex("0000012c000000c8") << QByteArray::fromHex("0000001e00000028")
            << QSize(300, 200) << QPoint(30, 40);
        // Read as a signed 32-bit number, ffffffff is -1, which is no usable width.
        QTest::newRow("negative width")
            << QByteArray::fromHex("ffffffff000000c8") << QByteArray::fromHex("0000001e00000028")
            << QSize(200, 200) << QPoint(30, 40);
        // A size record needs eight bytes. With four there is a width but no height, so the whole
        // record is ignored.
        QTest::newRow("short size record")
            << QByteArray::fromHex("0000012c") << QByteArray::fromHex("0000001e00000028")
            << QSize(200, 200) << QPoint(30, 40);
        // The stored x is 65520, beyond the right edge. The window is moved left until its last
        // column is the area's last: with right at 999 and width 300, x becomes 700. The y of 40
        // already fits and stays.
        QTest::newRow("position pulled into the desktop")
            << QByteArray::fromHex("0000012c000000c8") << QByteArray::fromHex("0000fff000000028")
            << QSize(300, 200) << QPoint(a.right() - 300 + 1, 40);
    }

    void restoredGeometry()
    {
        QFETCH(QByteArray, size);
        QFETCH(QByteArray, position);
        QFETCH(QSize, expectedSize);
        QFETCH(QPoint, expectedPos);
        // An empty column is stored as an invalid variant, which stands for an entry that was
        // never written, not for a record of zero bytes.
        m_pref->setValue("restore_size", size.isEmpty() ? QVariant() : QVariant(size));
        m_pref->setValue("restore_position", position.isEmpty() ? QVariant() : QVariant(position));
        UxWidget window(nullptr, Qt::Window);
        // The name has to be set before the first show, because that is when the restore_size and
        // restore_position entries are looked up.
        window.setObjectName(QStringLiteral("restore"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), expectedSize);
        QCOMPARE(window.pos(), expectedPos);
        // Restored once: a second show keeps what the user made of it.
        window.hide();
        window.resize(333, 222);
        window.show();
        QCOMPARE(window.size(), QSize(333, 222));
    }

    void defaultSizeIsUsed()
    {
        // With no stored size, the window's own default applies in place of the usual 200 by 200.
        m_pref->setValue("sized_size", QVariant());
        UxWidget window(nullptr, Qt::Window);
        window.setObjectName(QStringLiteral("sized"));
        window.widgetHelper()->setDefaultSize(QSize(420, 310));
        window.show();
        QCOMPARE(window.size(), QSize(420, 310));
    }

    void maximisedWindowSave()
    {
        UxWidget window(nullptr, Qt::Window);
        window.setObjectName(QStringLiteral("maxi"));
        window.setGeometry(50, 60, 300, 200);
        window.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // Maximising is carried out by the platform after the call returns, so both the state and
        // the final geometry are polled. Saving earlier could record the size from before.
        QTRY_COMPARE(window.geometry(), available());
        window.widgetHelper()->saveFrameGeometry(true, true, true, false);
        // The normal position, but the maximised size.
        QCOMPARE(hex(m_pref->value("maxi_position")), QByteArray("000000320000003c"));
        // Builds the expected record from the actual screen: each number in hex, padded to eight
        // digits. A width of 1920 is 780 in hex and becomes 00000780.
        QCOMPARE(m_pref->value("maxi_size").toByteArray(),
                 QByteArray::fromHex(
                     QByteArray::number(available().width(), 16).rightJustified(8, '0') +
                     QByteArray::number(available().height(), 16).rightJustified(8, '0')));
        // The geometry from before maximising: left 50, top 60, right 50 + 300 - 1 = 349 (15d),
        // bottom 60 + 200 - 1 = 259 (103).
        QCOMPARE(hex(m_pref->value("maxi_normal_size")),
                 QByteArray("000000320000003c0000015d00000103"));
        // Only the maximised bit is tested, because the stored state may hold further bits such as
        // the active one.
        QVERIFY(m_pref->value("maxi_state").toUInt() & Qt::WindowMaximized);
    }

    // Here the window itself hosts the title bar, so the flags are checked on the window and not
    // on a separate frame.
    void skinSwitchTitleBar()
    {
        UxWidget window(nullptr, Qt::Window, true, false);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QWidget(&window));
        UxTitleBarWidget *bar = window.widgetHelper()->titleBarWidget();
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(bar->isVisible());

        QVERIFY(UxSkinFixture::use(m_skins.plain));
        // Qt hides a widget when its window flags change. Still being visible means the switch
        // showed the window again after swapping the frameless hint for the customise hint.
        QVERIFY(window.isVisible());
        QVERIFY(bar->isHidden());
        QVERIFY(!window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(window.windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(window.windowFlags().testFlag(Qt::Window));

        QVERIFY(UxSkinFixture::use(m_skins.framed));
        QVERIFY(window.isVisible());
        QVERIFY(bar->isVisible());
        QVERIFY(bar->titleBar()->isVisible());
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        // Framed again: the bar takes the menu-bar place of the window's layout.
        QCOMPARE(layout->menuBar(), bar);

        // A window that was hidden stays hidden through a switch.
        window.hide();
        QVERIFY(UxSkinFixture::use(m_skins.native));
        QVERIFY(window.isHidden());
    }

    void skinSwitchFrame()
    {
        // The frame takes the carried window as its child, as with the main window.
        auto *window = new QWidget;
        QWidget &carried = *window;
        // The flags are those of a main window with nothing given, which include the minimise and
        // maximise hints. They end up on the frame, as the checks below show.
        auto *helper = new UxWidgetHelper(window, true, true,
                                          UxWidgetHelper::calculateWindowFlags(
                                              Qt::WindowFlags(), QStringLiteral("UxMainWindow")));
        UxWidgetFrame *frame = helper->frame();
        QVERIFY(frame);
        QCOMPARE(helper->widgetFrame(), frame);
        QCOMPARE(frame->objectName(), QStringLiteral("uxWidgetFrame"));
        QCOMPARE(carried.parentWidget(), frame);
        QCOMPARE(frame->layout()->menuBar(), helper->titleBarWidget());
        // Both attributes go with the framed skin. They must be cleared under the native skin and
        // set again on the way back, which the two switches below follow.
        QVERIFY(frame->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(frame->testAttribute(Qt::WA_NoSystemBackground));
        QVERIFY(frame->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(frame->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        frame->resize(300, 200);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame));

        QVERIFY(UxSkinFixture::use(m_skins.native));
        QVERIFY(frame->isVisible());
        QVERIFY(carried.isVisible());
        QVERIFY(!frame->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(!frame->testAttribute(Qt::WA_NoSystemBackground));
        QVERIFY(helper->titleBarWidget()->isHidden());
        QVERIFY(frame->windowFlags().testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!frame->windowFlags().testFlag(Qt::FramelessWindowHint));

        QVERIFY(UxSkinFixture::use(m_skins.framed));
        QVERIFY(frame->isVisible());
        QVERIFY(frame->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(helper->titleBarWidget()->isVisible());
        // After the round trip the carried window is an embedded child again. An exact comparison
        // catches a Qt::Window bit left behind, which would split it from the frame.
        QCOMPARE(carried.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
        QVERIFY(carried.isVisible());

        // The title reaches the bar, the frame and the window.
        helper->setAllWindowTitle(QStringLiteral("Hello"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Hello"));
        QCOMPARE(carried.windowTitle(), QStringLiteral("Hello"));
        QCOMPARE(helper->titleBarWidget()->titleBar()->text(), QStringLiteral("Hello"));

        QPointer<UxWidgetFrame> guard(frame);
        delete helper;
        // Deleting the helper makes the frame let go of its window at once, but the frame itself
        // lives on until the event loop runs, hence the polling check at the end.
        QVERIFY(guard);
        QCOMPARE(guard->widgetChild(), nullptr);
        QTRY_VERIFY(!guard);
    }

    void parentGoesFirst()
    {
        // A framed window whose frame has a parent: deleting that parent takes
        // the frame and, with it, the window it carries.
        auto *owner = new QWidget;
        auto *window = new UxWidget(owner, Qt::Window, true, true);
        QPointer<UxWidgetFrame> frame = qobject_cast<UxWidgetFrame *>(window->widgetFrame());
        QVERIFY(frame);
        QCOMPARE(frame->parentWidget(), owner);
        // Guards that turn null when their object is destroyed, so the checks after the delete
        // touch no dead memory.
        QPointer<UxWidget> carried(window);
        // The window's widget object speaks to the frame as it goes, so the
        // frame must still be whole when the window is destroyed.
        QObject *frameObject = frame.data();
        bool frameWhole = false;
        // The cast asks the object for its type at run time. Once the UxWidgetFrame destructor has
        // finished, only a base class is left and the cast gives null, so true means the window
        // went while its frame was still complete.
        connect(window, &QObject::destroyed, this,
                [&] { frameWhole = qobject_cast<UxWidgetFrame *>(frameObject) != nullptr; });
        delete owner;
        QVERIFY(frameWhole);
        QVERIFY(!frame);
        QVERIFY(!carried);
        // Runs deletions that are still queued within this test instead of during a later one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void frameClose()
    {
        auto *recorder = new Recorder;
        Recorder &carried = *recorder;
        UxWidgetFrame frame(nullptr, recorder);
        frame.resize(300, 200);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The carried window accepts, yet the frame stays: the window decides
        // by hiding or quitting it.
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        // The close is passed on exactly once; a second relay would make the window answer the
        // same request twice.
        QCOMPARE(carried.types.count(QEvent::Close), 1);

        // With no window to ask, the frame handles the close itself and hides like any QWidget.
        UxWidgetFrame bare(nullptr, nullptr);
        bare.resize(100, 100);
        bare.show();
        QVERIFY(bare.close());
        QVERIFY(!bare.isVisible());
    }

    void frameEventTranslation()
    {
        auto *recorder = new Recorder;
        Recorder &carried = *recorder;
        UxWidgetFrame frame(nullptr, recorder);
        // The event carries no state of its own, so the frame has to look up whether it is active.
        // The same object therefore gives a deactivated event before the frame is shown and an
        // activated one afterwards.
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(&frame, &activation);
        QCOMPARE(carried.types.takeLast(), int(UxWindowEvent::MainWindowDeactivated));

        frame.resize(300, 200);
        frame.show();
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // Showing and activating the frame relays events of its own; without clearing them the
        // exact comparison below would fail.
        carried.types.clear();
        QCoreApplication::sendEvent(&frame, &activation);
        QCOMPARE(carried.types, QList<int>{UxWindowEvent::MainWindowActivated});

        carried.types.clear();
        // A resize cursor is set so that the return to the arrow on maximising can be seen; a
        // maximised frame has no edges to drag.
        frame.setCursor(Qt::SizeFDiagCursor);
        frame.setWindowState(Qt::WindowMaximized);
        QCOMPARE(carried.types, QList<int>{UxWindowEvent::MainWindowMaximized});
        QCOMPARE(frame.cursor().shape(), Qt::ArrowCursor);
        frame.setWindowState(Qt::WindowFullScreen);
        // Minimising relays nothing: four state changes in this test leave three entries.
        frame.setWindowState(Qt::WindowMinimized);
        frame.setWindowState(Qt::WindowNoState);
        QCOMPARE(carried.types, (QList<int>{UxWindowEvent::MainWindowMaximized,
                                            UxWindowEvent::MainWindowFullScreen,
                                            UxWindowEvent::MainWindowNormal}));
    }

    void widgetRequests()
    {
        UxWidget child;
        QVERIFY(child.isHidden());
        QEvent show(UxWindowEvent::eventType(UxWindowEvent::ShowRequest));
        // The request is sent straight to the widget, which answers by showing itself without a
        // direct call to show().
        QCoreApplication::sendEvent(&child, &show);
        QVERIFY(!child.isHidden());
    }

    void windowStateReachesTitleBar()
    {
        UxWidget window(nullptr, Qt::Window, true, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UxTitleBar *bar = window.widgetHelper()->titleBarWidget()->titleBar();
        // Emptied first, so that the zero width found below can only have been written by the
        // change to maximised.
        bar->bugButton()->setStyleSheet(QString());
        window.setWindowState(Qt::WindowMaximized);
        QVERIFY(bar->bugButton()->styleSheet().contains(QLatin1String("max-width: 0px")));

        // Activation reaches the title buttons' look.
        QWidget other;
        other.show();
        // Activating a second window is what takes activation away from the first. The property
        // follows through events, so it is polled in both directions.
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_COMPARE(bar->closeBtn()->property("mainwindowactive"), QVariant(false));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(bar->closeBtn()->property("mainwindowactive"), QVariant(true));
    }
};

// The tests need a VeApplication, since initTestCase hands it the preferences through
// veInstance().
VE_TEST_MAIN_APP(TestUxWidget, VeApplication)
#include "tst_uxwidget.moc"
