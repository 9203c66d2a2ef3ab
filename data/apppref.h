#pragma once

#include "vepref.h"

#include <QColor>
#include <QMutex>
#include <QString>
#include <QStringList>

// The main program's settings object: the sync server and its mirror lists
// ("servers.txt" of the program folder), the current user, book and kbase,
// the sync mode, the server time difference, the data folders and the stored
// passwords. One object per process; every getter may be called from any
// thread (text fields are guarded by one mutex and handed out as copies).
// Its signals may be emitted on the sync thread.
class AppPref : public VePref
{
    Q_OBJECT
public:
    static AppPref *instance();

    // The fixed object id of the guest account.
    static QString visitorId();

    void setSyncMode(bool normal);
    bool isNormalSyncMode() const;

    QString serverDomain() const;
    // The built-in sync server, used when no server list names one.
    static QString defaultServerDomain();
    static QString defaultServerName();
    void setServerDomain(const QString &domain);
    QString serverName() const;
    void setServerName(const QString &name);

    QString userId() const;
    void setUserId(QString id);
    QString currentBookId() const;
    void setCurrentBookId(const QString &bookId);
    QString currentKbaseId() const;
    void setCurrentKbaseId(const QString &kbaseId);

    int timeDiff() const;
    void setTimeDiff(int seconds);

    QString imageServerDomain() const;
    QString voiceServerDomain(const QString &key) const;
    QString staticServerDomain(const QString &key) const;
    bool supportLoadBalance();

    // The first folder + name that exists as a file, else empty.
    static QString filePath(const QStringList &folders, const QString &fileName);

    QStringList databaseDir();
    QStringList voiceDirForRead();
    QString voiceDirForWrite();
    QString initMd5DirForRead();
    QString md5DirForWrite();
    QStringList appImgDirForRead();
    QString appImgDirForWrite();
    QStringList bookDirForRead();
    QString bookDirForWrite();
    // "/" + server name + "_" + word.
    QString dirName(const char *word) const;

    // The data folder and the program file folder the folder operations use.
    QString dataDir();
    QString programDir() const;
    // Points the data and program folders elsewhere (tests use a private world);
    // empty strings restore the normal folders.
    void setFolderOverride(const QString &dataDir, const QString &programDir);

    static QColor levelColor(int index);

    QString userEmail() const;
    QString userName() const;
    void setAutoLogin(bool autoLogin);
    bool autoLogin() const;
    QString websiteName() const;

    // Stored passwords: the desktop secret store when one answers, else the
    // enciphered setting in an owner-only settings file.
    // The HTTP-authentication password is kept per origin ("http://host:port"),
    // so it only ever goes back to the server that asked for it.
    QString httpsPassword(const QString &origin);
    void setHttpsPassword(const QString &origin, const QString &password);
    QString userPassword();
    // The stored password of a given user (empty when none is stored).
    QString userPassword(const QString &uid);
    void setUserPassword(const QString &password);
    // The setting name under which something of an origin is kept.
    static QString authSettingKey(const QString &origin, const char *suffix);

    // Whether the desktop secret store is tried at all (tests turn it off).
    static void setSecretStoreEnabled(bool enabled);
    static bool secretStoreEnabled();

    // The built-in cipher key used while the setting "pswd_key" is absent or empty.
    static const char *defaultPasswordKey();
    // Enciphers and deciphers the stored hexadecimal form with a key.
    static QString encodePassword(const QString &password, const QByteArray &key);
    static QString decodePassword(const QString &stored, const QByteArray &key);

    // Checks for names that become part of a file name.
    static bool isValidUserId(const QString &id);
    static bool isSafeName(const QString &name);
    // "servers.txt" of the program folder (the server lists lie beside it).
    QString serversFile() const;

signals:
    void serverDomainChanged();
    void currentBookChanged();
    void currentUserChanged();

private:
    AppPref();
    ~AppPref() override;

    void readServerLists();
    QByteArray passwordKey() const;
    QString readSecret(const QString &settingKey);
    void writeSecret(const QString &settingKey, const QString &password);
    void restrictStoreFile();

    mutable QMutex m_mutex;
    QString m_serverDomain;
    QString m_serverName;
    int m_timeDiff = 0;
    QStringList m_staticServers;
    QStringList m_voiceServers;
    QStringList m_imageServers;
    bool m_normalSyncMode = true;
    QString m_userId;
    QString m_currentBookId;
    QString m_currentKbaseId;
    QString m_dataDirOverride;
    QString m_programDirOverride;
};
