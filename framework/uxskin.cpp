/*
 * Turns a skin url, a folder path with an optional query, into an application style sheet. init()
 * takes a cached sheet of the same program version, or else joins the style-sheet files of the
 * default and chosen folders, gathers their header values in m_properties, tints pictures and
 * resolves the colour and frame macros in m_styleSheet. load() then fills in the fonts on a copy
 * and hands that to the application. Folder order carries the precedence: later folders win both
 * in the joined text and in file lookups. setUrl() just stores the url, so init() or reload() has
 * to follow it.
 */
#include "uxskin.h"

#include "uxskinpainter.h"

#include "veapplication.h"
#include "veclock.h"
#include "vepref.h"
#include "writelog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The markers also open and close a CSS comment, so a header that stays in the text is ignored by
// the style-sheet parser.
const char kHeaderOpen[] = "/*<--";
const char kHeaderClose[] = "-->*/";
const char kSkinDirMacro[] = "$SKIN_DIR";
// "$SKIN_DIR" and the "(" that follows it.
const int kSkinDirPrefixLength = 10;
// Includes nest rarely more than two deep; a chain this long is a mistake in the skin.
const int kMaxIncludeDepth = 16;
// Files that include others several times would otherwise multiply the reads
// with each level (a few files of a few includes each give millions).
const int kMaxIncludedFiles = 256;

// Shared by all skins in the process. While it is empty, skinRootDir() asks the preferences
// instead.
QString s_skinRoot;

// Null when there is no VeApplication, so callers check the result and fall back to a default.
VePref *pref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

const QRegularExpression &includeExpression()
{
    // Matches a whole trimmed line such as #include "sub/base.css"; group 3 is the path between
    // the quotes. The path may hold slashes, backslashes, dots, word characters and blanks, so a
    // line with a hyphen in the path does not match. The Unicode option lets letters beyond ASCII
    // count as word characters.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(
            QStringLiteral("^#include(([\\x20\\t])*)\\x22(([/\\\\\\.\\w\\x20])*)\\x22")),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Walks a style-sheet file line by line as the loader reads it: up to the line
// that closes the first header block, the line that opens it left out. The
// handler gets each line, trimmed as well, and whether it lies in the header;
// it returns false to stop early.
template <typename Handler> void walkLines(QTextStream &in, Handler handle)
{
    bool inHeader = false;
    QString previous;
    while (!in.atEnd()) {
        // Tested before the next read, so the closing line itself still reaches the handler and
        // the stream then stands right behind it. loadCssFile() relies on that position to take
        // the rest of the file with readAll().
        if (previous.trimmed() == QLatin1String(kHeaderClose))
            break;
        const QString line = in.readLine();
        previous = line;
        const QString trimmed = line.trimmed();
        if (!inHeader && trimmed == QLatin1String(kHeaderOpen)) {
            inHeader = true;
            continue;
        }
        if (!handle(line, trimmed, inHeader))
            return;
    }
}

// Reads the first header block of a style-sheet file and returns the first value
// of one key (the same line rules as the full loader, without building text).
bool readHeaderValue(const QString &path, const QString &wanted, QString &result)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool found = false;
    walkLines(in, [&](const QString &, const QString &trimmed, bool inHeader) {
        QString key, value;
        if (inHeader && UxSkin::parseKeyValue(trimmed, key, value) && key == wanted) {
            result = value;
            found = true;
        }
        // The first match ends the walk here, whereas in the full loader a later line with the
        // same key overwrites the earlier value.
        return !found;
    });
    return found;
}

} // namespace

QString localeString()
{
    // For example en_US becomes en_us. The result is part of file names such as
    // skin_x11_en_us.css, which must match exactly on a case-sensitive file system.
    return QLocale::system().name().toLower();
}

QString WsVersionString()
{
    return QStringLiteral("_unknown_version");
}

UxSkin::UxSkin(const QString &url) : m_ready(!url.isEmpty()), m_url(url) {}

UxSkin::~UxSkin() = default;

