// Prints what the settings object answers, as one JSON object, so that tests
// can run it under several program file names.
#include "veapplication.h"
#include "vepref.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VeApplication app(argc, argv);
    VePref pref;
    app.setPref(&pref);
    QJsonObject o;
    o["bootstrapFile"] = pref.bootstrapFile();
    o["appKey"] = pref.appKey();
    o["clientId"] = pref.clientId();
    o["appName"] = pref.appName();
    o["appCode"] = pref.appCode();
    o["appVersion"] = pref.appVersion();
    o["updateUrl"] = pref.updateUrl();
    o["serviceProductKey"] = pref.serviceProductKey();
    o["product_key"] = pref.product_key();
    o["appDir"] = pref.appDir();
    o["appDataDir"] = pref.appDataDir();
    o["appTempDir"] = pref.appTempDir();
    o["skinDir"] = pref.skinDir();
    o["currentTranslateFilePath"] = pref.currentTranslateFilePath();
    o["qtApplicationName"] = QCoreApplication::applicationName();
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
