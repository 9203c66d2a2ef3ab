// Hand-run demo of the home page (not a test): a skinned main window with the
// home sheet over a small study history, for a screenshot.
//
//   homedemo --skins ROOT [--skin FOLDER] [--width W] [--remind] [--grab FILE]
//
// ROOT is the "skin" folder beside the programs. --remind opens the remind
// dialog over the page; --grab saves the window (or the dialog) and quits.

#include "../support/vedemohelpers.h"
#include "homefixture.h"
#include "mainframe.h"
#include "mainsheet.h"
#include "uxlabel.h"
#include "uxmainwindow.h"
#include "veclock.h"
#include "vereminddialog.h"
#include "veremindercontroller.h"
#include "veuserremind.h"

#include <QStackedLayout>
#include <QTimer>

using namespace HomeFixture;

namespace {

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

void fillHistory()
{
    const uint now = uint(QDateTime::currentSecsSinceEpoch());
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
    for (int i = 0; i < 200; ++i) {
        const QString ref = QStringLiteral("demo%1").arg(i);
        addKrecord(ref, kBook);
        if (i < 120)
            addMem(ref, levels[i % 16]);
    }
    exec("UPDATE mems SET nrt = ? WHERE level <= 3", {now - 60});
    exec("INSERT INTO schedules (id, uid, kbid, bkid, count, time) VALUES (1, ?, ?, ?, 20, 0.5)",
         {kUser, kKbase, kBook});
    const uint day = VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, now);
    exec(QStringLiteral("INSERT INTO %1 (id, uid, ts0, time) VALUES (1, ?, ?, 1325)")
             .arg(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_DAILY, false)),
         {kUser, day});
    VeMemStat::instance()->learn(kUser, kKbase);
    exec(QStringLiteral("INSERT INTO %1 (id, uid, ts0, time) VALUES (2, ?, 0, 9000)")
             .arg(VeMemStat::tablePrefix(VeMemStat::STAT_PERIOD_ALL, false)),
         {kUser});
    VeMem::instance()->reset();
    VeKbases::instance()->reset();
    AppPref::instance()->setCurrentBookId(kBook);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());

    const QStringList args = app.arguments();
    const VeDemoSkin skin(args);
    const int width = qMax(320, veDemoArgument(args, QStringLiteral("--width")).toInt());

    if (!open(home.path() + QStringLiteral("/demo.vdb")))
        return 1;
    fillHistory();

    skin.setRoot();
    int rc = 0;
    {
        DemoMainWindow window;
        skin.use("homedemo");
        window.widgetFrame()->resize(width, 760);
        window.show(true);
        // What a login and the sync after it would do.
        window.sheet->getMainView()->initPanel();

        if (args.contains(QStringLiteral("--remind"))) {
            QTimer::singleShot(800, [&] {
                auto *tip = window.sheet->findChild<Uxlabel *>(QStringLiteral("lbtaskstip"));
                emit tip->labelClicked(tip->text());
            });
        }
        const QString grab = veDemoArgument(args, QStringLiteral("--grab"));
        if (!grab.isEmpty()) {
            QTimer::singleShot(1600, [&] {
                QWidget *shown = window.widgetFrame();
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<VeRemindDialog *>(w); d && d->isVisible())
                        shown = d->window();
                shown->grab().save(grab);
                app.quit();
            });
        }
        rc = app.exec();
        VeReminderController::instance()->shutdown();
    }
    VeDatabase::release();
    return rc;
}
