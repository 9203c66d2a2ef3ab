// Hand-run demo of the frameless skinned windows: a main-window-like window
// carried by the outer frame with the framework's title bar, drag-to-move and
// the corner grip. It builds a small skin of its own in a temporary folder.
//
//   uxwindowdemo [--native] [--caption TEXT] [--report FILE] [--skins ROOT]
//                [--switch-to SKIN]
//
// --skins uses the skins installed under ROOT (the "skin" folder beside the
// programs) instead of the demo's own.
//
// --switch-to changes to the skin of that folder name one second after start.
// The title bar's menu button lists the skins as well.
// (Not --title: the X11 platform takes that option for itself.)
// --report writes the frame geometry to FILE every 200 ms, so that a script
// that drives the pointer can check what happened.

#include "uxmactitlebutton.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgetframe.h"
#include "uxwidgethelper.h"
#include "uxwindowevent.h"
#include "veapplication.h"
#include "vepref.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Parent folders are made first, since opening a QFile for writing creates the file but no missing
// folder above it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

void writeDot(const QString &path, const QColor &fill, const QColor &ring)
{
    // A new QImage starts with undefined pixels, so it is cleared before painting; the format with
    // alpha keeps the area around the dot see-through.
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 1));
    p.setBrush(fill);
    // The half-pixel offset lines the 1-pixel pen up with whole pixels: the outline runs from 2.5
    // to 13.5, so the stroke covers 2 to 14 and leaves two clear pixels on each side of the 16.
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    // Painting has to be finished before the image is saved.
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

// Writes a whole skin below root: twelve dot images (three buttons in four states), a style sheet
// that names them by full path, and an empty second folder. The result is the path of the
// "default" folder, not of the root that the skin model needs.
QString buildSkin(const QString &root)
{
    const QString dir = root + QStringLiteral("/default");
    const char *states[] = {"normal", "over", "down", "inactive"};
    const QColor close(0xff, 0x5f, 0x57), min(0xfe, 0xbc, 0x2e), max(0x28, 0xc8, 0x40);
    QStringList closeList, minList, maxList;
    // Each pass adds one state to all three lists, so every list ends up in the order normal,
    // over, down, inactive. The style sheet passes them on in that order.
    for (int i = 0; i < 4; ++i) {
        // An invalid colour means "no override": only the inactive state, index 3, replaces the
        // button's own fill with grey. The ring keeps the button's colour in all four states.
        const QColor shade = i == 3 ? QColor(0xc8, 0xc8, 0xc8) : QColor();
        // QColor::darker() takes a percentage: 100 leaves the colour unchanged, while 110 and 130
        // divide its brightness by 1.1 and 1.3. Hover is therefore slightly darker and pressed
        // clearly darker.
        const int dark = i == 2 ? 130 : (i == 1 ? 110 : 100);
        const auto pic = [&](const char *name, QColor c, QStringList &list) {
            const QString path = dir + QStringLiteral("/images/%1_%2.png").arg(name, states[i]);
            writeDot(path, shade.isValid() ? shade : c.darker(dark), c.darker(140));
            list << path;
        };
        pic("close", close, closeList);
        pic("min", min, minList);
        pic("max", max, maxList);
    }
    // The keys between the comment markers are the skin's header, and the rest is ordinary Qt
    // style sheet text. Each qproperty image value is a single quoted string with four
    // comma-separated paths, so a root path containing a comma or a quote would break it.
    const QByteArray css =
        "/*<--\n"
        "name=Demo\n"
        "systitlebar=false\n"
        "-->*/\n"
        "UxWidgetFrame#uxWidgetFrame { background: #f4f4f6; border: 1px solid #9a9aa2;"
        " border-radius: 6px; }\n"
        "UxTitleBarWidget#uxTitleBarWidget { background: transparent; }\n"
        "UxTitleBar#uxTitleBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        " stop:0 #ececee, stop:1 #d6d6da); border-top-left-radius: 6px;"
        " border-top-right-radius: 6px; min-height: 24px; max-height: 24px; }\n"
        "QLabel#titleText { color: #303036; font-weight: bold; }\n"
        "UxMacTitleButton { qproperty-imgWidth: 16; qproperty-closeImage: \"" +
        closeList.join(QLatin1Char(',')).toUtf8() + "\"; qproperty-minImage: \"" +
        minList.join(QLatin1Char(',')).toUtf8() + "\"; qproperty-maxImage: \"" +
        maxList.join(QLatin1Char(',')).toUtf8() +
        "\"; margin-left: 6px; margin-top: 4px; }\n"
        "UxMacTitleButton QToolButton { min-width: 16px; max-width: 16px; min-height: 16px;"
        " max-height: 16px; margin-right: 4px; }\n"
        "QLabel#content { color: #404048; font-size: 15px; }\n";
    // The first folder searched (the shared one) must hold the main style sheet.
    writeFile(dir + QStringLiteral("/common/skin.css"), css);
    // This folder gets no style sheet. It gives --native a skin to pick, next to the framed
    // "default".
    QDir().mkpath(root + QStringLiteral("/native"));
    return dir;
}