// Returns whether the url changed. A new url leaves the properties and the style sheet of the
// previous one in place until init() runs.
bool UxSkin::setUrl(const QString &url)
{
    if (url == m_url)
        return false;
    m_url = url;
    m_ready = true;
    return true;
}

QString UxSkin::windowSystemString()
{
    // One fixed word for this platform: the same skin files apply whichever Qt
    // platform plugin (xcb, wayland, offscreen) draws the windows, so a skin
    // looks the same under all of them.
    return QStringLiteral("x11");
}

void UxSkin::setSkinRootDir(const QString &root)
{
    // An empty root must stay empty: QDir would turn it into the current folder, and the fallback
    // to the preferences would never be reached.
    s_skinRoot = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
}

QString UxSkin::skinRootDir()
{
    if (!s_skinRoot.isEmpty())
        return s_skinRoot;
    if (VePref *p = pref())
        return QDir::cleanPath(p->skinDir());
    return QString();
}

QString UxSkin::programVersion()
{
    VePref *p = pref();
    return p ? p->appVersion() : QString();
}

// ---- url and folders ----

// A skin url is a folder path and an optional query. The path is taken as it
// stands (not as a URL path), so that folder names holding "#", "%" or blanks
// survive every change of the query.
static void splitUrl(const QString &url, QString &path, QString &query)
{
    // The first question mark splits, and later ones stay in the query. For "/skins/blue?a=1" the
    // path is "/skins/blue" and the query "a=1"; without a mark the query is empty.
    const int mark = url.indexOf(QLatin1Char('?'));
    path = mark < 0 ? url : url.left(mark);
    query = mark < 0 ? QString() : url.mid(mark + 1);
}

