#pragma once

#include "veuser.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// The account tables: the server's user record split into users, userexts,
// userinfos, userprefs and schedules, and the lookups on the account.
class VeUsers : public QObject
{
    Q_OBJECT
public:
    static VeUsers *instance();

    // Writes the server's user record of the signed-in user; its sub-records
    // are taken out of the map and role is joined in it. The result of the
    // users row: 0 written, -2 the write failed, -3 the lookup failed, -1 the
    // record is not the signed-in user's (nothing written).
    int update(QMap<QString, QVariant> &user);

    VeUser localUser(const QString &id);
    int studyOrder(const QString &uid);
    QString emailById(const QString &id);
    QString nameById(const QString &id);
    // The user stored for an address as typed at login: the same address,
    // or failing that one that differs only in letter case or surrounding
    // blanks, as the server compares them.
    QString idByEmail(const QString &email);
    QString vipNameByindex(int grade);
    bool canDownloadUsedBooks(const QString &uid);

private:
    VeUsers() = default;
};
