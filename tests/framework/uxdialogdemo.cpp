// Hand-run demo of the skinned dialogs (not a test): a main window with the
// installed skins, a second sheet on top of the home sheet, and a message box
// or a dialog shown over it, so that a screenshot shows the whole picture.
//
//   uxdialogdemo --skins ROOT [--skin FOLDER] [--message] [--dialog] [--menu]
//
// ROOT is the "skin" folder beside the programs; FOLDER the skin to use
// ("default" when not given). --message opens an information box, --dialog a
// small dialog with a text field, --menu opens the title bar's menu.

#include "../support/vedemohelpers.h"
#include "uxdialog.h"
#include "uxmainwindow.h"
#include "uxmessagebox.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "uxtitlebar.h"
#include "uxtitlebarwidget.h"
#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vepref.h"
#include "vesheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class DemoMainWindow : public VeDemoMainWindow
{
public:
    DemoMainWindow()
    {
        stack->setStackingMode(QStackedLayout::StackAll);

        home = new VeSheet(area);
        home->setTitle(QStringLiteral("Home"));
        home->backButton()->hide();
        home->setCenterWidget(new QLabel(QStringLiteral("Home page"), home));
        stack->addWidget(home);

        // A page above the home sheet, as the program's own pages are: this is
        // the one a dialog disables.
        page = new VeSheet(area);
        page->setTitle(QStringLiteral("Word list"));
        auto *text = new QLabel(QStringLiteral("<h3>apple</h3><p>a round fruit</p>"
                                               "<h3>harbour</h3><p>a sheltered port</p>"
                                               "<h3>linen</h3><p>cloth woven from flax</p>"),
                                page);
        text->setAlignment(Qt::AlignCenter);
        page->setCenterWidget(text);
        page->addToolbarSpacer();
        page->addBottomBarAction(QStringLiteral("Study"), QStringLiteral("study"), false);
        stack->addWidget(page);
        stack->setCurrentWidget(page);

        initDlgFrame();
        setTitleShowMenu(true);
        initialize();
    }

    VeSheet *home = nullptr;
    VeSheet *page = nullptr;
};

class DemoDialog : public UxDialog
{
public:
    DemoDialog()
    {
        setWindowTitle(QStringLiteral("Rename"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("New name of the word list:"), this));
        auto *edit = new QLineEdit(QStringLiteral("Word list"), this);
        layout->addWidget(edit);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        widgetHelper()->setAllWindowTitle(windowTitle());
        resize(300, 140);
    }
};

} // namespace

int main(int argc, char **argv)
{
    VeApplication app(argc, argv);
    VeDemoPrefs prefs(app);

    const QStringList args = app.arguments();
    const VeDemoSkin skin(args, prefs.pref.skinDir());

    skin.setRoot();
    DemoMainWindow window;
    skin.use("uxdialogdemo");
    window.widgetFrame()->resize(528, 640);
    window.show(true);

    DemoDialog dialog;
    QTimer::singleShot(500, [&] {
        if (args.contains(QStringLiteral("--dialog")))
            dialog.show();
        if (args.contains(QStringLiteral("--message")))
            UxMessageBox::info(QStringLiteral("The word list was saved."), QStringLiteral("Saved"));
        if (args.contains(QStringLiteral("--menu")))
            window.widgetHelper()->titleBarWidget()->titleBar()->menuButton()->showMenu();
    });
    return app.exec();
}
