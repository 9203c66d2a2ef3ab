/*
 * Builds the web address of a history page and opens it for the current server; an address that
 * fails strict parsing makes open() return false without reaching the desktop.
 */
#include "historylink.h"

#include "apppref.h"

#include <QDesktopServices>

QUrl HistoryLink::url(const QString &serverDomain, const QString &page, const QString &id)
{
    QString base = serverDomain;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(id));
    return QUrl(base + page + encoded, QUrl::StrictMode);
}

bool HistoryLink::open(const QString &page, const QString &id)
{
    const QUrl link = url(AppPref::instance()->serverDomain(), page, id);
    return link.isValid() && QDesktopServices::openUrl(link);
}
