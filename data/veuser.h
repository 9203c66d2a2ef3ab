#pragma once

#include <QString>

// One local user (users left-joined with groups); the defaults are those of
// an id without a users row.
class VeUser
{
public:
    VeUser() = default;
    VeUser(const QString &id, const QString &username, const QString &email, int grpid, int vip,
           const QString &groupName)
        : id(id), username(username), email(email), grpid(grpid), vip(vip), groupName(groupName)
    {
    }

    QString id;
    QString username;
    QString email;
    int grpid = 4;
    int vip = -1;
    QString groupName;
};
