/*
 * Drives the moving and sizing helpers with hand-made mouse events and compares the resulting
 * window geometry, then checks the shared position manager. A moving helper drags its added
 * targets by the distance from the press point. A sizing helper first needs a cursor check, which
 * sets sdirect() to 8 over the bottom right grip, and only then does a press start a resize. Tests
 * therefore place the real cursor, call updateCursor() and send press, move and release in that
 * order. init() selects the framed skin again before each test, as one of them switches to the
 * native one.
 */
#include "uxskinfixture.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetposmanager.h"
#include "uxwidgetsizinghelper.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace {

// The screen without panels and task bars. Expected values are derived from it, so the tests do
// not depend on one screen size.
QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Sends a mouse event with the given global position to a helper, the way
// the owner's event handler passes it on.
template <typename Helper>
bool mouse(Helper &helper, QEvent::Type type, const QPoint &global,
           Qt::MouseButton button = Qt::LeftButton)
{
    // Qt reports the buttons still held after the event, so a release carries none. A move reports
    // its button as held even when no press came before it.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The local position is always (1, 1), so the tests hold only for helpers that work from the
    // global one.
    QMouseEvent e(type, QPointF(1, 1), QPointF(1, 1), QPointF(global), button, held,
                  Qt::NoModifier);
    return helper.handleEvent(&e);
}

// Calls the slot by name, so renaming it still compiles and shows up only at run time. The direct
// connection runs it before returning, which lets callers check sdirect() on the next line without
// waiting for the timer.
void updateCursor(UxWidgetSizingHelper &sizing)
{
    QMetaObject::invokeMethod(&sizing, "updateMouseCursor", Qt::DirectConnection);
}

} // namespace

class TestUxMovingSizing : public QObject
{
    Q_OBJECT

private:
    UxSkinFixture m_skins;

    // Waits until the window is really active, since activation is only a request to the window
    // system. The function returns void because QVERIFY leaves it with a plain return on failure.
    static void showActive(QWidget &w, const QRect &geometry)
    {
        w.setGeometry(geometry);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

private slots:
    void initTestCase()
    {
        auto *pref = new VePref(this);
        VeApplication::veInstance()->setPref(pref);
        // Set before the skins are built and used, so that it already holds when the first one is
        // loaded.
        pref->setValue(QStringLiteral("disable_css_cache"), true);
        m_skins.build();
        QVERIFY(UxSkinFixture::use(m_skins.framed));
    }

    // Undoes the switch made by noGripUnderNativeSkin(), whatever the order or outcome of the
    // tests.
    void init() { UxSkinFixture::use(m_skins.framed); }

    void targetsAreUnique()
    {
        QWidget owner, target;
        UxWidgetMovingHelper moving(&owner);
        // Without a target the press is not taken, so it stays available to the owner.
        QVERIFY(!mouse(moving, QEvent::MouseButtonPress, QPoint(10, 10)));
        moving.addTarget(&target);
        moving.addTarget(&target);
        QCOMPARE(moving.targets(), QList<QWidget *>{&target});
    }

    // The press is at (200, 150) on a window at (100, 100), so the window's corner stays 100 left
    // of and 50 above the cursor: a cursor at (260, 190) puts it at (160, 140). Rows that expect
    // (100, 100) are moves the helper must refuse.
    void dragMoves_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("expected");
        const QRect a = available();
        QTest::newRow("plain drag") << QPoint(260, 190) << QPoint(160, 140);
        // With a.top() at 0 the cursor is at y 50, which would put the window's top at 0. Reaching
        // the desktop top already counts as too far, so the window stays; one pixel lower, at y
        // 51, it moves to y 1.
        QTest::newRow("window top reaches the desktop top")
            << QPoint(200, 150 - (100 - a.top())) << QPoint(100, 100);
        QTest::newRow("window top above the desktop top")
            << QPoint(200, 150 - (100 - a.top()) - 5) << QPoint(100, 100);
        QTest::newRow("just below the desktop top")
            << QPoint(200, 150 - (100 - a.top()) + 1) << QPoint(100, a.top() + 1);
        // The bottom limit concerns the cursor and not the window. A cursor on a.bottom() is
        // refused, while one pixel above it is followed even though most of the window then hangs
        // below the desktop.
        QTest::newRow("cursor on the bottom edge") << QPoint(300, a.bottom()) << QPoint(100, 100);
        QTest::newRow("cursor below the desktop")
            << QPoint(300, a.bottom() + 40) << QPoint(100, 100);
        QTest::newRow("cursor just above the bottom edge")
            << QPoint(200, a.bottom() - 1) << QPoint(100, 100 + a.bottom() - 1 - 150);
    }

