/*
 * Checks the title bar of a window, from its layout and the shortening of the title to what its
 * buttons, double clicks and drags do to the window. Some slots use a bar or a button group alone;
 * others reach the bar through a UxWidget's support object and act on a real window. initTestCase
 * builds the skins and puts the framed one in use, and a slot that changes to the plain skin goes
 * back to the framed one before it goes on. The button group is checked through the style sheet
 * that it builds from lists of pictures.
 */
#include "uxmactitlebutton.h"
#include "uxskinfixture.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidget.h"
#include "uxwidgethelper.h"
#include "uxwidgetmovinghelper.h"
#include "uxwidgetposmanager.h"
#include "veapplication.h"
#include "vepref.h"
#include "vetestmain.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// The label adds these after a title that has room for them; the slots need them both for the
// width to allow and for the text to expect.
const QString kThreeSpaces = QStringLiteral("   ");

} // namespace

class TestUxTitleBar : public QObject
{
    Q_OBJECT

private:
    UxSkinFixture m_skins;

    // Each list gives the pictures for normal, hovered, pressed and inactive, in that order; the
    // inactive one also serves as the disabled look. The lists are indexed directly, so they need
    // at least four entries. With width 14 the first rule ends in "url(/s/c0.png) 14 0 0
    // 0;border-width:14px 0px 0px 0px;}".
    static QString expectedCss(const QStringList &close, const QStringList &min,
                               const QStringList &max, int width)
    {
        // Written out rule by rule, so that a change of the template shows.
        const QString w = QString::number(width);
        auto rule = [&](const QString &selector, const QString &picture) {
            return QStringLiteral(
                       "QToolButton#%1{border-image:url(%2) %3 0 0 0;border-width:%3px 0px "
                       "0px 0px;}")
                .arg(selector, picture, w);
        };
        // The sheet is compared as a whole, so the spaces count: one follows each of the first
        // three close rules and the last close rule, and the others join directly. Pressed comes
        // after mouseover because the later of two equally specific rules wins while a hovered
        // button is held down.
        return rule("closeBtn", close[0]) + " " + rule("closeBtn[mouseover='true']", close[1]) +
               " " + rule("closeBtn:pressed", close[2]) + " " +
               rule("closeBtn[mainwindowactive='false']", close[3]) +
               rule("closeBtn:disabled", close[3]) + " " + rule("minBtn", min[0]) +
               rule("minBtn[mouseover='true']", min[1]) + rule("minBtn:pressed", min[2]) +
               rule("minBtn[mainwindowactive='false']", min[3]) + rule("minBtn:disabled", min[3]) +
               rule("maxBtn", max[0]) + rule("maxBtn[mouseover='true']", max[1]) +
               rule("maxBtn:pressed", max[2]) + rule("maxBtn[mainwindowactive='false']", max[3]) +
               rule("maxBtn:disabled", max[3]);
    }

private slots:
    void initTestCase()
    {
        auto *pref = new VePref(this);
        VeApplication::veInstance()->setPref(pref);
        pref->setValue(QStringLiteral("disable_css_cache"), true);
        m_skins.build();
        QVERIFY(UxSkinFixture::use(m_skins.framed));
    }

