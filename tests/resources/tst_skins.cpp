/*
 * Checks the built skins from three sides: the files on disk, the style sheet made from them, and
 * the pixels of a real window. initTestCase() points the skin model at the output folder, and the
 * tests then look skins up by folder name and make them current, which changes the style sheet of
 * the whole application. Since that state is shared, each test that depends on a skin sets it
 * first instead of relying on the one before. The window tests show a SkinnedWindow, grab it as an
 * image and compare the colours at chosen points.
 */
#include "uxmactitlebutton.h"
#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vepref.h"
#include "vesheet.h"
#include "vetestmain.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A message handler is a plain function without an object, so what it collects and the handler it
// replaced are kept at file level.
QStringList s_styleWarnings;
QtMessageHandler s_previous = nullptr;

// Keeps the messages that speak of a style sheet and passes every message on, so the test log
// loses nothing while this handler is installed.
void catchStyleWarnings(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (msg.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive))
        s_styleWarnings << msg;
    if (s_previous)
        s_previous(type, context, msg);
}
// A main window as the program builds it: one page in the central widget, the
// dialog frame, and the title bar's menu button shown.
class SkinnedWindow : public UxMainWindow
{
public:
    // The widgets hang on their parents, so the window frees them all. Without margins the page
    // fills the central widget, which the dialog frame test relies on when it picks its points.
    SkinnedWindow()
    {
        auto *area = new QWidget(this);
        auto *layout = new QVBoxLayout(area);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new VeSheet(area);
        page->setTitle(QStringLiteral("Page"));
        page->backButton()->hide();
        page->setCenterWidget(new QWidget(page));
        layout->addWidget(page);
        setCentralWidget(area);
        initDlgFrame();
        setTitleShowMenu(true);
        widgetFrame()->resize(528, 400);
    }
    VeSheet *page = nullptr;
};

// Lightness runs from 0 for black to 255 for white, the scale of all the limits in the tests
// below.
int lightness(const QImage &image, const QPoint &at)
{
    return image.pixelColor(at).lightness();
}
} // namespace

// The skins installed beside the program: they load, every picture the
// program asks for by name is there, and their style sheets parse.
class TestSkins : public QObject
{
    Q_OBJECT

private:
    VePref *m_pref = nullptr;
    QString m_root;

    // Not a slot, so Qt Test does not run it as a test of its own; the window tests call it from
    // their data functions.
    static void skinFolders()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("default") << "default";
        QTest::newRow("blue") << "blue";
    }

    // Finds the skin by its full folder path, so m_root must be set before the first call.
    UxSkin *skinNamed(const QString &folder)
    {
        return UxSkinItemModel::instance()->skin(m_root + QLatin1Char('/') + folder);
    }

