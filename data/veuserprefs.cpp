/*
 * Stores study preferences in a userprefs row for the user and reads them back. The setters map
 * their argument to a fixed column name and go through saveData, which updates the existing row or
 * inserts one filled with starting values. Changing an existing row sets sync to 0, and
 * hasUnsynced and dataForSync go by that column to find what is still to be sent. userPrefById
 * starts from the defaults of VeUserPref and overwrites them when a row is found.
 */
#include "veuserprefs.h"

#include "vedatabase.h"
#include "vequerycache.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The columns a setter may write, each with the value a new row starts with.
struct PrefColumn
{
    const char *name;
    int initial;
};

// The starting values equal the defaults in VeUserPref, so a user's first change alters one
// setting and leaves the others as they read before: setting pause_no to 500 inserts pause_yes
// 1000 and 0 for the other four. Keep both places in step.
const PrefColumn kColumns[] = {
    {"show_new_answer", 0}, {"review_order", 0}, {"review_pattern", 0},
    {"def_qtype", 0},       {"pause_yes", 1000}, {"pause_no", -1},
};

bool isPrefColumn(const QString &column)
{
    for (const PrefColumn &c : kColumns) {
        if (column == QLatin1String(c.name))
            return true;
    }
    return false;
}

} // namespace

VeUserPrefs *VeUserPrefs::instance()
{
    static VeUserPrefs prefs;
    return &prefs;
}

void VeUserPrefs::setPauseScheme(bool right, int ms, const QString &uid)
{
    saveData(uid, right ? QStringLiteral("pause_yes") : QStringLiteral("pause_no"), ms);
}

void VeUserPrefs::setDisplayQTypeNum(int value, const QString &uid)
{
    saveData(uid, QStringLiteral("def_qtype"), value);
}

void VeUserPrefs::setStudyPatternNum(int value, const QString &uid)
{
    saveData(uid, QStringLiteral("review_pattern"), value);
}

void VeUserPrefs::setStudyItemOrderNum(int value, const QString &uid)
{
    saveData(uid, QStringLiteral("review_order"), value);
}

void VeUserPrefs::setFirstStudyAnswer(int value, const QString &uid)
{
    saveData(uid, QStringLiteral("show_new_answer"), value);
}

// Finds the row's id first, then either updates the one column by that id or inserts a row with
// every column of kColumns.
bool VeUserPrefs::saveData(const QString &uid, const QString &column, int value)
{
    QSqlDatabase db = VeDatabase::database();
    QSqlQuery lookup(db);
    lookup.prepare(QStringLiteral("SELECT id FROM userprefs WHERE uid = ? LIMIT 1"));
    lookup.addBindValue(uid);
    if (!lookup.exec())
        return true;
    const bool hasRow = lookup.next();
    // The id has to be read before finish, which gives up the result; it is used only when hasRow
    // is true.
    const int rowId = hasRow ? lookup.value(0).toInt() : 0;
    lookup.finish();

    const qint64 now = VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch();
    const bool known = isPrefColumn(column);
    QSqlQuery write(db);
    QString sql;
    if (hasRow) {
        // The column name goes into the statement, so only the fixed names of
        // the setters are accepted.
        if (!known) {
            qWarning() << "VeUserPrefs::saveData: not a preference column" << column;
            return false;
        }
        // Value, ts and sync change in one statement, so an updated preference cannot be stored
        // without being marked for upload.
        sql = QStringLiteral("UPDATE userprefs SET %1 = ?, ts = ?, sync = 0 WHERE id = ?")
                  .arg(column);
        write.prepare(sql);
        write.addBindValue(value);
        write.addBindValue(now);
        write.addBindValue(rowId);
    } else {
        // names and values grow in step and pair up by position: three here, six from kColumns,
        // then ts, which makes ten names, ten values and ten marks. skin_id is not in kColumns, so
        // it starts at 0 and saveData does not change it later.
        QStringList names{QStringLiteral("id"), QStringLiteral("uid"), QStringLiteral("skin_id")};
        QVariantList values{VeSqlUtil::lastId(QStringLiteral("userprefs")), uid, 0};
        for (const PrefColumn &c : kColumns) {
            names << QLatin1String(c.name);
            values << (known && column == QLatin1String(c.name) ? value : c.initial);
        }
        names << QStringLiteral("ts");
        values << now;
        QStringList marks;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO userprefs (%1) VALUES (%2)")
                  .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        write.prepare(sql);
        for (const QVariant &v : values)
            write.addBindValue(v);
    }
    if (!write.exec()) {
        qWarning() << "VeUserPrefs::saveData " << sql << ";" << write.lastError().text();
        return false;
    }
    return true;
}

VeUserPref VeUserPrefs::userPrefById(const QString &uid)
{
    VeUserPref pref;
    // Asked once for every result the save thread writes: the statement is
    // prepared once while the thread keeps a statement cache.
    QSqlQuery query = VeQueryCache::prepare(
        VeDatabase::database(),
        QStringLiteral("SELECT skin_id, review_order, review_pattern, easyread, show_new_answer,"
                       " def_qtype, pause_yes, pause_no FROM userprefs WHERE uid = ? LIMIT 1"));
    query.addBindValue(uid);
    // The indexes below follow the column order of the SELECT. Without a row, or when the query
    // fails, pref keeps its defaults.
    if (query.exec() && query.next()) {
        pref.skin_id = query.value(0).toInt();
        pref.review_order = query.value(1).toInt();
        pref.review_pattern = query.value(2).toInt();
        pref.easyread = query.value(3).toInt();
        pref.show_new_answer = query.value(4).toInt();
        pref.def_qtype = query.value(5).toInt();
        pref.pause_yes = query.value(6).toInt();
        pref.pause_no = query.value(7).toInt();
    }
    // A cached statement left on its row would stay busy until its next use.
    query.finish();
    return pref;
}

// Tests the same condition as dataForSync, so the two have to change together. A failed query
// counts as nothing to send.
bool VeUserPrefs::hasUnsynced(const QString &uid)
{
    QSqlQuery query(VeDatabase::database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT 1 FROM userprefs WHERE uid = ? AND sync <> 1 LIMIT 1"));
    query.addBindValue(uid);
    return query.exec() && query.next();
}

QByteArray VeUserPrefs::dataForSync(const QString &uid)
{
    // The columns are named one by one, which keeps the local id, uid and sync out of the upload.
    return VeSqlUtil::dataForSync(
        QStringLiteral("SELECT skin_id, review_order, review_pattern, easyread,"
                       " show_new_answer, def_qtype, pause_yes, pause_no, ts"
                       " FROM userprefs WHERE uid = ? AND sync <> 1"),
        QVariantList{uid});
}