    void structure()
    {
        UxTitleBarWidget container;
        UxTitleBar *bar = container.titleBar();
        QCOMPARE(container.objectName(), QStringLiteral("uxTitleBarWidget"));
        QCOMPARE(bar->objectName(), QStringLiteral("uxTitleBar"));
        QCOMPARE(bar->parentWidget(), &container);
        QCOMPARE(container.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(container.widgetHelper()->isUpdateUiEnabled());
        QVERIFY(bar->widgetHelper()->isUpdateUiEnabled());
        for (const char *name : {"titleText", "menuButton", "bugButton123", "titleseperator",
                                 "sysIconLabel", "closeBtn", "minBtn", "maxBtn"})
            QVERIFY2(bar->findChild<QWidget *>(QLatin1String(name)), name);
        // Buttons first, then the title, then the right space.
        QLayout *layout = bar->layout();
        QCOMPARE(layout->count(), 4);
        QVERIFY(layout->itemAt(0)->layout());
        QCOMPARE(layout->itemAt(0)->layout()->itemAt(0)->widget(), bar->macTitleButton());
        QCOMPARE(layout->itemAt(1)->widget(), bar->titleLabel());
        QVERIFY(layout->itemAt(2)->spacerItem());
        QCOMPARE(layout->itemAt(2)->spacerItem()->sizeHint(), QSize(60, 0));
        QCOMPARE(layout->itemAt(3)->widget(), bar->menuButton());

        // The icon never shows; the menu button shows on request and keeps
        // the menu it was given, through a new layout too.
        container.show();
        bar->setShowSysIcon(true);
        QVERIFY(bar->findChild<QLabel *>("sysIconLabel")->isHidden());
        QVERIFY(bar->menuButton()->isHidden());
        QMenu menu;
        bar->setMenuButtonMenu(&menu);
        bar->setShowMenuButton(true);
        QVERIFY(bar->menuButton()->isVisible());
        QCOMPARE(bar->menuButton()->menu(), &menu);
        QCOMPARE(bar->menuButton()->popupMode(), QToolButton::InstantPopup);
        QVERIFY(bar->findChild<QToolButton *>("bugButton123")->isHidden());
        // A second layout pass has to reuse or replace the items; if it added to them the count
        // would go past four.
        container.relayout();
        QCOMPARE(layout->count(), 4);
        QVERIFY(bar->menuButton()->isVisible());
        bar->setShowMenuButton(false);
        QVERIFY(bar->menuButton()->isHidden());
        // A window's own bar starts without it.
        UxWidget window(nullptr, Qt::Window, true, false);
        QVERIFY(window.widgetHelper()->titleBarWidget()->titleBar()->menuButton()->isHidden());
    }

    void elision()
    {
        UxTitleBar bar;
        bar.resize(400, 30);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QLabel *label = bar.titleLabel();
        // Taken after the bar is on screen, when the style has settled the label's font; the
        // widths below hold only for that font.
        const QFontMetrics fm(label->font());
        const QString title = QStringLiteral("Velmora study");
        const int room = fm.horizontalAdvance(kThreeSpaces);

        // Room for the title and three spaces.
        bar.setText(title);
        label->setFixedWidth(fm.horizontalAdvance(title) + room + 2);
        QTRY_COMPARE(label->width(), fm.horizontalAdvance(title) + room + 2);
        QCOMPARE(label->text(), title + kThreeSpaces);
        QCOMPARE(label->alignment(), Qt::AlignCenter);

        // Room for the title but not the spaces: it stays whole without them.
        QVERIFY(room > 4);
        label->setFixedWidth(fm.horizontalAdvance(title) + 2);
        QTRY_COMPARE(label->text(), title);

        // Narrower than the title: elided at the right, no trailing spaces.
        label->setFixedWidth(fm.horizontalAdvance(title) / 2);
        QTRY_VERIFY(label->text() != title);
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QCOMPARE(label->text(), fm.elidedText(title, Qt::ElideRight, label->width()));
        // The bar keeps the full title apart from the shortened label, which is what lets a wider
        // label show it whole again.
        QCOMPARE(bar.text(), title);

        // Wider again: the whole title comes back.
        label->setFixedWidth(fm.horizontalAdvance(title) + room + 40);
        QTRY_COMPARE(label->text(), title + kThreeSpaces);
    }

    void titleFollowsTheWindowWidth()
    {
        UxWidget window(nullptr, Qt::Window, true, false);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QWidget(&window));
        UxSkinFixture::use(m_skins.plain);
        UxSkinFixture::use(m_skins.framed);
        const QString title = QStringLiteral("A rather long window title for a narrow window");
        window.widgetHelper()->setAllWindowTitle(title);
        window.setObjectName(QStringLiteral("narrowing"));
        window.widgetHelper()->setDefaultSize(QSize(600, 200));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QLabel *label = window.widgetHelper()->titleBarWidget()->titleBar()->titleLabel();
        QTRY_COMPARE(label->text(), title + kThreeSpaces);
        // At 600 the title and its spaces fit, at 200 they do not. The text is not set again in
        // between, so the label has to follow the resize by itself.
        window.resize(200, 200);
        QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
    }

