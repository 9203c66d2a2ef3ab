// Hand-run demo of the account dialogs (not a test): a skinned main window with
// the visitor notice or the authentication prompt over it, for a screenshot.
//
//   accountdialogdemo --skins ROOT [--skin FOLDER] [--lang DIR] (--visitor | --password)
//                     [--grab FILE]
//
// ROOT is the "skin" folder beside the programs; DIR the "lang" folder whose
// English translations are installed.

#include "userpassworddialog.h"
#include "uxmainwindow.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "veapplication.h"
#include "vepref.h"
#include "vesheet.h"
#include "vevisitoralertdialog.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class DemoMainWindow : public UxMainWindow
{
public:
    DemoMainWindow()
    {
        VeApplication::veInstance()->setMainWindow(this);
        auto *area = new QWidget(this);
        auto *stack = new QStackedLayout(area);
        auto *home = new VeSheet(area);
        home->setTitle(QStringLiteral("Home"));
        home->setCenterWidget(new QLabel(QStringLiteral("Home page"), home));
        stack->addWidget(home);
        setCentralWidget(area);
        initDlgFrame();
        initialize();
    }
    ~DemoMainWindow() override { VeApplication::veInstance()->setMainWindow(nullptr); }
};

QString argument(const QStringList &args, const QString &name)
{
    const int at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    VeApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    VePref pref;
    app.setPref(&pref);
    pref.setValue(QStringLiteral("disable_css_cache"), true);

    const QStringList args = app.arguments();
    const QString root = argument(args, QStringLiteral("--skins"));
    QString folder = argument(args, QStringLiteral("--skin"));
    if (folder.isEmpty())
        folder = QStringLiteral("default");
    const QString lang = argument(args, QStringLiteral("--lang"));
    if (!lang.isEmpty())
        app.installTranslators(lang, QStringLiteral("en"));

    UxSkinItemModel *model = UxSkinItemModel::instance();
    model->setSkinRootDir(root);
    DemoMainWindow window;
    UxSkin *skin = model->skin(root + QLatin1Char('/') + folder);
    if (skin != model->currentSkin() && !model->setCurrentSkin(skin))
        qWarning("accountdialogdemo: skin %s not found under %s", qPrintable(folder),
                 qPrintable(root));
    window.widgetFrame()->resize(600, 480);
    window.show(true);

    UserPasswordDialog prompt;
    QTimer::singleShot(500, [&] {
        if (args.contains(QStringLiteral("--visitor")))
            VeVisitorAlertDialog::instance()->show();
        if (args.contains(QStringLiteral("--password"))) {
            prompt.setWindowTitle(QStringLiteral("127.0.0.1:8619 (velmora)"));
            prompt.show();
        }
    });
    // The dialog alone, as a picture (also without a window manager).
    const QString grab = argument(args, QStringLiteral("--grab"));
    if (!grab.isEmpty()) {
        QTimer::singleShot(1500, [&] {
            QWidget *shown = prompt.isVisible() ? static_cast<QWidget *>(&prompt)
                                                : VeVisitorAlertDialog::instance()->window();
            shown->grab().save(grab);
            app.quit();
        });
    }
    return app.exec();
}
