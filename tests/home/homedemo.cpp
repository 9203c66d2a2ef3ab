// Hand-run demo of the home page (not a test): a skinned main window with the
// home sheet over a small study history, for a screenshot.
//
//   homedemo --skins ROOT [--skin FOLDER] [--width W] [--remind] [--folder PATH]
//            [--user-name NAME] [--grab FILE]
//
// ROOT is the "skin" folder beside the programs. --remind opens the remind
// dialog over the page; --folder opens the catalogue sheet on a folder of the
// home page's catalogue ("English/Practice" walks one level down);
// --user-name shows that name in the banner; --grab saves the window (or the
// dialog) and quits.

#include "../support/vedemohelpers.h"
#include "bookappmodel.h"
#include "bookappsheet.h"
#include "bookappview.h"
#include "homefixture.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "uxlabel.h"
#include "uxmainwindow.h"
#include "veclock.h"
#include "vereminddialog.h"
#include "veremindercontroller.h"
#include "vebookapps.h"
#include "veuserremind.h"

#include <QDir>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

using namespace HomeFixture;

namespace {

// A main window whose stack holds the home sheet. The sheet gets its buttons and its place in the
// stack before initDlgFrame() and initialize() run, so both work on a complete window.
class DemoMainWindow : public VeDemoMainWindow
{
public:
    DemoMainWindow()
    {
        sheet = new MainSheet(true, area);
        sheet->setObjectName(QStringLiteral("home"));
        sheet->addToolbarSpacer();
        sheet->addBottomBarAction(QStringLiteral("Settings"), QStringLiteral("settingsBtn"), false);
        stack->addWidget(sheet);
        initDlgFrame();
        initialize();
    }
    MainSheet *sheet = nullptr;
};

// One catalogue entry in the map form that VeBookapps::update() takes. In this demo, type 1 goes
// with entries that have children and type 0 with entries that have books; children are named by
// id, so each id listed must have an entry of its own.
QVariantMap demoApp(const QString &id, const QString &name, int type, const QStringList &children,
                    const QStringList &books = {}, int shortcut = 0)
{
    return {{QStringLiteral("_id"), id},         {QStringLiteral("name"), name},
            {QStringLiteral("type"), type},      {QStringLiteral("session_items"), 10},
            {QStringLiteral("shortcut"), shortcut}, {QStringLiteral("ts"), 1},
            {QStringLiteral("children"), children}, {QStringLiteral("books"), books}};
}

// Pads the number to 22 digits after "af", which makes 24 characters, the length of a Mongo id: 7
// becomes "af", 21 zeros and "7".
QString demoAppId(int n)
{
    return QStringLiteral("af") + QString::number(n).rightJustified(22, QLatin1Char('0'));
}

// A catalogue like the sample edition's, with a folder inside a folder, and
// downloaded pictures for all apps but one.
void fillCatalogue()
{
    // Entry 1 is the nameless root over 2 and 3; 2 (English) holds 4 to 7, and 7 (Practice) holds
    // 8 and 9. The path "English/Practice" therefore leads from 1 through 2 to 7.
    const QString root = demoAppId(1);
    QList<QVariant> apps = {
        demoApp(root, QString(), 1, {demoAppId(2), demoAppId(3)}),
        demoApp(demoAppId(2), QStringLiteral("English"), 1,
                {demoAppId(4), demoAppId(5), demoAppId(6), demoAppId(7)}),
        demoApp(demoAppId(3), QStringLiteral("Shapes and Colours"), 0, {}, {kBook}),
        demoApp(demoAppId(4), QStringLiteral("Everyday English"), 0, {}, {kBook}),
        demoApp(demoAppId(5), QStringLiteral("Travel"), 0, {}, {kBook}),
        demoApp(demoAppId(6), QStringLiteral("Poems"), 0, {}, {kBook}, 1),
        demoApp(demoAppId(7), QStringLiteral("Practice"), 1, {demoAppId(8), demoAppId(9)}),
        demoApp(demoAppId(8), QStringLiteral("Everyday review"), 0, {}, {kBook}),
        demoApp(demoAppId(9), QStringLiteral("Travel phrases with a name too long for its cell"),
                0, {}, {kBook}, 1)};
    VeBookapps::instance()->update(apps);
    // Changes the velmora row that fillHistory() inserts, so fillHistory() must run first;
    // otherwise no row matches and the catalogue's root is not recorded.
    exec("UPDATE velmora SET bookapp_id = ? WHERE id = 1", {root});
    const QString folder = AppPref::instance()->appImgDirForWrite();
    QDir().mkpath(folder);
    const QColor colours[] = {"#e57373", "#64b5f6", "#81c784", "#ffb74d", "#ba68c8", "#4db6ac"};
    // Entries 3 to 8 get a picture; the root, the English folder and entry 9 do not. The colour
    // index n % 6 runs 3, 4, 5, 0, 1, 2, so the six pictures all differ.
    for (int n = 3; n <= 8; ++n) {
        QImage picture(48, 48, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colours[n % 6]);
        p.drawRoundedRect(QRectF(2, 2, 44, 44), 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(14, 14, 20, 20));
        // Ends the painting before the image is saved, so that the file holds all that was drawn.
        p.end();
        picture.save(folder + QStringLiteral("/artwork_book_%1.png").arg(demoAppId(n)));
    }
}

void fillHistory()
{
    const uint now = uint(QDateTime::currentSecsSinceEpoch());
    // These two statements change rows that the opened database must already hold; without them
    // the names would not be set.
    exec("UPDATE kbases SET name = 'English Words' WHERE id = 1");
    exec("UPDATE books SET name = 'Everyday English', full_name = 'Everyday English 2000' "
         "WHERE _id = ?",
         {kBook});
    exec("INSERT INTO velmora (id, ve_id, name, kbid) VALUES (1, 0, 'Demo', ?)", {kKbase});
    exec("INSERT INTO users (id, _id, username, email, grpid, vip) "
         "VALUES (1, ?, 'Demo Learner', 'demo@velmora.test', 1, 2)",
         {kUser});
    exec("INSERT INTO groups (id, grpid, name) VALUES (1, 1, 'Evening class')");
    exec("INSERT INTO vip_indexes (id, grade, name) VALUES (1, 2, 'Silver')");
    exec("INSERT INTO userinfos (id, uid, gender) VALUES (1, ?, 2)", {kUser});
    const int levels[] = {1, 1, 2, 3, 4, 5, 6, 8, 10, 12, 13, 14, 15, 1, 2, 3};
    // All 200 krecords belong to the book, but only the first 120 get a memory row, so 80 stay
    // unlearned. The 16 levels repeat: i = 20 takes levels[4], which is 4.
    for (int i = 0; i < 200; ++i) {
        const QString ref = QStringLiteral("demo%1").arg(i);
        addKrecord(ref, kBook);
        if (i < 120)
            addMem(ref, levels[i % 16]);
    }
    // addMem() stores VeMem::kNeverDue as nrt; this moves levels 1 to 3 to a minute ago. That is 7
    // rows in each round of 16 levels, 53 of the 120 added above.
    exec("UPDATE mems SET nrt = ? WHERE level <= 3", {now - 60});
    exec("INSERT INTO schedules (id, uid, kbid, bkid, count, time) VALUES (1, ?, ?, ?, 20, 0.5)",
         {kUser, kKbase, kBook});
    // The time is computed by VeMemStat itself, so that ts0 matches the daily period it derives
    // for the same moment.
    const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, now);
    exec(QStringLiteral("INSERT INTO %1 (id, uid, ts0, time) VALUES (1, ?, ?, 1325)")
             .arg(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_DAILY, false)),
         {kUser, day});
    VeMemStat::instance()->learn(kUser, kKbase);
    exec(QStringLiteral("INSERT INTO %1 (id, uid, ts0, time) VALUES (2, ?, 0, 9000)")
             .arg(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_ALL, false)),
         {kUser});
    // The rows above were written by plain SQL, past these objects, so they are reset only after
    // the last write.
    VeMem::instance()->reset();
    VeKbases::instance()->reset();
    AppPref::instance()->setCurrentBookId(kBook);
}

} // namespace

