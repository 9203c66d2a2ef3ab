#pragma once

#include <QColor>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;
class QPixmap;

// The system locale's name in lower case ("zh_cn"); part of the locale-specific
// style-sheet file names.
QString localeString();
// The operating-system version word of the version-specific style-sheet file
// names. Only the old Mac versions had their own files, so every system here
// gives "_unknown_version".
QString WsVersionString();

// One skin: a folder of style sheets and pictures addressed by a url whose query
// items carry the font family, the font size level and the skin colour. It finds
// the files that make up the skin, reads their key/value headers into a property
// map, builds one style sheet with every path and macro resolved and applies it
// to the application.
class UxSkin
{
public:
    explicit UxSkin(const QString &url = QString());
    UxSkin(const UxSkin &other) = default;
    UxSkin &operator=(const UxSkin &other) = default;
    virtual ~UxSkin();

    bool setUrl(const QString &url);
    QString url() const { return m_url; }
    bool isReady() const { return m_ready; }
    bool isFromCache() const { return m_fromCache; }

    bool init();
    bool load();
    bool reload();

    QString property(const QString &key) const;
    QMap<QString, QString> properties() const { return m_properties; }
    QString styleSheet() const { return m_styleSheet; }

    QString priorPath(const QString &relativePath) const;
    static QString priorPath(const QString &relativePath, const QStringList &folders);
    QStringList dirList() const;
    QStringList filePathList() const;

    QString dir() const;
    QString dirName() const;
    static QString dirFromUrl(const QString &url);

    QString name(const QString &locale = QString());

    static bool parseKeyValue(const QString &line, QString &key, QString &value);
    QString loadCss(const QString &path);
    // How many files one style sheet may be built from, itself and every
    // include at any depth; includes beyond that are skipped.
    static int maxIncludedFiles();
    QString replaceSkinDir(const QString &text) const;
    void replaceMacro();

    QString strGetPropertyWithPx(const QString &key) const;
    QString mainWindowBorderWidth() const;
    QString dialogBorderWidth() const;
    QString frameRadiusPadding() const;
    QString mainWindowContentPadding() const;
    QString dialogContentPadding() const;

    static void setQueryItemToUrl(QString &url, const QString &key, const QString &value);
    static QString queryItemValueFromUrl(const QString &url, const QString &key);
    static void setFontFamilyToUrl(QString &url, const QString &family);
    static QString fontFamilyFromUrl(const QString &url);
    static void setFontSizeLevelToUrl(QString &url, int level);
    static int fontSizeLevelFromUrl(const QString &url);
    static QColor skinColorFromUrl(const QString &url);

    // Fonts.
    int fontSizeLevel() const;
    QStringList fontSizeSubLevel(int level) const;
    QString currentFontFamily() const;
    void replaceMacroFont();

    // Colourised pictures.
    bool supportColorize() const;
    QColor skinColor() const { return skinColorFromUrl(m_url); }
    void createTempFile();
    QString tempDir(const QString &folder) const;
    static void colorize(QPainter *painter, const QColor &color, const QPoint &position,
                         const QPixmap &pixmap, const QRect &rect = QRect());
    static void grayscale(const QImage &source, QImage &destination, const QRect &rect = QRect());

    // Cache of the built style sheet.
    QString cacheFilename() const;
    void writeCachedCssFile();
    bool loadCachedCssFile();

    bool isNative() const;
    bool frameSkinned() const;
    // The window framework asks before any skin exists; a null skin draws no frame.
    static bool frameSkinned(const UxSkin *skin) { return skin && skin->frameSkinned(); }

    // The window-system word of the platform-specific style-sheet file names.
    static QString windowSystemString();
    // The folder that holds every skin folder: the one the skin list was filled
    // from, else the settings object's skin folder.
    static QString skinRootDir();
    static void setSkinRootDir(const QString &root);

private:
    QString loadCssFile(const QString &path, QMap<QString, QString> &properties,
                        QStringList &chain, int &budget);
    QString replaceSkinDir(const QString &text, const QStringList &folders) const;
    static QString programVersion();

    bool m_ready = false;
    QString m_url;
    QMap<QString, QString> m_properties;
    QString m_styleSheet;
    bool m_fromCache = false;
};
