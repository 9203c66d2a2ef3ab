#include "qtsingleapplication.h"
#include "vepref.h"

#include <QLabel>

int main(int argc, char **argv)
{
    QtSingleApplication app(QString(), argc, argv);
    VePref pref;
    app.setPref(&pref);
    pref.setCurrentLangauge(QStringLiteral("zh"));
    app.installTranslators(pref.currentTranslateFilePath(), pref.currentLangauge());
    if (app.isRunning())
        return 0;

    QLabel window(QStringLiteral("Velmora"));
    window.setObjectName(QStringLiteral("mainwindow"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(320, 520);
    window.show();
    const int rc = app.exec();
    VePref::removeDir(pref.appTempDir());
    return rc;
}
