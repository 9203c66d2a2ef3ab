/*
 * Splits the server's user record over the account tables and answers lookups on them. update
 * accepts only the signed-in user's record, takes the sub-records out of the map, files them under
 * that user's uid and writes what remains as the users row at the end. The lookups fall back to an
 * empty or default value when no row is found or the query fails.
 */
#include "veusers.h"

#include "apppref.h"
#include "vedatabase.h"
#include "veschedules.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The query comes back prepared but unbound; a statement that could not be prepared shows up as a
// failed exec in the caller.
QSqlQuery prepared(const QString &sql)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    return query;
}

// One text column of the first row that matches a bound value.
QString lookupText(const QString &sql, const QString &value, const char *label)
{
    QSqlQuery query = prepared(sql);
    query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << label << query.lastError().text();
        return QString();
    }
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace

VeUsers *VeUsers::instance()
{
    static VeUsers users;
    return &users;
}

int VeUsers::update(QMap<QString, QVariant> &user)
{
    // Two forms of the id are in use: uid is the text that is compared and bound in the
    // conditions, while idValue goes into the sub-records as the server sent it.
    const QVariant idValue = user.value(QStringLiteral("_id"));
    const QString uid =
        VeSqlUtil::fieldValue(idValue, QStringLiteral("_id"), QStringLiteral("users"));
    // The record comes from the server: it may only fill the account of the
    // user who is signed in, never another user's rows in this file.
    if (uid.isEmpty() || uid != AppPref::instance()->userId()) {
        qWarning() << "VeUsers::update: the record is not the signed-in user's" << uid;
        return -1;
    }
    const QString byUid = QStringLiteral("uid = ?");

    // take removes the sub-record from the map, so the final write sees only what belongs to
    // users. The same holds for infos, schedules and prefs below.
    if (user.contains(QStringLiteral("exts"))) {
        QMap<QString, QVariant> exts = user.take(QStringLiteral("exts")).toMap();
        exts.insert(QStringLiteral("uid"), idValue);
        VeSqlUtil::updateRow(QStringLiteral("userexts"), exts, byUid, QVariantList{uid});
    }
    if (user.contains(QStringLiteral("infos"))) {
        QMap<QString, QVariant> infos = user.take(QStringLiteral("infos")).toMap();
        infos.insert(QStringLiteral("uid"), idValue);
        VeSqlUtil::updateRow(QStringLiteral("userinfos"), infos, byUid, QVariantList{uid});
    }
    if (user.contains(QStringLiteral("schedules")))
        VeSchedules::instance()->update(user.take(QStringLiteral("schedules")));
    if (user.contains(QStringLiteral("prefs"))) {
        QMap<QString, QVariant> prefs = user.take(QStringLiteral("prefs")).toMap();
        prefs.insert(QStringLiteral("uid"), idValue);
        // This copy comes from the server, so it is stored as confirmed and
        // VeUserPrefs::dataForSync does not send it back.
        prefs.insert(QStringLiteral("sync"), 1);
        VeSqlUtil::updateRow(QStringLiteral("userprefs"), prefs, byUid, QVariantList{uid});
    }
    // role may come as a list or as a single text. Both end up as one text: a list of editor and
    // admin becomes "editor|admin", which canDownloadUsedBooks splits again.
    if (user.contains(QStringLiteral("role"))) {
        const QVariant role = user.take(QStringLiteral("role"));
        QStringList names;
        if (role.type() == QVariant::List || role.type() == QVariant::StringList) {
            for (const QVariant &name : role.toList())
                names << name.toString();
        } else {
            names << role.toString();
        }
        user.insert(QStringLiteral("role"), names.join(QLatin1Char('|')));
    }
    // This write comes last because the steps above still take fields out of the map and flatten
    // role.
    return VeSqlUtil::updateRow(QStringLiteral("users"), user, QString(), QVariantList());
}