int main(int argc, char **argv)
{
    // Made before the application so that HOME already points to the temporary folder when Qt and
    // the program look up their paths, and destroyed after it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());

    const QStringList args = app.arguments();
    const VeDemoSkin skin(args);
    // Text that is not a number becomes 0, so it gives 320, as does a width of 200; 900 stays 900.
    const int width = qMax(320, veDemoArgument(args, QStringLiteral("--width")).toInt());

    if (!open(home.path() + QStringLiteral("/demo.vdb")))
        return 1;
    fillHistory();
    fillCatalogue();
    // Not --name: Qt takes that for itself on X11.
    const QString name = veDemoArgument(args, QStringLiteral("--user-name"));
    // Runs after fillHistory(), which inserts the user, and before the window is made. With no
    // WHERE, it renames every row of users.
    if (!name.isEmpty())
        exec("UPDATE users SET username = ?", {name});

    // The program's language, as the program installs it.
    app.installTranslators(QDir(skin.root).absoluteFilePath(QStringLiteral("../lang")),
                           QStringLiteral("zh"));
    skin.setRoot();
    int rc = 0;
    {
        // The inner block destroys the window before VeDatabase::release(), so no widget of it is
        // left when the database goes.
        DemoMainWindow window;
        skin.use("homedemo");
        window.widgetFrame()->resize(width, 760);
        window.show(true);
        // What a login and the sync after it would do.
        window.sheet->getMainView()->initPanel();

        const QString folderPath = veDemoArgument(args, QStringLiteral("--folder"));
        BookAppSheet *appSheet = nullptr;
        if (!folderPath.isEmpty()) {
            appSheet = new BookAppSheet(window.sheet);
            appSheet->setGeometry(window.sheet->rect());
            BookAppModel *model = BookAppModel::instance();
            // An invalid index stands for the top level of the model, where the walk begins.
            QModelIndex at;
            for (const QString &name : folderPath.split(QLatin1Char('/'))) {
                // match() sees only rows the model has, so each level is loaded before it is
                // searched.
                model->loadChildren(at);
                const QModelIndexList found = model->match(model->index(0, 0, at), Qt::DisplayRole,
                                                           name, 1, Qt::MatchExactly);
                // An unknown name ends the walk but not the demo: "English/Nowhere" leaves the
                // sheet on English.
                if (found.isEmpty())
                    break;
                at = found.first();
                // Entered at each step, not just the last, so the sheet passes through the levels
                // in order.
                appSheet->onEnterApp(at);
            }
            appSheet->show();
            appSheet->raise();
        }

        if (args.contains(QStringLiteral("--remind"))) {
            // Fires once app.exec() runs. Capturing by reference works because the window outlives
            // that loop.
            QTimer::singleShot(800, [&] {
                auto *tip = window.sheet->findChild<Uxlabel *>(QStringLiteral("lbtaskstip"));
                // Emits the label's own signal, so the dialog opens the way a click on the tip
                // opens it.
                emit tip->labelClicked(tip->text());
            });
        }
        const QString grab = veDemoArgument(args, QStringLiteral("--grab"));
        if (!grab.isEmpty()) {
            // Twice the delay of the remind timer, so the dialog has had time to open. If the
            // dialog runs an event loop of its own, this timer still fires inside it.
            QTimer::singleShot(1600, [&] {
                // The main window is the fallback; a visible remind dialog takes its place in the
                // picture.
                QWidget *shown = window.widgetFrame();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<VeRemindDialog *>(w); d && d->isVisible())
                        shown = d->window();
                shown->grab().save(grab);
                app.quit();
            });
        }
        rc = app.exec();
        // The controller has a counter thread of its own, so it is shut down while the window and
        // the database still exist.
        VeReminderController::instance()->shutdown();
    }
    VeDatabase::release();
    return rc;
}
