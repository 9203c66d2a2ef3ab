#pragma once

#include "vesyncrequest.h"
#include "vesyncuserdata.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

class VeSyncEdition;
class VeSyncState;

// The endpoints of the stand-in sync server. Every call runs under the server's
// lock, so the routes use the state without locking of their own.
class VeSyncRoutes
{
public:
    VeSyncRoutes(VeSyncState &state, const VeSyncEdition &edition);

    VeSyncReply handle(const VeSyncRequest &request);

    // Creates the edition's demo accounts that the state does not hold yet.
    bool ensureAccounts(QString *error = nullptr);
    // A new account; returns its user id (empty on failure).
    QString addUser(const QString &email, const QString &password, const QString &username,
                    QString *error = nullptr);

    void setCheckCodeRequired(bool required) { m_checkCodeRequired = required; }
    QString lastCheckCode() const { return m_lastCheckCode; }
    // Failed logins after which a check code is asked for.
    static const int kFailuresBeforeCheckCode = 3;
    static const qint64 kSessionSeconds = 7 * 24 * 3600;
    // The group of demo accounts and sign-ups: one whose "Sync" entry syncs.
    static const int kUserGroup = 2;

private:
    VeSyncReply login(const VeSyncRequest &r);
    VeSyncReply logout(const VeSyncRequest &r);
    VeSyncReply reg(const VeSyncRequest &r);
    VeSyncReply captchaRefresh(const VeSyncRequest &r);
    VeSyncReply captchaImage(const VeSyncRequest &r);
    VeSyncReply userInfo(const VeSyncRequest &r);
    VeSyncReply userExtendInfo(const VeSyncRequest &r);
    VeSyncReply dynamicData(const VeSyncRequest &r);
    VeSyncReply baseData(const QString &clientId);
    VeSyncReply krecordAdded(const VeSyncRequest &r, const QString &clientId);
    VeSyncReply speech(const VeSyncRequest &r);
    VeSyncReply page(const QString &title, const QString &text);
    VeSyncReply history(const VeSyncRequest &r, const QString &kind, const QString &id);
    VeSyncReply file(const VeSyncRequest &r);

    QString sessionUser(const VeSyncRequest &r);
    QString checkCodeCookie(const VeSyncRequest &r, VeSyncReply &reply);
    bool checkCodeMatches(const VeSyncRequest &r, const QString &code);
    QJsonObject newUserRecord(const QString &uid, const QString &email, const QString &username);
    QJsonObject publicUserRecord(const QString &uid);
    static VeSyncReply json(const QJsonObject &object);
    static VeSyncReply expired();

    VeSyncState &m_state;
    const VeSyncEdition &m_edition;
    VeSyncUserData m_userData;
    bool m_checkCodeRequired = false;
    QString m_lastCheckCode;
    QHash<QString, QPair<QByteArray, QByteArray>> m_speechCache;
};
