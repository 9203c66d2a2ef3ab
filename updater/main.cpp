#include "qtsingleapplication.h"
#include "vepref.h"

#include <QLabel>

int main(int argc, char **argv)
{
    QtSingleApplication app(QString(), argc, argv);
    VePref pref;
    app.setPref(&pref);
    if (app.isRunning(pref.serviceProductKey() + QStringLiteral("_update")))
        return 0;

    QLabel window(QStringLiteral("Velmora Update"));
    window.setObjectName(QStringLiteral("ve_updatewindow"));
    window.resize(480, 320);
    app.setActivationWindow(&window, true);
    window.show();
    return app.exec();
}
