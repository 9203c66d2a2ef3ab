#pragma once

#include <QString>
#include <QUrl>

// The user's result history on the sync server's web pages: "exam/history/"
// with a book id, "estvocab/history/" with a kbase id.
namespace HistoryLink {

// The server domain with one "/" before the page path and the id
// percent-encoded as one path segment.
QUrl url(const QString &serverDomain, const QString &page, const QString &id);
// Opens that page of the current server in the desktop's browser.
bool open(const QString &page, const QString &id);

} // namespace HistoryLink
