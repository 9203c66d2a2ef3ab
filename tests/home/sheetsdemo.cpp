// Hand-run demo of the trend, settings, log and agreement sheets (not a
// test): builds the fixture world with a month of study statistics, shows
// each sheet with one skin and saves a picture of each.
//
//   QT_QPA_PLATFORM=offscreen sheetsdemo --skins ROOT [--skin FOLDER] --lang DIR --out DIR
//
// The pictures are DIR/FOLDER_<sheet>.png.

#include "trendfixture.h"

#include "settingsheetview.h"
#include "veapplication.h"
#include "vedemohelpers.h"
#include "velicensesheet.h"
#include "velog.h"
#include "velogsheet.h"
#include "vetestworld.h"
#include "vetrendpatternsheet.h"
#include "veuserprefs.h"

#include <QDir>
#include <QPushButton>

using namespace TrendFixture;

namespace {

// Study over the last days: a few hours a day with varying counts.
void studyHistory()
{
    // The same moment that main() gives to setNow(). Change both together, or the rows no longer
    // end at the demo's present.
    const uint now = utc("2026-03-18T15:30:00");
    // Leaves out every third hour (2, 5, ... 38), so 27 of the 40 hours get a row and the chart
    // has gaps.
    for (int h = 0; h < 40; ++h) {
        if (h % 3 == 2)
            continue;
        const uint ts = now - uint(h) * 3600;
        // Lies between 300 and 1799 seconds, so it fits within one hour: h = 13 gives 300 + 1781 %
        // 1500 = 581.
        const int seconds = 300 + (h * 137) % 1500;
        addStat(VeMemStat::STAT_PERIOD_HOURLY, ts, seconds, 2 + h % 7, 5 + (h * 3) % 11, h % 4);
    }
    // Eighteen days back from 18 March reach 1 March, so the rows stay within one month. For d = 8
    // the time is 1200 + 3016 % 3000 = 1216 seconds.
    for (int d = 0; d < 18; ++d) {
        const uint ts = now - uint(d) * 86400;
        addStat(VeMemStat::STAT_PERIOD_DAILY, ts, 1200 + (d * 377) % 3000, 10 + d % 9,
                20 + (d * 7) % 25, d % 6);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application, so that its temporary folders are in place when the
    // application starts, and outlives it.
    VeTestWorld world;
    VeApplication app(argc, argv);
    veDemoSetPref(app, AppPref::instance());
    AppPref::instance()->setAppKey(QStringLiteral("velmora"));
    AppPref::instance()->setAppVersion(QStringLiteral("2.0.1"));

    const QStringList args = app.arguments();
    const VeDemoSkin skin(args);
    const QString out = veDemoArgument(args, QStringLiteral("--out"));
    // Checked before anything is written; --lang is not part of this test.
    if (skin.root.isEmpty() || out.isEmpty()) {
        qWarning("usage: sheetsdemo --skins ROOT [--skin FOLDER] --lang DIR --out DIR");
        return 2;
    }
    QDir().mkpath(out);
    veDemoLanguage(app, args);
    skin.setRoot();
    skin.use("sheetsdemo");
    if (!open(world.tempDir() + QStringLiteral("/demo.vdb")))
        return 1;
    setUserName(QStringLiteral("demo learner"));
    setNow(QStringLiteral("2026-03-18T15:30:00"));
    studyHistory();
    AppPref::instance()->setCurrentBookId(kBook);

    auto shoot = [&](QWidget &sheet, const QString &name) {
        // Handling one event can post others, such as a layout that asks for a repaint, so several
        // rounds run before the picture is taken.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString path = QStringLiteral("%1/%2_%3.png").arg(out, skin.folder, name);
        // A picture that cannot be written gives only a warning; the others still follow and the
        // exit code stays 0.
        if (!sheet.grab().save(path))
            qWarning("sheetsdemo: cannot write %s", qPrintable(path));
    };

    {
        VeTrendPatternSheet sheet;
        sheet.resize(900, 560);
        sheet.show();
        sheet.start(kKbase);
        shoot(sheet, QStringLiteral("trend_counts"));
        // Buttons are found by object name, and findChild() returns null for an unknown one, so
        // the names must match the sheet's. Each click builds on the state the last picture left.
        sheet.findChild<QPushButton *>(QStringLiteral("timer"))->click();
        shoot(sheet, QStringLiteral("trend_time"));
        sheet.findChild<QPushButton *>(QStringLiteral("month"))->click();
        shoot(sheet, QStringLiteral("trend_month_time"));
        sheet.findChild<QPushButton *>(QStringLiteral("count"))->click();
        sheet.findChild<QPushButton *>(QStringLiteral("showReview"))->click();
        shoot(sheet, QStringLiteral("trend_month_counts_no_review"));
        // The second click undoes the first, so the narrow picture has the reviews again.
        sheet.findChild<QPushButton *>(QStringLiteral("showReview"))->click();
        sheet.resize(600, 700);
        shoot(sheet, QStringLiteral("trend_narrow"));
    }
    {
        // Stored before the sheet is made, so that start() can already find it.
        VeUserPrefs::instance()->saveData(kUser, QStringLiteral("pause_yes"), 2000);
        SettingSheetView sheet;
        sheet.resize(700, 900);
        sheet.show();
        sheet.start();
        shoot(sheet, QStringLiteral("settings"));
        sheet.resize(560, 520);
        shoot(sheet, QStringLiteral("settings_small"));
    }
    {
        // The setting and the log level come before the sheet and its messages, so that both are
        // in force when the first line is logged.
        AppPref::instance()->setValue(QStringLiteral("show_log"), true);
        VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
        VeLogSheet sheet;
        sheet.resize(700, 420);
        sheet.show();
        // Steps 4 and 9 are logged as errors, the other ten as general lines. The angle brackets
        // show how the sheet treats markup characters in a message.
        for (int i = 0; i < 12; ++i)
            VeLog::instance()->log(i % 5 == 4 ? VeLog::VELOG_ERROR : VeLog::VELOG_GENERAL,
                                   QStringLiteral("sync step %1 <done>").arg(i));
        QCoreApplication::processEvents();
        // Unlike processEvents(), this keeps the event loop running for 300 ms, so that short
        // timers can fire before the picture.
        QTest::qWait(300);
        shoot(sheet, QStringLiteral("log"));
    }
    {
        VeLicenseSheet sheet;
        sheet.resize(700, 460);
        sheet.show();
        shoot(sheet, QStringLiteral("license"));
    }
    return 0;
}
