#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// The settings object of both programs: the edition named by the bootstrap
// file beside the program, the native settings store (group "Settings/") and
// the folders the rest of the system works in.
class VePref : public QObject
{
    Q_OBJECT
public:
    explicit VePref(QObject *parent = nullptr);
    ~VePref() override;

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    bool setValue(const QString &key, const QVariant &value, bool sync = false);
    bool hasKey(const QString &key) const;
    // Writes pending changes and reads what other processes stored meanwhile.
    bool sync();
    void removeGroupValue(const QString &group);
    void createPref(const QString &applicationName);

    static bool removeDir(const QString &path);

    QString appDir();
    QString appDataDir();
    QString appTempDir();
    QString skinTempDir();
    QString skinDir();
    QString currentTranslateFilePath();

    QString appName();
    QString appCode();
    QString appKey() const { return m_appKey; }
    void setAppKey(const QString &key) { m_appKey = key; }
    int clientId() const { return m_clientId; }
    void setClientId(int id) { m_clientId = id; }
    QString appVersion() const { return m_appVersion; }
    void setAppVersion(const QString &version) { m_appVersion = version; }
    QString updateUrl() const { return m_serviceUrl; }
    void setUpdateUrl(const QString &url) { m_serviceUrl = url; }
    QString serviceProductKey() const { return m_serviceProductKey; }
    QString product_key() const;

    QString currentLangauge() const { return m_currentLanguage; }
    void setCurrentLangauge(const QString &code) { m_currentLanguage = code; }
    QString currentSkinPath() const { return m_currentSkinPath; }
    void setCurrentSkinPath(const QString &path) { m_currentSkinPath = path; }

    QString deviceInfo() const;
    QString deviceName() const;

    // The file behind the native settings store (empty when it has none).
    QString storeFileName() const;

    // The bootstrap file that the lookup chose (for diagnostics and tests).
    QString bootstrapFile() const { return m_bootstrapFile; }

    // Folder of the running program file.
    static QString programFileDir();
    // Cleans an application name into a safe single folder name.
    static QString cleanTempName(const QString &name, const QString &fallback);

    static const char *builtInServiceUrl();
    // The organisation name of the native settings store.
    static QString organizationName();

protected:
    // Qt's deferred write of pending changes goes through writeStore() too.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readBootstrap();
    // Writes pending changes (with the store's lock held). A file that did
    // not reach the disk whole (the disk is full) is not left in place of
    // the old one: the old file is put back, and false is returned.
    bool writeStore();
    bool isWhole(const QString &file);

    QSettings *m_store = nullptr;
    QString m_appName;
    QString m_appCode;
    QString m_appVersion;
    QString m_appDir;
    QString m_serviceProductKey;
    QString m_serviceUrl;
    QString m_appKey;
    QString m_currentLanguage;
    QString m_currentSkinPath;
    int m_clientId = 0;
    QString m_bootstrapFile;
};