// Stands for the program's main window: carried by the outer frame, it turns
// the frame's events into title-bar updates.
class DemoWindow : public QMainWindow
{
public:
    DemoWindow()
    {
        setObjectName(QStringLiteral("demowindow"));
        // The helper supplies the frame and the title bar widget used below, so it has to exist
        // before the rest of the setup.
        m_helper = new UxWidgetHelper(this, true, true,
                                      UxWidgetHelper::calculateWindowFlags(
                                          Qt::WindowFlags(), QStringLiteral("UxMainWindow")));
        m_helper->setAllWindowTitle(QStringLiteral("Velmora window demo"));
        m_helper->setDefaultSize(QSize(480, 320));
        UxWidgetFrame *frame = m_helper->frame();
        frame->setSizingEnabled(true);
        // Both calls name the frame rather than this window: the frame is the outer window, so
        // dragging the title bar has to move it and the content goes along.
        m_helper->titleBarWidget()->setTopWindow(frame);
        m_helper->titleBarWidget()->addMovedWidget(frame);

        auto *central = new QWidget(this);
        auto *layout = new QVBoxLayout(central);
        auto *label = new QLabel(QStringLiteral("Drag the title bar to move this window.\n"
                                                "Pull the bottom-right corner to resize it."),
                                 central);
        // This name ties the label to the QLabel#content rule in the sheet that buildSkin()
        // writes.
        label->setObjectName(QStringLiteral("content"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        setCentralWidget(central);
    }
    // The window owns the helper. This body runs before the QMainWindow destructor, so the helper
    // goes while the base window still exists.
    ~DemoWindow() override { delete m_helper; }

    UxWidgetHelper *helper() const { return m_helper; }

protected:
    // Activation and state events are turned into title bar calls and end here with true; anything
    // not listed goes on to QMainWindow.
    bool event(QEvent *e) override
    {
        // Events can arrive while the constructor is still creating the helper. The pointer is
        // null then, and the base class handles them.
        if (!m_helper || !m_helper->titleBarWidget())
            return QMainWindow::event(e);
        UxTitleBar *bar = m_helper->titleBarWidget()->titleBar();
        // The UxWindowEvent values are not enumerators of QEvent::Type, so the switch works on int
        // to take both kinds of case label.
        switch (static_cast<int>(e->type())) {
        case UxWindowEvent::MainWindowActivated:
            bar->mainWindowActivationChange(true);
            return true;
        case UxWindowEvent::MainWindowDeactivated:
            bar->mainWindowActivationChange(false);
            return true;
        case UxWindowEvent::MainWindowMaximized:
        case UxWindowEvent::MainWindowFullScreen:
        case UxWindowEvent::MainWindowNormal:
            // The three states share one branch, and the event type passed on tells the title bar
            // which of them applies.
            bar->mainWindowStateChange(e->type());
            bar->makeBugButtonMouseEvent();
            return true;
        case QEvent::Close:
            // The geometry is saved before quitting, and main() restores it at the next start. As
            // the event does not reach QMainWindow, closeEvent() is not called, so quit() is what
            // ends the event loop.
            m_helper->saveFrameGeometry(true, true, true, true);
            QCoreApplication::quit();
            return true;
        default:
            break;
        }
        return QMainWindow::event(e);
    }

private:
    UxWidgetHelper *m_helper = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    VeApplication app(argc, argv);
    VePref pref;
    app.setPref(&pref);
    pref.setValue(QStringLiteral("disable_css_cache"), true);

    // Read from the application object rather than argv, so options that Qt takes for itself are
    // already gone.
    const QStringList args = app.arguments();
    const bool native = args.contains(QStringLiteral("--native"));
    QString title = QStringLiteral("Velmora window demo");
    const int titleAt = args.indexOf(QStringLiteral("--caption"));
    // Index 0 is the program name, and the second test needs a value after the option. With
    // "--caption" as the last of two arguments, 1 + 1 < 2 is false and the default title stays.
    if (titleAt > 0 && titleAt + 1 < args.size())
        title = args.at(titleAt + 1);
    QString report;
    const int reportAt = args.indexOf(QStringLiteral("--report"));
    if (reportAt > 0 && reportAt + 1 < args.size())
        report = args.at(reportAt + 1);

    // The folder is deleted with this object, so it lives in main() until exec() has returned; the
    // style sheet refers to images inside it.
    QTemporaryDir skins;
    QString skinRoot = skins.path();
    const int skinsAt = args.indexOf(QStringLiteral("--skins"));
    if (skinsAt > 0 && skinsAt + 1 < args.size())
        skinRoot = args.at(skinsAt + 1);
    else
        buildSkin(skinRoot);
    // The root is given to UxSkin and to the model before any row is read, since the loops below
    // pick from what the model lists.
    UxSkin::setSkinRootDir(skinRoot);
    UxSkinItemModel *model = UxSkinItemModel::instance();
    model->setSkinRootDir(skinRoot);
    for (int row = 0; row < model->rowCount(); ++row) {
        UxSkin *skin = model->skin(row);
        // The first skin of the wanted kind wins. If there is none, the model's current skin is
        // left as it was.
        if (skin->isNative() == native) {
            model->setCurrentSkin(skin);
            break;
        }
    }

    if (qEnvironmentVariableIsSet("UXDEMO_DEBUG")) {
        for (int row = 0; row < model->rowCount(); ++row)
            qDebug() << row << model->skin(row)->url() << model->skin(row)->isNative();
        UxSkin *cur = model->currentSkin();
        qDebug() << "rows" << model->rowCount() << "current" << (cur ? cur->url() : QString())
                 << "framed" << UxSkin::frameSkinned(cur) << "css" << app.styleSheet().size();
    }
    DemoWindow window;
    window.helper()->setAllWindowTitle(title);
    window.helper()->restoreFrameGeometry(true, true, true);
    // The frame is what gets shown and activated, because the demo window is carried inside it.
    QWidget *frame = window.helper()->widgetFrame();
    frame->show();
    frame->activateWindow();
    QMenu skinMenu;
    for (int row = 0; row < model->rowCount(); ++row) {
        UxSkin *skin = model->skin(row);
        // The captures are copies, since the loop variable is gone when an action is triggered. A
        // skin without a folder name gets the label "native".
        skinMenu.addAction(skin->dirName().isEmpty() ? QStringLiteral("native") : skin->dirName(),
                           [model, skin] { model->setCurrentSkin(skin); });
    }
    UxTitleBar *bar = window.helper()->titleBarWidget()->titleBar();
    bar->setMenuButtonMenu(&skinMenu);
    bar->menuButton()->setText(QStringLiteral("Skins"));
    bar->setShowMenuButton(true);
    const int switchAt = args.indexOf(QStringLiteral("--switch-to"));
    if (switchAt > 0 && switchAt + 1 < args.size()) {
        const QString name = args.at(switchAt + 1);
        // The name is copied into the lambda because it goes out of scope long before the timer
        // fires. A name that matches no row changes nothing.
        QTimer::singleShot(1000, [model, name] {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->skin(row)->dirName() == name)
                    model->setCurrentSkin(model->skin(row));
            }
        });
    }
    if (qEnvironmentVariableIsSet("UXDEMO_DEBUG"))
        QTimer::singleShot(1500, [&] {
            qDebug() << "translucent" << frame->testAttribute(Qt::WA_TranslucentBackground)
                     << "visible" << frame->isVisible() << "flags" << frame->windowFlags();
            UxTitleBar *bar = window.helper()->titleBarWidget()->titleBar();
            qDebug() << "title" << title << bar->text() << bar->titleLabel()->text();
            qDebug() << "bar" << bar->geometry() << "group" << bar->macTitleButton()->geometry()
                     << "close" << bar->closeBtn()->geometry();
        });

    // Declared outside the block so that it keeps ticking while exec() runs.
    QTimer reporter;
    if (!report.isEmpty()) {
        QObject::connect(&reporter, &QTimer::timeout, [&] {
            QFile f(report);
            // Truncating on each tick leaves only the latest line in the file, not a log.
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const QRect g = frame->frameGeometry();
                QToolButton *max =
                    window.helper()->titleBarWidget()->titleBar()->macTitleButton()->maxButton();
                // Global coordinates let a script move the pointer straight onto the maximize
                // button.
                const QPoint maxCentre = max->mapToGlobal(max->rect().center());
                // The order is x, y, width and height of the frame, 1 or 0 for active, then the
                // button centre. "100 80 480 344 1 150 92" is an active frame at 100,80 with the
                // button centred at 150,92.
                f.write(QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                            .arg(g.x())
                            .arg(g.y())
                            .arg(g.width())
                            .arg(g.height())
                            .arg(frame->isActiveWindow() ? 1 : 0)
                            .arg(maxCentre.x())
                            .arg(maxCentre.y())
                            .toUtf8());
            }
        });
        reporter.start(200);
    }
    return app.exec();
}
