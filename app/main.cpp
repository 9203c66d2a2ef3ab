#include "apppref.h"
#include "mainwindow.h"
#include "qtsingleapplication.h"
#include "uxskinitemmodel.h"
#include "vedatabase.h"
#include "velog.h"
#include "vepref.h"

int main(int argc, char **argv)
{
    VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
    QtSingleApplication app(QString(), argc, argv);
    AppPref *pref = AppPref::instance();
    app.setPref(pref);
    pref->setCurrentLangauge(QStringLiteral("zh"));
    UxSkinItemModel::instance()->setSkinRootDir(pref->skinDir());
    app.installTranslators(pref->currentTranslateFilePath(), pref->currentLangauge());
    if (app.isRunning())
        return 0;

    VeDatabase::instance();

    int rc = 0;
    {
        MainWindow window;
        app.setActivationWindow(window.widgetFrame());
        window.show(true);
        rc = app.exec();
        app.setMainWindow(nullptr);
    }
    VeDatabase::release();
    VePref::removeDir(pref->appTempDir());
    return rc;
}
