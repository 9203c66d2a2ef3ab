#pragma once

#include <QString>

class QUrl;
class QWebView;
class VePref;

// What both update windows do with a package and with the pages they show.
namespace VeUpdatePackage {

// Streams the file: true when it has exactly `size` bytes and that SHA-256
// (64 lower-case hex digits).
bool verifyFile(const QString &path, const QString &sha256, qint64 size);
// The lower-case hex digest of the file's contents (empty when unreadable).
QString fileDigest(const QString &path, int algorithm);
// A well-formed SHA-256 text and a well-formed size text.
bool isSha256(const QString &text);
bool parseSize(const QString &text, qint64 *size);
// True when the path names a file inside the updater's download folder.
bool isInsideDownloadFolder(const QString &path);

// The settings the updater writes after a verified download.
void storeDownload(VePref *pref, const QString &version, const QString &path,
                   const QString &sha256, qint64 size);
void clearDownload(VePref *pref);
// The stored package when it is inside the download folder and verifies again
// now; empty otherwise.
QString verifiedStoredPackage(VePref *pref);

// Hands the package to the desktop's opener; false when nothing took it.
bool handOff(const QString &path);

// The "UpDateWindowSize" property of both windows: "width,height". A
// non-empty text that differs from the current one and has exactly two parts
// gives the two numbers.
QString formatWindowSize(int width, int height);
bool parseWindowSize(const QString &text, int *width, int *height);

// Web views show the service's HTML without scripts, plugins or local files;
// links go to the browser, and only http and https ones.
void hardenWebView(QWebView *view);
bool openExternalLink(const QUrl &url);

} // namespace VeUpdatePackage