VeUser VeUsers::localUser(const QString &id)
{
    // The LEFT JOIN keeps a user whose grpid has no groups row; the group name is then empty. An
    // inner join would make such a user look unknown.
    QSqlQuery query =
        prepared(QStringLiteral("SELECT users.username, users.email, users.grpid, users.vip,"
                                " groups.name FROM users"
                                " LEFT JOIN groups ON groups.grpid = users.grpid"
                                " WHERE users._id = ? LIMIT 1"));
    query.addBindValue(id);
    if (!query.exec()) {
        qWarning() << "VeUsers::localUser:" << query.lastError().text();
        return VeUser();
    }
    if (!query.next())
        return VeUser();
    return VeUser(id, query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                  query.value(3).toInt(), query.value(4).toString());
}

// Reads the column that VeUserPrefs::setStudyItemOrderNum writes; the 0 for a missing row equals
// the default of review_order in VeUserPref.
int VeUsers::studyOrder(const QString &uid)
{
    QSqlQuery query =
        prepared(QStringLiteral("SELECT review_order FROM userprefs WHERE uid = ? LIMIT 1"));
    query.addBindValue(uid);
    if (!query.exec()) {
        qWarning() << "VeUsers::studyOrder:" << query.lastError().text();
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

QString VeUsers::emailById(const QString &id)
{
    return lookupText(QStringLiteral("SELECT email FROM users WHERE _id = ? LIMIT 1"), id,
                      "VeUsers::emailById:");
}

QString VeUsers::nameById(const QString &id)
{
    return lookupText(QStringLiteral("SELECT username FROM users WHERE _id = ? LIMIT 1"), id,
                      "VeUsers::nameById:");
}

// Works in two passes: the spelling as given through SQL, then a scan of the users table that
// compares trimmed, lower-case text. An exact match therefore wins over a row that differs only in
// case or blanks.
QString VeUsers::idByEmail(const QString &email)
{
    const QString sql = QStringLiteral("SELECT _id FROM users WHERE email = ? LIMIT 1");
    QSqlQuery query = prepared(sql);
    query.addBindValue(email);
    if (!query.exec()) {
        qWarning() << "VeUsers::idByEmail:" << sql << "," << query.lastError().text();
        return QString();
    }
    if (query.next())
        return query.value(0).toString();
    query.finish();

    // The server takes an address in any letter case and without the blanks
    // around it, and the stored record carries the spelling the account was
    // made with: an address typed another way at login is the same account.
    const QString wanted = email.trimmed().toLower();
    // A blank address would otherwise equal the empty text of a user stored without an email and
    // return that user's id.
    if (wanted.isEmpty())
        return QString();
    // The fixed order settles duplicates: when several rows match, the one with the lowest rowid
    // is returned.
    QSqlQuery all = prepared(QStringLiteral("SELECT _id, email FROM users ORDER BY rowid"));
    if (!all.exec()) {
        qWarning() << "VeUsers::idByEmail:" << all.lastError().text();
        return QString();
    }
    while (all.next()) {
        if (all.value(1).toString().trimmed().toLower() == wanted)
            return all.value(0).toString();
    }
    return QString();
}

QString VeUsers::vipNameByindex(int grade)
{
    QSqlQuery query =
        prepared(QStringLiteral("SELECT name FROM vip_indexes WHERE grade = ? LIMIT 1"));
    query.addBindValue(grade);
    if (!query.exec())
        return QString();
    if (!query.next()) {
        qWarning() << "VeUsers::vipNameByindex:" << query.lastError().text();
        return QString();
    }
    return query.value(0).toString();
}

// Group 1 is enough by itself; otherwise one of the role names has to be admin or manager. A
// failed query or an unknown user gives false.
bool VeUsers::canDownloadUsedBooks(const QString &uid)
{
    QSqlQuery query =
        prepared(QStringLiteral("SELECT grpid, role FROM users WHERE _id = ? LIMIT 1"));
    query.addBindValue(uid);
    if (!query.exec() || !query.next())
        return false;
    if (query.value(0).toInt() == 1)
        return true;
    // Names are compared whole and in any letter case: "editor|Admin" passes, "administrator" does
    // not.
    const QStringList roles = query.value(1).toString().split(QLatin1Char('|'));
    for (const QString &role : roles) {
        if (role.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0 ||
            role.compare(QLatin1String("manager"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