private slots:
    // Runs once before all tests. The preferences are in place before any skin is made current,
    // and a missing skin.css stops the run here with a clear message instead of failing every
    // test.
    void initTestCase()
    {
        m_pref = new VePref(this);
        VeApplication::veInstance()->setPref(m_pref);
        m_pref->setValue(QStringLiteral("disable_css_cache"), true);
        m_root = QStringLiteral(VELMORA_OUTPUT_DIR) + QStringLiteral("/skin");
        QVERIFY2(QFileInfo(m_root + "/default/skin.css").exists(), "skins not built");
        UxSkinItemModel::instance()->setSkinRootDir(m_root);
    }

    // The order is part of the check: default comes first, blue second, and the native entry is
    // last whatever the number of rows.
    void list()
    {
        UxSkinItemModel *model = UxSkinItemModel::instance();
        QCOMPARE(model->skin(0)->dirName(), QStringLiteral("default"));
        QCOMPARE(model->skin(1)->dirName(), QStringLiteral("blue"));
        QVERIFY(model->skin(model->rowCount() - 1)->isNative());
        QCOMPARE(skinNamed("default")->name(), QStringLiteral("Linen"));
        QCOMPARE(skinNamed("blue")->name(), QStringLiteral("Harbour Blue"));
        QVERIFY(!skinNamed("blue")->name(QStringLiteral("zh_CN")).isEmpty());
    }

    void loads_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("default") << "default";
        QTest::newRow("blue") << "blue";
    }
    void loads()
    {
        QFETCH(QString, folder);
        UxSkinItemModel *model = UxSkinItemModel::instance();
        QVERIFY(model->setCurrentSkin(skinNamed(folder)));
        UxSkin *skin = model->currentSkin();
        QVERIFY(skin->frameSkinned());
        const QString sheet = qApp->styleSheet();
        // A placeholder that was not replaced would stay in the finished sheet as plain text, and
        // so would a "none" left inside a list or url. The text that was found serves as the
        // failure message.
        for (const char *macro : {"$SKIN_DIR", "$COLOR_", "$FONT_", "$MAINWINDOW_", "$DIALOG_",
                                  "$FRAME_", "url(none)", "none,", ",none"})
            QVERIFY2(!sheet.contains(QLatin1String(macro)), macro);

        // Qt reports a style sheet it cannot parse when a widget is polished.
        s_styleWarnings.clear();
        // Installed only after the sheet is set and the list emptied, so only messages from the
        // widgets below are caught.
        s_previous = qInstallMessageHandler(catchStyleWarnings);
        {
            // The widgets are destroyed at the end of this block, while the handler is still in
            // place, so warnings given on the way out count as well.
            QWidget w;
            auto *layout = new QVBoxLayout(&w);
            layout->addWidget(new QLabel(QStringLiteral("label")));
            layout->addWidget(new QPushButton(QStringLiteral("button")));
            layout->addWidget(new QLineEdit);
            layout->addWidget(new QComboBox);
            // Showing the window and handling its events is what makes Qt polish the widgets and
            // so read the sheet.
            w.show();
            QCoreApplication::processEvents();
        }
        // Put back before the check, so that a failure does not leave the handler installed for
        // later tests.
        qInstallMessageHandler(s_previous);
        QVERIFY2(s_styleWarnings.isEmpty(), qPrintable(s_styleWarnings.join('\n')));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("picture");
        const QStringList names{"notes.png",
                                "cloud.png",
                                "arrow_left.png",
                                "arrow_right.png",
                                "sync.mng",
                                "imageloading.mng",
                                "remind.gif",
                                "coffee.png",
                                "male_50.png",
                                "female_50.png",
                                "unknown_50.png",
                                "mnemonics.png",
                                "illustration.png",
                                "book_learned.png",
                                "book_finished.png",
                                "booktype_normal.png",
                                "booktype_has_chapter.png",
                                "booktype_collection.png",
                                "booktype_chapter.png",
                                "booktype_other.png",
                                "app_bg.png",
                                "app_bg_h.png",
                                "app_bg_c.png",
                                "app_bg_c_h.png",
                                "app_floder.png",
                                "app_floder_h.png",
                                "app_floder_c.png",
                                "app_floder_c_h.png",
                                "app_default_icon.png",
                                "entry_close_h.png",
                                "rank_ignore.png",
                                "rank_learning.png",
                                "rank_almost.png",
                                "rank_finished.png",
                                "rank_known.png",
                                "rank_known_c.png",
                                "rank_ignore_c.png",
                                "title_close.png",
                                "title_min_i.png",
                                "title_menu.png",
                                "booklist_arrow.png",
                                "booklist_arrow_h.png",
                                "checkbox_current_book.png",
                                "checkbox_current_book_h.png",
                                "collapse.png",
                                "collapse_h.png",
                                "expand.png",
                                "expand_h.png"};
        // Each picture is asked for once per skin, in rows named like "blue:notes.png", so a
        // failure names both the skin and the file.
        for (const char *folder : {"default", "blue"}) {
            for (const QString &n : names)
                QTest::newRow(qPrintable(QString::fromLatin1(folder) + ":" + n)) << folder << n;
        }
    }
    void pictures()
    {
        QFETCH(QString, folder);
        QFETCH(QString, picture);
        // The path may lead into another skin's folder: blue takes the pictures it lacks from
        // default.
        const QString path = skinNamed(folder)->priorPath(picture);
        QVERIFY2(!path.isEmpty(), qPrintable(picture));
        if (picture.endsWith(QLatin1String(".png"))) {
            // An image is null when the file is missing as well as when it cannot be decoded, so
            // this covers both.
            QVERIFY(!QImage(path).isNull());
        } else {
            QMovie movie(path);
            QVERIFY(movie.isValid());
            // The first step loads the first frame and the second the one after it, so the checks
            // below look at a picture from within the animation.
            QVERIFY(movie.jumpToNextFrame());
            QVERIFY(movie.jumpToNextFrame());
            QVERIFY(!movie.currentImage().isNull());
            // Drawn on any background: the corners stay transparent.
            QCOMPARE(movie.currentImage().pixelColor(0, 0).alpha(), 0);
        }
    }

    // Blue brings its own title_close.png but no coffee.png, so the two lookups show both ways:
    // its own file first, the default folder otherwise.
    void blueHasItsOwnLook()
    {
        UxSkin *blue = skinNamed("blue");
        QVERIFY(blue->priorPath("title_close.png").startsWith(m_root + "/blue/"));
        QVERIFY(blue->priorPath("coffee.png").startsWith(m_root + "/default/"));
        UxSkinItemModel::instance()->setCurrentSkin(blue);
        // Copied before the switch, because the application holds just one sheet and the next call
        // replaces it.
        const QString blueSheet = qApp->styleSheet();
        UxSkinItemModel::instance()->setCurrentSkin(skinNamed("default"));
        QVERIFY(blueSheet != qApp->styleSheet());
        QVERIFY(blueSheet.contains(m_root + "/blue/title_close.png"));
    }

    void titleBar_data() { skinFolders(); }
    void titleBar()
    {
        QFETCH(QString, folder);
        QVERIFY(UxSkinItemModel::instance()->setCurrentSkin(skinNamed(folder)));
        SkinnedWindow window;
        window.show(true);
        // Sizes and positions are settled only once the window is on screen, so nothing is
        // measured before that.
        QVERIFY(QTest::qWaitForWindowExposed(window.widgetFrame()));
        UxTitleBar *bar = window.widgetHelper()->titleBarWidget()->titleBar();

        // Each title button is just its picture, centred in the bar's height.
        UxMacTitleButton *group = bar->macTitleButton();
        for (QToolButton *button : {group->closeButton(), group->minButton(), group->maxButton()}) {
            QCOMPARE(button->height(), 14);
            // Row 7 is the middle of a button 14 high. Comparing doubled values avoids rounding:
            // in a bar 29 high a middle of 14 gives |28 - 29| = 1 and passes, while 12 gives 5 and
            // fails. The limit of 2 allows one pixel either way.
            const int middle = button->mapTo(bar, QPoint(0, 7)).y();
            QVERIFY2(qAbs(2 * middle - bar->height()) <= 2,
                     qPrintable(QStringLiteral("%1 in %2").arg(middle).arg(bar->height())));
        }

        // The menu button shows its picture on the bar's own background, not a
        // blank button face.
        QToolButton *menu = bar->menuButton();
        QVERIFY(menu->isVisible());
        QVERIFY(menu->height() <= bar->height());
        // Grabbing the bar instead of the button draws both into one image, so the button can be
        // compared with what surrounds it.
        const QImage shot = bar->grab().toImage();
        const QRect area = menu->geometry();
        // Counts the dark pixels inside the button. Fewer than 30 means that the picture is
        // missing or hardly visible.
        int ink = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                ink += lightness(shot, QPoint(x, y)) < 110 ? 1 : 0;
        }
        QVERIFY2(ink >= 30, qPrintable(QString::number(ink)));
        // One point lies just inside the button's corner and the other 4 pixels to the left of the
        // button, at the same height, so a background that shades from top to bottom does not
        // count as a difference.
        const QColor face = shot.pixelColor(area.left() + 2, area.top() + 2);
        const QColor beside = shot.pixelColor(area.left() - 4, area.top() + 2);
        QVERIFY2(qAbs(face.lightness() - beside.lightness()) <= 8,
                 qPrintable(face.name() + " " + beside.name()));
    }

    void dialogFrameKeepsThePageInView_data() { skinFolders(); }
    // Takes the same two points, one on the page's top bar and one on its body, before and after
    // the dialog frame covers them, and compares their colours.
    void dialogFrameKeepsThePageInView()
    {
        QFETCH(QString, folder);
        QVERIFY(UxSkinItemModel::instance()->setCurrentSkin(skinNamed(folder)));
        SkinnedWindow window;
        window.show(true);
        QVERIFY(QTest::qWaitForWindowExposed(window.widgetFrame()));
        QWidget *central = window.centralWidget();
        const QFrame *topBar = window.page->findChild<QFrame *>(QStringLiteral("topbar"));
        QVERIFY(topBar);
        const QPoint onTopBar(central->width() * 3 / 4,
                              topBar->mapTo(central, topBar->rect().center()).y());
        const QPoint onPage(central->width() * 3 / 4, central->height() / 2);
        const QImage before = central->grab().toImage();
        // Without a visible difference to begin with, the same check after the frame is shown
        // would prove nothing.
        QVERIFY(before.pixelColor(onTopBar) != before.pixelColor(onPage));

        window.dlgFrame()->show();
        window.dlgFrame()->raise();
        window.updateDlgFrame();
        // The frame reaches one pixel past the central widget on the left and on the right: over a
        // width of 526 it starts at -1 and is 528 wide.
        QCOMPARE(window.dlgFrame()->geometry().adjusted(1, 0, -1, 0), central->rect());
        const QImage after = central->grab().toImage();

        // The page shows through, darker: its top bar still stands apart from
        // its body, and both are dimmed.
        QVERIFY(after.pixelColor(onTopBar) != after.pixelColor(onPage));
        QVERIFY(lightness(after, onPage) < lightness(before, onPage));
        QVERIFY(lightness(after, onTopBar) < lightness(before, onTopBar));
        // Dimmed but not blacked out: the page must stay clearly lighter than black.
        QVERIFY(lightness(after, onPage) > 100);
    }

    void messageBoxIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("alert") << "/msg_alert.png";
        QTest::newRow("info") << "/msg_info.png";
        QTest::newRow("question") << "/msg_question.png";
    }
    void messageBoxIcons()
    {
        QFETCH(QString, name);
        // These pictures lie in the skin root, outside the skin folders. A file that is missing
        // gives an image of size 0 by 0, so it fails here too.
        QCOMPARE(QImage(m_root + name).size(), QSize(48, 48));
    }

    // The sheet belongs to the application, which outlives this object, so it is taken off again
    // here.
    void cleanupTestCase() { qApp->setStyleSheet(QString()); }
};

// The program's own application class is used because initTestCase() hands the preferences to it.
VE_TEST_MAIN_APP(TestSkins, VeApplication)
#include "tst_skins.moc"