    void buttonsByFlags_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("min");
        QTest::addColumn<bool>("max");
        QTest::newRow("none") << 0 << false << false << false;
        QTest::newRow("close") << int(Qt::WindowCloseButtonHint) << true << false << false;
        QTest::newRow("minimise") << int(Qt::WindowMinimizeButtonHint) << false << true << false;
        QTest::newRow("maximise") << int(Qt::WindowMaximizeButtonHint) << false << false << true;
        // These two rows take their flags from the helper, so they also pin what it gives a main
        // window and a dialog.
        QTest::newRow("main window")
            << int(UxWidgetHelper::calculateWindowFlags(Qt::WindowFlags(), "UxMainWindow")) << true
            << true << true;
        QTest::newRow("dialog") << int(UxWidgetHelper::calculateWindowFlags(Qt::WindowFlags(),
                                                                            "UxDialog"))
                                << true << false << false;
    }

    void buttonsByFlags()
    {
        QFETCH(int, flags);
        QFETCH(bool, close);
        QFETCH(bool, min);
        QFETCH(bool, max);
        UxTitleBar bar;
        bar.setTitleBarFlags(Qt::WindowFlags(flags));
        QCOMPARE(bar.closeBtn()->isEnabled(), close);
        QCOMPARE(bar.macTitleButton()->minButton()->isEnabled(), min);
        QCOMPARE(bar.macTitleButton()->maxButton()->isEnabled(), max);
        // A window's support object passes its flags on.
        UxWidget window(nullptr, Qt::WindowFlags(flags) | Qt::Window, true, false);
        UxTitleBar *own = window.widgetHelper()->titleBarWidget()->titleBar();
        // A window's close button is enabled in each row, with or without the hint: the maximise
        // row expects false on the bare bar above and true here.
        QCOMPARE(own->closeBtn()->isEnabled(), true);
        QCOMPARE(own->macTitleButton()->maxButton()->isEnabled(), max);
    }

    void buttonsActOnTheTopWindow()
    {
        // The minimise hint is needed to enable that button, since click() does nothing on a
        // disabled one.
        UxWidget window(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint, true, false);
        window.setGeometry(60, 70, 300, 200);
        window.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UxTitleBar *bar = window.widgetHelper()->titleBarWidget()->titleBar();
        QCOMPARE(bar->movingHelper()->topWindow(), &window);
        QCOMPARE(bar->movedWidgets(), QList<QWidget *>{&window});

        // A double click on the title minimises the window; it does not enlarge it.
        QTest::mouseDClick(bar->titleLabel(), Qt::LeftButton);
        QVERIFY(window.isMinimized());
        window.showNormal();
        QVERIFY(!window.isMinimized());
        bar->macTitleButton()->minButton()->click();
        QVERIFY(window.isMinimized());
        window.showNormal();
        bar->closeBtn()->click();
        // The window is on the stack, so closing it may hide it but must not delete it.
        QVERIFY(!window.isVisible());

        // Without a top window the buttons do nothing.
        UxTitleBar lone;
        lone.minClicked();
        lone.maxClicked();
        lone.closeClicked();
    }

    void maxToggles()
    {
        UxWidget window(nullptr, Qt::Window, true, false);
        window.setGeometry(60, 70, 300, 200);
        window.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UxTitleBar *bar = window.widgetHelper()->titleBarWidget()->titleBar();
        UxWidgetPosManager *manager = UxWidgetPosManager::instance();

        bar->maxClicked();
        // Enlarging only sets the geometry to maxRect() and leaves the window state alone, so
        // isMaximized() cannot tell whether it happened. normalRect() keeps the geometry to go
        // back to.
        QCOMPARE(window.geometry(), manager->maxRect());
        QCOMPARE(manager->normalRect(), QRect(60, 70, 300, 200));
        QVERIFY(!window.isMaximized());
        // The second click gives the window back its geometry.
        bar->maxClicked();
        QCOMPARE(window.geometry(), QRect(60, 70, 300, 200));

        // Moved after enlarging: the next click enlarges again.
        bar->maxClicked();
        // Five pixels away from maxRect() the window no longer counts as enlarged.
        window.move(manager->maxRect().topLeft() + QPoint(5, 5));
        bar->maxClicked();
        QCOMPARE(window.geometry(), manager->maxRect());
        bar->maxClicked();

        // Maximised by the system: the recorded rectangle comes back.
        window.setGeometry(80, 90, 250, 150);
        // Has to come before showMaximized(), while the window still has the geometry 80, 90, 250,
        // 150 that is to be recorded.
        manager->handleMainWindowMaxBefore(&window);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        bar->maxClicked();
        QTRY_COMPARE(window.geometry(), QRect(80, 90, 250, 150));
    }

    void dragOnTheTitleMovesTheWindow()
    {
        UxWidget window(nullptr, Qt::Window, true, false);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QWidget(&window));
        UxSkinFixture::use(m_skins.plain);
        UxSkinFixture::use(m_skins.framed);
        window.setGeometry(100, 100, 300, 200);
        window.setVisible(true);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UxTitleBar *bar = window.widgetHelper()->titleBarWidget()->titleBar();
        QLabel *label = bar->titleLabel();
        const QPoint start = label->rect().center();
        QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, start);
        // Built by hand so that it carries the held left button, as a move during a drag does; the
        // button of the event itself is none, as usual for moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 20)),
                         QPointF(label->mapToGlobal(start + QPoint(30, 20))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &move);
        // The label has moved with the window, so this point now lies 60, 40 from the press on
        // screen. The position checked next is still 100 + 30, 100 + 20, so the release moves
        // nothing.
        QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 20));
        QCOMPARE(window.pos(), QPoint(130, 120));

        // A press on a title button starts no drag.
        QTest::mousePress(bar->closeBtn(), Qt::LeftButton);
        QVERIFY(!bar->movingHelper()->isDragging());
        // This completes a click on the close button, so the window may not be counted on as
        // visible afterwards.
        QTest::mouseRelease(bar->closeBtn(), Qt::LeftButton);
    }

    void titleButtonCss()
    {
        UxMacTitleButton buttons;
        QCOMPARE(buttons.objectName(), QStringLiteral("UxMacTitleButtonClass"));
        const QStringList close{"/s/c0.png", "/s/c1.png", "/s/c2.png", "/s/c3.png"};
        const QStringList min{"/s/n0.png", "/s/n1.png", "/s/n2.png", "/s/n3.png"};
        const QStringList max{"/s/x0.png", "/s/x1.png", "/s/x2.png", "/s/x3.png"};
        // The width goes in before the pictures because setting it does not build a sheet by
        // itself.
        buttons.setImgWidth(14);
        buttons.setProperty("closeImage", close.join(','));
        buttons.setProperty("minImage", min.join(','));
        // Two lists are not enough: no style sheet yet, and hovering changes nothing.
        QVERIFY(buttons.styleSheet().isEmpty());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&buttons, &enter);
        QVERIFY(buttons.styleSheet().isEmpty());

        buttons.setProperty("maxImage", max.join(','));
        const QString css = expectedCss(close, min, max, 14);
        QCOMPARE(buttons.buttonStyleSheet(), css);
        // buttonStyleSheet() is the bare sheet and styleSheet() the applied one. As the prefix
        // comes and goes with each application, the checks below can tell from it whether the
        // sheet was applied again.
        QCOMPARE(buttons.styleSheet(), QStringLiteral("foo222{} ") + css);
        QCOMPARE(buttons.property("closeImage").toString(), close.join(','));

        // Every application alternates the prefix.
        buttons.setMainWindowActiveState(false);
        QCOMPARE(buttons.styleSheet(), css);
        QCOMPARE(buttons.closeButton()->property("mainwindowactive").toBool(), false);
        QCoreApplication::sendEvent(&buttons, &enter);
        QCOMPARE(buttons.styleSheet(), QStringLiteral("foo222{} ") + css);
        QCOMPARE(buttons.maxButton()->property("mouseover").toBool(), true);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&buttons, &leave);
        QCOMPARE(buttons.minButton()->property("mouseover").toBool(), false);
        QCOMPARE(buttons.styleSheet(), css);

        // The same pictures again change nothing.
        buttons.setCloseImage(close.join(','));
        QCOMPARE(buttons.styleSheet(), css);

        // The width alone waits for the next picture change.
        buttons.setImgWidth(20);
        QCOMPARE(buttons.buttonStyleSheet(), css);

        // Five pictures: the fifth is kept but unused; the getter then reads
        // empty, so setting the same five applies the sheet again.
        const QString five = close.join(',') + ",/s/c4.png";
        buttons.setCloseImage(five);
        QCOMPARE(buttons.closeImage(), QString());
        // This change of pictures also brings in the width 20 that was set before.
        QCOMPARE(buttons.buttonStyleSheet(), expectedCss(close, min, max, 20));
        const QString before = buttons.styleSheet();
        buttons.setCloseImage(five);
        QVERIFY(buttons.styleSheet() != before);
        QVERIFY(!buttons.buttonStyleSheet().contains(QLatin1String("c4.png")));
    }

    void titleButtonsFromSkinSheet()
    {
        // A skin sets the pictures through the properties of its style sheet.
        UxMacTitleButton buttons;
        buttons.setStyleSheet(QStringLiteral(
            "UxMacTitleButton { qproperty-imgWidth: 9; qproperty-closeImage: \"a,b,c,d\";"
            " qproperty-minImage: \"e,f,g,h\"; qproperty-maxImage: \"i,j,k,l\"; }"));
        // The group is never shown, so this call makes the style set the qproperty values.
        buttons.ensurePolished();
        QCOMPARE(buttons.imgWidth(), 9);
        QCOMPARE(buttons.maxImage(), QStringLiteral("i,j,k,l"));
        QVERIFY(buttons.buttonStyleSheet().contains(QLatin1String("url(d) 9 0 0 0")));
    }

    void fivePicturesFromSkinSheet()
    {
        // Skins list the inactive picture twice (it is also the disabled
        // look). Applying the built sheet polishes the group, which sets the
        // five pictures again: that must not start over for ever.
        QWidget parent;
        // The sheet is on the parent, so the one that the group applies to itself does not replace
        // it and a new polish sets the pictures again. With five of them the getter reads empty,
        // so they never look unchanged; that is where a loop could start.
        parent.setStyleSheet(QStringLiteral(
            "UxMacTitleButton { qproperty-imgWidth: 9; qproperty-closeImage: \"a,b,c,d,d\";"
            " qproperty-minImage: \"e,f,g,h,h\"; qproperty-maxImage: \"i,j,k,l,l\"; }"));
        auto *buttons = new UxMacTitleButton(&parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QVERIFY(buttons->buttonStyleSheet().contains(QLatin1String("url(l) 9 0 0 0")));
        QEvent enter(QEvent::Enter);
        // Hovering applies the sheet once more; getting past this call shows that it comes to an
        // end.
        QCoreApplication::sendEvent(buttons, &enter);
        QCOMPARE(buttons->maxButton()->property("mouseover").toBool(), true);
    }
};

VE_TEST_MAIN_APP(TestUxTitleBar, VeApplication)
#include "tst_uxtitlebar.moc"