QString UxSkin::dirFromUrl(const QString &url)
{
    QString path, query;
    splitUrl(url, path, query);
    // Trailing slashes go, so that dirName() gives "blue" for "/skins/blue/" too. A lone "/" is
    // kept, since removing it would turn the root folder into an empty path.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString UxSkin::dir() const
{
    return dirFromUrl(m_url);
}

QString UxSkin::dirName() const
{
    const QString d = dir();
    return d.mid(d.lastIndexOf(QLatin1Char('/')) + 1);
}

// Replaces the first item with this key or appends a new one, keeping the order of the others.
// Setting a to "x&y" in "/skins/blue?a=1" gives "/skins/blue?a=x%26y".
void UxSkin::setQueryItemToUrl(QString &url, const QString &key, const QString &value)
{
    QString path, queryText;
    splitUrl(url, path, queryText);
    const QUrlQuery query(queryText);
    // Decoded here because every pair is encoded again below; taking the encoded form would turn
    // "%26" into "%2526" on each change.
    auto items = query.queryItems(QUrl::FullyDecoded);
    bool found = false;
    for (auto &item : items) {
        if (item.first == key) {
            item.second = value;
            found = true;
            break;
        }
    }
    if (!found)
        items.append(qMakePair(key, value));
    // Each key and value encoded on its own: a value holding "&" or "=" stays one value.
    QStringList pairs;
    for (const auto &item : qAsConst(items))
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    url = path + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

QString UxSkin::queryItemValueFromUrl(const QString &url, const QString &key)
{
    QString path, query;
    splitUrl(url, path, query);
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}

void UxSkin::setFontFamilyToUrl(QString &url, const QString &family)
{
    setQueryItemToUrl(url, QStringLiteral("font_family"), family);
}

QString UxSkin::fontFamilyFromUrl(const QString &url)
{
    return queryItemValueFromUrl(url, QStringLiteral("font_family"));
}

void UxSkin::setFontSizeLevelToUrl(QString &url, int level)
{
    setQueryItemToUrl(url, QStringLiteral("font_size_level"), QString::number(level));
}

// Zero stands for a missing level as well as for text that is no number; fontSizeLevel() treats it
// as out of range.
int UxSkin::fontSizeLevelFromUrl(const QString &url)
{
    return queryItemValueFromUrl(url, QStringLiteral("font_size_level")).toInt();
}

QColor UxSkin::skinColorFromUrl(const QString &url)
{
    QString value = queryItemValueFromUrl(url, QStringLiteral("skin_color"));
    // An invalid colour means no tint: tempDir() then returns the folder unchanged and
    // createTempFile() does nothing.
    if (value.isEmpty() || value == QLatin1String("#"))
        return QColor();
    // "#" cannot stand in a query, so skins write "_" in its place.
    if (value.startsWith(QLatin1Char('_')))
        value[0] = QLatin1Char('#');
    return QColor(value);
}

// Lists folders from the weakest to the strongest. For "/skins/blue" these are the common folders
// of default and blue, then the other subfolders of default, default itself, the other subfolders
// of blue, and blue. The order decides which rule or picture wins, so a change here alters the
// look of skins.
QStringList UxSkin::dirList() const
{
    const QString folder = dir();
    if (folder.isEmpty())
        return {};
    QStringList roots;
    // The default skin is its own base, so it is listed once; otherwise its files would be read
    // twice.
    if (folder.endsWith(QLatin1String("/default")))
        roots << folder;
    else
        roots << folder + QStringLiteral("/../default") << folder;

    QStringList common, others;
    for (const QString &root : qAsConst(roots)) {
        const QDir rootDir(root);
        const QFileInfoList subs =
            rootDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &sub : subs) {
            const QString path = QDir::cleanPath(sub.absoluteFilePath());
            if (sub.fileName().toLower() == QLatin1String("common"))
                common << path;
            else
                others << path;
        }
        // Added after its subfolders so that files placed directly in a skin folder override those
        // below it. The folder is listed even if it does not exist.
        others << QDir::cleanPath(rootDir.absolutePath());
    }
    return common + others;
}

QStringList UxSkin::filePathList() const
{
    if (m_url.isEmpty())
        return {};
    const QString ws = windowSystemString();
    const QString locale = localeString();
    const QString os = WsVersionString();
    QStringList files;
    // Within a folder the files go from general to specific, so a rule for the window system or
    // locale follows the plain one and overrides it. The names are not checked for existence here.
    for (const QString &folder : dirList()) {
        files << folder + QStringLiteral("/skin.css")
              << folder + QStringLiteral("/skin_") + ws + QStringLiteral(".css")
              << folder + QStringLiteral("/skin_") + ws + QLatin1Char('_') + locale +
                     QStringLiteral(".css")
              << folder + QStringLiteral("/skin_") + os + QStringLiteral(".css")
              << folder + QStringLiteral("/skin_") + os + QLatin1Char('_') + locale +
                     QStringLiteral(".css");
    }
    return files;
}

// Searches from the end of the list, so the strongest folder that has the file wins. A failed
// search gives the word "none", which replaceSkinDir() can write straight into a style sheet; the
// overload without folders turns it into an empty string.
QString UxSkin::priorPath(const QString &relativePath, const QStringList &folders)
{
    // Paths go out absolute: the consumers (style sheets, picture loaders) then
    // do not depend on the process's working folder.
    for (int i = folders.size() - 1; i >= 0; --i) {
        const QString candidate = folders.at(i) + QLatin1Char('/') + relativePath;
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QStringLiteral("none");
}

QString UxSkin::priorPath(const QString &relativePath) const
{
    const QString found = priorPath(relativePath, dirList());
    return found == QLatin1String("none") ? QString() : found;
}

// ---- style-sheet files ----

bool UxSkin::parseKeyValue(const QString &line, QString &key, QString &value)
{
    // The lazy match ends at the nearest closing mark, so two comments on a line are removed
    // separately and the text between them survives.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"));
    QString text = line;
    text.remove(comment);
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    const QString k = text.left(eq).trimmed();
    if (k.isEmpty())
        return false;
    QString v = text.mid(eq + 1).trimmed();
    // One quote is taken off each end independently, after trimming; blanks inside the quotes are
    // therefore kept.
    if (v.startsWith(QLatin1Char('"')))
        v.remove(0, 1);
    if (v.endsWith(QLatin1Char('"')))
        v.chop(1);
    key = k;
    value = v;
    return true;
}

// Adds header values to m_properties and returns the text without storing it. Each call starts
// with a fresh file budget, so the limit applies to one top-level file with its includes, not to
// the whole skin.
QString UxSkin::loadCss(const QString &path)
{
    QStringList chain;
    int budget = kMaxIncludedFiles;
    return loadCssFile(path, m_properties, chain, budget);
}

int UxSkin::maxIncludedFiles()
{
    return kMaxIncludedFiles;
}

QString UxSkin::loadCssFile(const QString &path, QMap<QString, QString> &properties,
                            QStringList &chain, int &budget)
{
    if (path.isEmpty())
        return QString();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The chain holds just the files now being read, from the top file down. A file that includes
    // itself, even indirectly or through a link, is stopped, while two siblings may still include
    // the same file.
    if (!canonical.isEmpty() && chain.contains(canonical)) {
        VE_TRACE(QStringLiteral("skin include skipped, already being read: %1").arg(path));
        return QString();
    }
    if (chain.size() >= kMaxIncludeDepth) {
        VE_TRACE(QStringLiteral("skin include skipped, nested too deep: %1").arg(path));
        return QString();
    }
    if (budget <= 0) {
        VE_TRACE(QStringLiteral("skin include skipped, too many files: %1").arg(path));
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Counted after a successful open, so missing files cost nothing. The budget is passed by
    // reference and is shared by all branches of the include tree.
    --budget;

    // Not opened as text: what follows the header keeps its own line ends.
    QTextStream in(&file);
    in.setCodec("UTF-8");
    const QString folder = QFileInfo(path).absolutePath();
    QString text;
    QStringList includes;
    walkLines(in, [&](const QString &line, const QString &trimmed, bool inHeader) {
        if (!inHeader) {
            text += line + QStringLiteral("\r\n");
            return true;
        }
        QString key, value;
        // Tried before the include pattern, so a header line with a key and an equals sign is
        // taken as a property. Lines that fit neither form, such as the closing marker, are
        // dropped.
        if (parseKeyValue(trimmed, key, value)) {
            properties.insert(key, value);
            return true;
        }
        const QRegularExpressionMatch m = includeExpression().match(trimmed);
        if (m.hasMatch()) {
            QString relative = m.captured(3);
            relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // Paths are relative to the including file, not to the top file or the working folder.
            // They are collected now and read after this file's header is complete.
            if (!relative.trimmed().isEmpty())
                includes << QDir::cleanPath(folder + QLatin1Char('/') + relative);
        }
        return true;
    });
    text += in.readAll();
    // Done before the includes are appended, because their text comes back with its own folder
    // macros already resolved.
    text = replaceSkinDir(text);

    chain.append(canonical.isEmpty() ? path : canonical);
    // Included text follows the file's own text, and included properties are inserted later. With
    // the same key in both, the included file's value therefore wins.
    for (const QString &include : qAsConst(includes))
        text += loadCssFile(include, properties, chain, budget);
    chain.removeLast();
    return text;
}

QString UxSkin::replaceSkinDir(const QString &text) const
{
    // Checked first because dirList() reads folders from disk, which text without the macro does
    // not need.
    if (!text.contains(QLatin1String(kSkinDirMacro)))
        return text;
    return replaceSkinDir(text, dirList());
}

QString UxSkin::replaceSkinDir(const QString &text, const QStringList &folders) const
{
    // Each macro becomes the path of the strongest matching file: "url($SKIN_DIR/a.png)" may
    // become "url(/skins/blue/a.png)". A file that is not found gives "url(none)", and an empty
    // argument leaves nothing in its place.
    const QString marker = QLatin1String(kSkinDirMacro);
    QString result;
    result.reserve(text.size());
    int pos = 0;
    for (;;) {
        const int at = text.indexOf(marker, pos);
        if (at < 0) {
            result += text.midRef(pos);
            break;
        }
        result += text.midRef(pos, at - pos);
        // Skips the marker and one character after it, whatever that is. With the marker at the
        // very end of the text this lies one past the size, hence the range check before the
        // search.
        const int argStart = at + kSkinDirPrefixLength;
        const int close = argStart <= text.size() ? text.indexOf(QLatin1Char(')'), argStart) : -1;
        if (close < 0) {
            // Without a closing parenthesis there is no argument to resolve: the
            // rest goes out as written.
            result += text.midRef(at);
            break;
        }
        const QString argument = text.mid(argStart, close - argStart);
        if (!argument.isEmpty()) {
            QString found = priorPath(argument, folders);
            if (found == QLatin1String("none")) {
                // The whole argument was no file, so it may be a list. "$SKIN_DIR/a.png,
                // $SKIN_DIR/b.png" is split at the comma, each trimmed piece loses its own
                // ten-character prefix, and the results are joined again. A piece that is not
                // found becomes "none" and keeps its place.
                const QStringList pieces = text.mid(at, close - at).split(QLatin1Char(','));
                if (pieces.size() >= 2) {
                    QStringList parts;
                    for (const QString &piece : pieces) {
                        const QString rest = piece.trimmed().mid(kSkinDirPrefixLength);
                        if (!rest.isEmpty())
                            parts << priorPath(rest, folders);
                    }
                    found = parts.join(QLatin1Char(','));
                }
            }
            result += found;
        }
        // The search resumes at the parenthesis itself, not behind it, so that it is copied to the
        // output and still closes the url.
        pos = close;
    }
    return result;
}

void UxSkin::replaceMacro()
{
    const QString prefix = QStringLiteral("COLOR_");
    QStringList keys;
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // Longest first, so that $COLOR_BG_DARK is not eaten by $COLOR_BG.
        int i = 0;
        while (i < keys.size() && keys.at(i).size() > it.key().size())
            ++i;
        keys.insert(i, it.key());
    }
    for (const QString &key : qAsConst(keys))
        m_styleSheet.replace(QLatin1Char('$') + key, m_properties.value(key));

    // These values come from the skin's properties, so the headers must have been read before. A
    // border or radius value without four parts is replaced by empty text.
    m_styleSheet.replace(QStringLiteral("$MAINWINDOW_BORDER_WIDTH"), mainWindowBorderWidth());
    m_styleSheet.replace(QStringLiteral("$MAINWINDOW_CONTENT_PADDING"), mainWindowContentPadding());
    m_styleSheet.replace(QStringLiteral("$FRAME_RADIUS_PADDING"), frameRadiusPadding());
    m_styleSheet.replace(QStringLiteral("$DIALOG_BORDER_WIDTH"), dialogBorderWidth());
    m_styleSheet.replace(QStringLiteral("$DIALOG_CONTENT_PADDING"), dialogContentPadding());
}

QString UxSkin::property(const QString &key) const
{
    return m_properties.value(key);
}

// Turns "1,2,3,4" into "1px 2px 3px 4px". If the first part already contains px, the value is
// returned as it stands, commas included; with another number of parts the result is empty.
QString UxSkin::strGetPropertyWithPx(const QString &key) const
{
    const QString value = property(key);
    const QStringList pieces = value.split(QLatin1Char(','));
    if (pieces.size() == 4) {
        if (pieces.at(0).contains(QLatin1String("px")))
            return value;
        return pieces.at(0) + QStringLiteral("px ") + pieces.at(1) + QStringLiteral("px ") +
               pieces.at(2) + QStringLiteral("px ") + pieces.at(3) + QStringLiteral("px");
    }
    // A fixed record number, so that this complaint is found in the trace file
    // whatever the source looks like.
    WriteLog(QStringLiteral("%s(%d) : %s %08x"), "uxskin", 1053,
             VeClock::currentDateTime()
                 .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                 .toUtf8()
                 .constData(),
             0);
    return QString();
}

QString UxSkin::mainWindowBorderWidth() const
{
    return strGetPropertyWithPx(QStringLiteral("mainwindow_border_width"));
}

QString UxSkin::dialogBorderWidth() const
{
    return strGetPropertyWithPx(QStringLiteral("dialog_border_width"));
}

QString UxSkin::frameRadiusPadding() const
{
    return strGetPropertyWithPx(QStringLiteral("frame_radius_padding"));
}

QString UxSkin::mainWindowContentPadding() const
{
    // The property holds a path, which is wrapped for use in a style sheet; a missing property
    // gives "url()".
    return QStringLiteral("url(") + property(QStringLiteral("mainwindow_content_padding")) +
           QLatin1Char(')');
}

QString UxSkin::dialogContentPadding() const
{
    return QStringLiteral("url(") + property(QStringLiteral("dialog_content_padding")) +
           QLatin1Char(')');
}

// Prefers the name for the given locale, then the plain one. It also works before init(), so a
// skin can be named without loading its style sheet.
QString UxSkin::name(const QString &locale)
{
    const QString key =
        locale.isEmpty() ? QStringLiteral("name") : QStringLiteral("name_") + locale;
    if (isNative())
        return QCoreApplication::translate("UxSkin", "Default Skin");
    QString result = property(key);
    if (result.isEmpty() && key != QLatin1String("name"))
        result = property(QStringLiteral("name"));
    if (!result.isEmpty())
        return result;
    // Not loaded yet: the shared folders' headers name the skin.
    for (const QString &folder : dirList()) {
        if (!folder.endsWith(QLatin1String("/common")))
            continue;
        QString value;
        if (readHeaderValue(folder + QStringLiteral("/skin.css"), key, value)) {
            // Kept so that the next call finds it without reading files. The loop goes on, so the
            // skin's own common folder, listed after that of default, has the last word.
            m_properties.insert(key, value);
            result = value;
        }
    }
    return result;
}

// ---- build and apply ----

bool UxSkin::init()
{
    VePref *p = pref();
    const bool cacheDisabled =
        p ? p->value(QStringLiteral("disable_css_cache"), false).toBool() : false;
    if (!cacheDisabled && loadCachedCssFile())
        return true;

    const QStringList files = filePathList();
    bool built = false;
    // The first path stands for the whole set. Others may be missing, since loadCssFile() returns
    // empty text for a file that cannot be opened.
    if (!files.isEmpty() && QFileInfo::exists(files.first())) {
        m_properties.clear();
        m_styleSheet.clear();
        for (const QString &file : files)
            m_styleSheet += loadCss(file);
        m_ready = true;
        built = true;
    } else {
        // load() refuses to apply anything while this is false. The return value of init() does
        // not tell the two cases apart.
        m_ready = false;
    }
    // Needs the properties just read, because support_colorize decides whether pictures are tinted
    // at all. The macros are replaced before the cache is written, so the cached text has its
    // colours and widths filled in but still holds the font macros.
    createTempFile();
    replaceMacro();
    // A skin whose files are missing has nothing worth keeping: caching it would
    // make the next start apply an empty look as if it were the skin.
    if (built)
        writeCachedCssFile();
    return true;
}

bool UxSkin::load()
{
    if (!m_ready)
        return false;
    // Style sheets need a QApplication; in a program with just a QCoreApplication the cast gives
    // null.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    // The held style sheet keeps its font macros, so a later font change can be
    // applied to the same text.
    UxSkin applied(*this);
    applied.replaceMacroFont();
    app->setStyleSheet(applied.m_styleSheet);
    const QString style = property(QStringLiteral("style"));
    // Setting a style re-polishes every widget; skip it when it is the one in use.
    if (!style.isEmpty() &&
        QApplication::style()->objectName().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(style);
    return true;
}

bool UxSkin::reload()
{
    init();
    return load();
}

// ---- fonts ----

int UxSkin::fontSizeLevel() const
{
    // A level from 1 to 5 in the url wins, then the skin's own level, and the result is clamped.
    // With 9 in the url and 3 in the skin the level is 3; with neither set it is 1.
    int level = fontSizeLevelFromUrl(m_url);
    if (level < 1 || level > 5) {
        const int own = property(QStringLiteral("font_size_level")).toInt();
        if (own != 0)
            level = own;
    }
    return qBound(1, level, 5);
}

QStringList UxSkin::fontSizeSubLevel(int level) const
{
    level = qBound(1, level, 5);
    // The key is built from the level, such as font_size_level3, and holds a comma-separated list
    // of sizes.
    const QString value = property(QStringLiteral("font_size_level") + QString::number(level));
    QStringList sizes;
    if (!value.isEmpty())
        sizes = value.split(QLatin1Char(','));
    if (!sizes.isEmpty()) {
        // The last size fills the missing places: "12px,14px" becomes 12px, 14px, 14px, 14px,
        // 14px. The check for an empty list above is needed because last() requires an element.
        while (sizes.size() < 5)
            sizes << sizes.last();
    }
    return sizes;
}

QString UxSkin::currentFontFamily() const
{
    const QString family = fontFamilyFromUrl(m_url);
    return family.isEmpty() ? property(QStringLiteral("font_family")) : family;
}

// Must run on a copy, as load() does: once the macros are replaced, another font can no longer be
// put into the same text.
void UxSkin::replaceMacroFont()
{
    const QString family = currentFontFamily();
    if (!family.isEmpty())
        m_styleSheet.replace(QStringLiteral("$FONT_FAMILY"), family);

    QStringList sizes = fontSizeSubLevel(fontSizeLevel());
    if (sizes.isEmpty()) {
        // A skin without sizes for this level: its own default level, else the
        // application font, so that no macro reaches the style-sheet parser.
        const int own = property(QStringLiteral("font_size_level")).toInt();
        if (own >= 1 && own <= 5)
            sizes = fontSizeSubLevel(own);
        if (sizes.isEmpty()) {
            // QFontInfo gives the pixel size actually in use, even where the font was set in
            // points and QFont itself would report -1.
            const QString size =
                QString::number(QFontInfo(QApplication::font()).pixelSize()) + QStringLiteral("px");
            sizes = QStringList{size, size, size, size, size};
        }
    }
    // Macro numbers start at 1 and list positions at 0, so the third size goes to
    // $FONT_SIZE_SUB_LEVEL3. Sizes beyond the fifth are ignored.
    for (int i = 0; i < 5 && i < sizes.size(); ++i)
        m_styleSheet.replace(QStringLiteral("$FONT_SIZE_SUB_LEVEL") + QString::number(i + 1),
                             sizes.at(i));
}

// ---- colourised pictures ----

bool UxSkin::supportColorize() const
{
    return property(QStringLiteral("support_colorize"))
               .compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Gives each colour its own folder. With the root "/skins" and the colour #3366cc,
// "/skins/blue/common" maps to "blue_3366cc/common" below the temporary root, so pictures of
// different tints do not overwrite each other.
QString UxSkin::tempDir(const QString &folder) const
{
    const QColor color = skinColor();
    if (!color.isValid() || color.alpha() == 0)
        return folder;
    const QString root = skinRootDir();
    QString relative;
    // The slash is part of the comparison so that a neighbour such as "/skins2" does not count as
    // lying in "/skins".
    if (!root.isEmpty() && folder.startsWith(root + QLatin1Char('/')))
        relative = folder.mid(root.size() + 1);
    const QString suffix = QLatin1Char('_') + color.name().mid(1);
    const int slash = relative.indexOf(QLatin1Char('/'));
    if (slash < 0)
        relative += suffix;
    else
        relative.insert(slash, suffix);
    VePref *p = pref();
    const QString tempRoot = p ? p->skinTempDir() : QDir::tempPath() + QStringLiteral("/skin");
    return tempRoot + QLatin1Char('/') + relative;
}

void UxSkin::createTempFile()
{
    const QColor color = skinColor();
    if (!supportColorize() || !color.isValid() || color.alpha() == 0)
        return;
    for (const QString &folder : dirList()) {
        const QDir source(folder);
        if (!source.exists())
            continue;
        const QString target = tempDir(folder);
        QDir().mkpath(target);
        // Just pictures whose names end in _c.png are tinted. They keep their file names, so the
        // same relative path fits both the source and the target folder.
        const QFileInfoList pictures =
            source.entryInfoList(QStringList{QStringLiteral("*_c.png")}, QDir::Files);
        for (const QFileInfo &info : pictures) {
            const QPixmap picture(info.absoluteFilePath());
            QImage tinted(picture.size(), QImage::Format_ARGB32_Premultiplied);
            // A picture that could not be read has no size, which makes this image null; painting
            // on it would fail.
            if (!tinted.isNull()) {
                // A new QImage has undefined pixels, so it is cleared before anything is blended
                // onto it.
                tinted.fill(Qt::transparent);
                QPainter painter(&tinted);
                colorize(&painter, color, QPoint(0, 0), picture);
                // Ended explicitly so that no painter is active on the image when copyAlpha()
                // receives it together with the source picture.
                painter.end();
                UxSkinPainter::copyAlpha(tinted, picture.toImage());
            }
            tinted.save(target + QLatin1Char('/') + info.fileName(), "PNG");
        }
    }
}

void UxSkin::colorize(QPainter *painter, const QColor &color, const QPoint &position,
                      const QPixmap &pixmap, const QRect &rect)
{
    UxSkinPainter::colorize(painter, color, position, pixmap, rect);
}

void UxSkin::grayscale(const QImage &source, QImage &destination, const QRect &rect)
{
    UxSkinPainter::grayscale(source, destination, rect);
}

// ---- cache ----

QString UxSkin::cacheFilename() const
{
    // Built from the last folder name: "/skins/blue" gives "/cache/blue.css" below the data
    // folder. The query plays no part in it. An empty result, without preferences or a slash in
    // the path, turns caching off for both reading and writing.
    const QString folder = dir();
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    VePref *p = pref();
    if (slash < 0 || !p)
        return QString();
    return p->appDataDir() + QStringLiteral("/cache") + folder.mid(slash) + QStringLiteral(".css");
}

void UxSkin::writeCachedCssFile()
{
    const QString path = cacheFilename();
    // The cache folder is not created here; where it does not exist, no cache is written and the
    // sheet is built again at the next start.
    if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return;
    // The cache has the same form as a skin file, header first, so loadCssFile() can read it back
    // without a parser of its own.
    QString text = QLatin1String(kHeaderOpen) + QLatin1Char('\n');
    text += QStringLiteral("__css_version=") + programVersion() + QLatin1Char('\n');
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        // Internal keys are left out. A __css_version taken over from the properties would follow
        // the line above and replace the current version when the file is read.
        if (it.key().startsWith(QLatin1String("__")))
            continue;
        text += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    }
    text += QLatin1String(kHeaderClose) + QLatin1Char('\n');
    text += m_styleSheet;
    // Written aside and moved in place, so that a second instance never reads a
    // half-written cache as valid.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.toUtf8());
    // The target is replaced at this point; if a write failed, commit() discards the temporary
    // file and the old cache stays.
    file.commit();
}

bool UxSkin::loadCachedCssFile()
{
    const QString path = cacheFilename();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return m_fromCache;
    // Read into local variables first, so a cache of another version leaves the held properties
    // and style sheet untouched.
    QMap<QString, QString> properties;
    QStringList chain;
    int budget = kMaxIncludedFiles;
    const QString text = loadCssFile(path, properties, chain, budget);
    const auto version = properties.constFind(QStringLiteral("__css_version"));
    // The version must match exactly. A cache without one or from another program version is
    // rejected, and init() then builds the sheet from the skin files.
    if (version != properties.constEnd() && version.value() == programVersion()) {
        m_properties = properties;
        m_styleSheet = text;
        m_ready = true;
        m_fromCache = true;
        return true;
    }
    m_fromCache = false;
    return false;
}

// ---- window frame ----

bool UxSkin::isNative() const
{
    // An empty url counts as native, and so does any folder whose last part is exactly "native",
    // wherever it lies.
    return dir().isEmpty() || dirName() == QLatin1String("native");
}

bool UxSkin::frameSkinned() const
{
    // The skin must say "false" in exactly this case to get its own frame; a missing key leaves
    // the system title bar. Since this reads a property, the answer depends on the skin having
    // been loaded.
    return !isNative() && property(QStringLiteral("systitlebar")) == QLatin1String("false");
}
