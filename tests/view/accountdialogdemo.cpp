// Hand-run demo of the account dialogs (not a test): a skinned main window with
// the visitor notice or the authentication prompt over it, for a screenshot.
//
//   accountdialogdemo --skins ROOT [--skin FOLDER] [--lang DIR] (--visitor | --password)
//                     [--grab FILE]
//
// ROOT is the "skin" folder beside the programs; DIR the "lang" folder whose
// English translations are installed.

#include "../support/vedemohelpers.h"
#include "userpassworddialog.h"
#include "uxmainwindow.h"
#include "vesheet.h"
#include "vevisitoralertdialog.h"

#include <QLabel>
#include <QStackedLayout>
#include <QTimer>

namespace {

class DemoMainWindow : public VeDemoMainWindow
{
public:
    DemoMainWindow()
    {
        auto *home = new VeSheet(area);
        home->setTitle(QStringLiteral("Home"));
        home->setCenterWidget(new QLabel(QStringLiteral("Home page"), home));
        stack->addWidget(home);
        initDlgFrame();
        initialize();
    }
};

} // namespace

int main(int argc, char **argv)
{
    VeApplication app(argc, argv);
    VeDemoPrefs prefs(app);

    const QStringList args = app.arguments();
    const VeDemoSkin skin(args);
    veDemoLanguage(app, args);

    skin.setRoot();
    DemoMainWindow window;
    skin.use("accountdialogdemo");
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
    const QString grab = veDemoArgument(args, QStringLiteral("--grab"));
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