    void dragMoves()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, expected);
        QWidget owner;
        QWidget target;
        // Without a frame, pos() and frameGeometry() agree, so the expected corner needs no
        // allowance for a title bar.
        target.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        target.setGeometry(100, 100, 200, 150);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        UxWidgetMovingHelper moving(&owner);
        moving.addTarget(&target);
        QVERIFY(mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150)));
        QVERIFY(moving.isDragging());
        QVERIFY(mouse(moving, QEvent::MouseMove, cursor));
        QCOMPARE(target.frameGeometry().topLeft(), expected);
        QVERIFY(mouse(moving, QEvent::MouseButtonRelease, cursor));
        QVERIFY(!moving.isDragging());
    }

    void dragRules()
    {
        QWidget owner;
        QWidget target;
        target.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        target.setGeometry(100, 100, 200, 150);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        UxWidgetMovingHelper moving(&owner);
        moving.addTarget(&target);

        // A right press starts nothing, and its release does not end a drag.
        mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150), Qt::RightButton);
        QVERIFY(!moving.isDragging());
        mouse(moving, QEvent::MouseMove, QPoint(240, 170), Qt::RightButton);
        QCOMPARE(target.pos(), QPoint(100, 100));
        mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150));
        mouse(moving, QEvent::MouseButtonRelease, QPoint(200, 150), Qt::RightButton);
        QVERIFY(moving.isDragging());
        mouse(moving, QEvent::MouseMove, QPoint(210, 160));
        QCOMPARE(target.pos(), QPoint(110, 110));
        mouse(moving, QEvent::MouseButtonRelease, QPoint(210, 160));
        // The event still claims a held left button, so what keeps the window in place is that the
        // release ended the drag.
        mouse(moving, QEvent::MouseMove, QPoint(300, 300));
        QCOMPARE(target.pos(), QPoint(110, 110));

        // While the owner shows a resize cursor a press belongs to the resize.
        owner.setCursor(Qt::SizeFDiagCursor);
        QVERIFY(!mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150)));
        QVERIFY(!moving.isDragging());
        // Needed for the next part: with the resize cursor left on, the press on the maximised
        // window would be refused for that reason alone.
        owner.unsetCursor();

        // A maximised window does not follow.
        target.showMaximized();
        // The window system may maximise with a delay, so the position to compare with is taken
        // only once the state has arrived.
        QTRY_VERIFY(target.isMaximized());
        const QPoint maxPos = target.pos();
        mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150));
        mouse(moving, QEvent::MouseMove, QPoint(230, 180));
        QCOMPARE(target.pos(), maxPos);
        mouse(moving, QEvent::MouseButtonRelease, QPoint(230, 180));
    }

    // Press and move are (20, 20) apart, which takes the dialog from (100, 100) to (120, 120).
    void dialogFollowsWithoutMainWindow()
    {
        // Without a registered main window a dialog moves like a window.
        QVERIFY(!UxWidgetMovingHelper::applicationMainWindow());
        QWidget owner;
        QWidget dialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
        dialog.setGeometry(100, 100, 200, 150);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        UxWidgetMovingHelper moving(&owner);
        moving.addTarget(&dialog);
        mouse(moving, QEvent::MouseButtonPress, QPoint(200, 150));
        mouse(moving, QEvent::MouseMove, QPoint(220, 170));
        QCOMPARE(dialog.pos(), QPoint(120, 120));
    }

    void gripBoundaries_data()
    {
        QTest::addColumn<QPoint>("local");
        QTest::addColumn<int>("direction");
        // The owner is 300 x 200; the grip is x 289..299, y 189..199.
        QTest::newRow("inner corner of the grip") << QPoint(289, 189) << 8;
        QTest::newRow("last pixel") << QPoint(299, 199) << 8;
        QTest::newRow("middle of the grip") << QPoint(294, 194) << 8;
        QTest::newRow("one left of the grip") << QPoint(288, 195) << 0;
        QTest::newRow("one above the grip") << QPoint(295, 188) << 0;
        // Coordinates start at 0, so x 300 is the first pixel outside a 300 wide owner, and
        // likewise y 200 below it.
        QTest::newRow("right of the owner") << QPoint(300, 195) << 0;
        QTest::newRow("below the owner") << QPoint(295, 200) << 0;
        QTest::newRow("centre") << QPoint(150, 100) << 0;
    }

    void gripBoundaries()
    {
        QFETCH(QPoint, local);
        QFETCH(int, direction);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        sizing.setSizingEnabled(true);
        QCursor::setPos(window.mapToGlobal(local));
        // Some platforms ignore attempts to move the cursor. Checking here makes the test fail at
        // the cause instead of at a puzzling direction.
        QCOMPARE(QCursor::pos(), window.mapToGlobal(local));
        updateCursor(sizing);
        QCOMPARE(sizing.sdirect(), direction);
        // Qt sets this attribute in setCursor() and clears it in unsetCursor(). Off the grip the
        // window must therefore have no cursor of its own, not merely an arrow.
        QCOMPARE(window.testAttribute(Qt::WA_SetCursor), direction != 0);
        if (direction)
            QCOMPARE(window.cursor().shape(), Qt::SizeFDiagCursor);
    }

    // The window starts at 300 x 200 with limits of 250 x 160 and 420 x 320. A delta of (400, 150)
    // asks for 700 x 350 and gives 420 x 320; (-200, -150) asks for 100 x 50 and gives 250 x 160.
    void gripResizes_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("grow") << QPoint(40, 30) << QSize(340, 230);
        QTest::newRow("shrink") << QPoint(-20, -10) << QSize(280, 190);
        QTest::newRow("maximum size") << QPoint(400, 150) << QSize(420, 320);
        // The cursor left the available desktop below: the window stays.
        QTest::newRow("cursor below the desktop") << QPoint(40, 2000) << QSize(300, 200);
        QTest::newRow("minimum size") << QPoint(-200, -150) << QSize(250, 160);
    }

    void gripResizes()
    {
        QFETCH(QPoint, delta);
        QFETCH(QSize, expected);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setMinimumSize(250, 160);
        window.setMaximumSize(420, 320);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        sizing.setSizingEnabled(true);
        const QPoint grip = window.mapToGlobal(QPoint(295, 195));
        QCursor::setPos(grip);
        updateCursor(sizing);
        QCOMPARE(sizing.sdirect(), 8);
        QVERIFY(mouse(sizing, QEvent::MouseButtonPress, grip));
        QVERIFY(sizing.isPressed());
        // The real cursor stays at the grip, so the new size has to come from the event's global
        // position.
        mouse(sizing, QEvent::MouseMove, grip + delta);
        // isPressed() is set by the press, and isResizing() is checked after the first move. It
        // holds even in the row where the size does not change.
        QVERIFY(sizing.isResizing());
        QCOMPARE(window.size(), expected);
        mouse(sizing, QEvent::MouseButtonRelease, grip + delta);
        QVERIFY(!sizing.isPressed());
        QVERIFY(!sizing.isResizing());
        // Dragging the bottom right grip must leave the top left corner where it was, also when a
        // limit cuts the size.
        QCOMPARE(window.pos(), QPoint(100, 100));
    }

    void pressOutsideGripStartsNothing()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        sizing.setSizingEnabled(true);
        const QPoint inside = window.mapToGlobal(QPoint(150, 100));
        QCursor::setPos(inside);
        updateCursor(sizing);
        mouse(sizing, QEvent::MouseButtonPress, inside);
        QVERIFY(!sizing.isPressed());
        mouse(sizing, QEvent::MouseMove, inside + QPoint(50, 50));
        QCOMPARE(window.size(), QSize(300, 200));
    }

    // Same cursor position and same events as a working resize; only the skin differs, and no grip
    // may be found.
    void noGripUnderNativeSkin()
    {
        QVERIFY(UxSkinFixture::use(m_skins.native));
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        sizing.setSizingEnabled(true);
        const QPoint grip = window.mapToGlobal(QPoint(295, 195));
        QCursor::setPos(grip);
        updateCursor(sizing);
        QCOMPARE(sizing.sdirect(), 0);
        QVERIFY(!window.testAttribute(Qt::WA_SetCursor));
        mouse(sizing, QEvent::MouseButtonPress, grip);
        mouse(sizing, QEvent::MouseMove, grip + QPoint(30, 30));
        QCOMPARE(window.size(), QSize(300, 200));
    }

    void gripLeavesInactiveOrMaximisedWindows()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        sizing.setSizingEnabled(true);
        QCursor::setPos(window.mapToGlobal(QPoint(295, 195)));
        updateCursor(sizing);
        QCOMPARE(sizing.sdirect(), 8);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // Calling it again takes back the direction and cursor found before maximising, so no
        // resize can start from the old state.
        updateCursor(sizing);
        QCOMPARE(sizing.sdirect(), 0);
        QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
        // The sizing object ignores a maximised target's mouse.
        QVERIFY(!mouse(sizing, QEvent::MouseButtonPress, QPoint(10, 10)));
    }

    // The timer is created on the first enabling and kept from then on: switching off stops it and
    // switching on restarts the same object. Repeated calls must not add a second one.
    void cursorTimer()
    {
        QWidget window;
        UxWidgetSizingHelper sizing(&window, &window);
        // Switching off a never-enabled object changes nothing.
        sizing.setSizingEnabled(false);
        QVERIFY(sizing.findChildren<QTimer *>().isEmpty());
        sizing.setSizingEnabled(true);
        sizing.setSizingEnabled(true);
        QCOMPARE(sizing.findChildren<QTimer *>().size(), 1);
        QTimer *timer = sizing.findChild<QTimer *>();
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isActive());
        sizing.setSizingEnabled(false);
        QVERIFY(!timer->isActive());
        sizing.setSizingEnabled(true);
        QCOMPARE(sizing.findChildren<QTimer *>().size(), 1);
        QVERIFY(timer->isActive());
    }

    // The only test here that leaves the cursor check to the timer. QTRY_COMPARE runs the event
    // loop while it waits, so the 100 ms timer can fire.
    void cursorTimerFindsTheGrip()
    {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        showActive(window, QRect(100, 100, 300, 200));
        UxWidgetSizingHelper sizing(&window, &window);
        QCursor::setPos(window.mapToGlobal(QPoint(295, 195)));
        sizing.setSizingEnabled(true);
        QTRY_COMPARE(sizing.sdirect(), 8);
        QCursor::setPos(window.mapToGlobal(QPoint(100, 100)));
        QTRY_COMPARE(sizing.sdirect(), 0);
    }

    void positionManager()
    {
        UxWidgetPosManager *manager = UxWidgetPosManager::instance();
        QCOMPARE(manager, UxWidgetPosManager::instance());
        // The manager is a single shared object, so this holds only while nothing earlier in the
        // program has stored a rectangle.
        QVERIFY(manager->normalRect().isNull());
        QCOMPARE(manager->maxRect(), available());
        // The order is left, right, top, bottom, as the rectangle below shows: a desktop from (0,
        // 0) to (799, 599) grows to (-1, -3) to (801, 603).
        manager->setShadowWidths(1, 2, 3, 4);
        const QRect a = available();
        QCOMPARE(manager->maxRect(),
                 QRect(QPoint(a.left() - 1, a.top() - 3), QPoint(a.right() + 2, a.bottom() + 4)));
        // Resets the shared object, so the widths do not carry over to later users.
        manager->setShadowWidths(0, 0, 0, 0);

        QWidget first, second;
        first.setGeometry(10, 20, 100, 80);
        second.setGeometry(30, 40, 120, 90);
        manager->handleMainWindowMaxBefore(&first);
        manager->handleMainWindowMaxBefore(&second);
        // Only one rectangle is kept, and the later call replaces the earlier one even for a
        // different widget.
        QCOMPARE(manager->normalRect(), QRect(30, 40, 120, 90));
        QVERIFY(manager->isCanWidgetMoveSize(&first));
        QVERIFY(!manager->handleMousePress(&first));
        // The null event is accepted here, and the result follows the enabled state: true while
        // enabled, false after setEnable(false).
        QVERIFY(manager->handle_move_event(&first, nullptr));
        manager->setEnable(false);
        QVERIFY(!manager->handle_move_event(&first, nullptr));
        manager->setEnable(true);
    }
};

VE_TEST_MAIN_APP(TestUxMovingSizing, VeApplication)
#include "tst_uxmovingsizing.moc"
