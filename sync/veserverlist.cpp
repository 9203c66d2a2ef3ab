/*
 * Reads the known servers from two INI files and makes one of them the program's current server.
 * The local file is read first, so its entry wins when both files hold the same URL.
 */
#include "veserverlist.h"

#include "apppref.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

QStringList VeServerList::getLoginDomain(QStringList &names)
{
    QStringList urls;
    // The program folder, where servers.txt lies.
    const QString folder = QFileInfo(AppPref::instance()->serversFile()).absolutePath();
    for (const char *file : {"servers_local.txt", "servers.txt"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(file);
        if (!QFileInfo(path).isFile())
            continue;
        QSettings ini(path, QSettings::IniFormat);
        // childKeys lists the top-level keys only; groups are no entries.
        for (const QString &key : ini.childKeys()) {
            // Names and URLs grow in step and share an index; initServerDomain() relies on that
            // and passes an empty list.
            names << key;
            urls << ini.value(key).toString();
        }
    }
    return urls;
}

bool VeServerList::initServerDomain(const QString &url)
{
    QStringList names;
    const QStringList urls = getLoginDomain(names);
    for (int i = 0; i < urls.size(); ++i) {
        // Compared as QUrl, so the case of scheme and host does not matter.
        if (QUrl(urls.at(i)) == QUrl(url)) {
            AppPref::instance()->setServerDomain(urls.at(i));
            AppPref::instance()->setServerName(names.at(i));
            return true;
        }
    }
    return false;
}
