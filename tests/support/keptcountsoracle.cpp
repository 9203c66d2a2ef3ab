/*
 * Recounts rows of the mems and krecords tables with plain SQL and compares the results with what
 * the VeMem singleton answers. Small helpers run a bound query and turn its rows into a number, a
 * list of texts or a map from level to count, so that both sides compare directly. The longer
 * function walks users, then kbases and books, and stops at the first mismatch; the one without
 * arguments gathers the ids from the open database and passes them on.
 */
#include "keptcountsoracle.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vemem.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Values bind to the ? marks by position. A failed statement is only logged, and the returned
// query then yields no rows.
QSqlQuery run(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        qWarning().noquote() << "kept counts oracle:" << sql << query.lastError().text();
    return query;
}

// A count(*) is never negative, so -1 marks a query that failed.
int count(const QString &sql, const QVariantList &values)
{
    QSqlQuery query = run(sql, values);
    return query.next() ? query.value(0).toInt() : -1;
}

QStringList column(const QString &sql)
{
    QStringList values;
    QSqlQuery query = run(sql);
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// Expects the level in column 0 and its row count in column 1; GROUP BY gives each level once, so
// no insert overwrites another.
QMap<int, int> levelRows(const QString &sql, const QVariantList &values)
{
    QMap<int, int> map;
    QSqlQuery q = run(sql, values);
    while (q.next())
        map.insert(q.value(0).toInt(), q.value(1).toInt());
    return map;
}

// The comparison is exact: a level kept with count 0 differs from the SQL side, where GROUP BY
// gives no row for it.
QMap<int, int> kept(const std::map<int, int> &counts)
{
    QMap<int, int> map;
    for (const auto &entry : counts)
        map.insert(entry.first, entry.second);
    return map;
}

// Needs mems under the alias m and a WHERE before it. The time is written into the text, so
// callers bind nothing extra.
QString dueCondition()
{
    return QStringLiteral(" AND m.level >= 0 AND m.level < 15 AND m.nrt <= %1")
        .arg(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
}

} // namespace

QString veKeptCountDifferences(const QStringList &users, const QStringList &kbases,
                               const QStringList &books)
{
    VeMem *mem = VeMem::instance();
    const QString current = AppPref::instance()->userId();
    for (const QString &uid : users) {
        for (const QString &kbid : kbases) {
            const QMap<int, int> levels =
                levelRows("SELECT level, count(*) FROM mems WHERE uid=? AND kbid=? AND "
                          "level != 0 GROUP BY level",
                          {uid, kbid});
            if (kept(mem->kbaseLevelCount(uid, kbid)) != levels)
                return "kbase levels of " + uid + " in " + kbid;
            const int difficult =
                count("SELECT count(*) FROM mems WHERE uid=? AND kbid=? AND df > 3", {uid, kbid});
            if (mem->difficultyLevelCountOfKbase(uid, kbid, 3) != difficult)
                return "kbase difficult rows of " + uid + " in " + kbid;
            // The ranks share the studied rows out; -2 holds the difficult ones.
            const RANK_COUNT_MAP ranks = mem->kbaseRankCount(uid, kbid);
            int ranked = 0, studied = 0;
            // Difficult rows also belong to a rank by level, so adding -2 would count them twice.
            for (auto it = ranks.cbegin(); it != ranks.cend(); ++it)
                ranked += it.key() == -2 ? 0 : it.value().count;
            // Iterating a QMap gives its values: {1: 2, 3: 1} adds up to 3.
            for (int rows : levels)
                studied += rows;
            if (ranks.value(-2).count != difficult || ranked != studied)
                return "kbase ranks of " + uid + " in " + kbid;
            // reviewCount() takes no user, so only the current user's rows can be compared.
            if (uid == current &&
                mem->reviewCount(QString(), kbid) !=
                    count("SELECT count(*) FROM mems AS m WHERE m.uid=? AND m.kbid=?" +
                              dueCondition(),
                          {uid, kbid}))
                return "kbase due rows of " + uid + " in " + kbid;
        }
        for (const QString &bkid : books) {
            // DISTINCT keeps a mems row from counting twice: two krecords sharing a ref_id, with
            // one row at level 2, give {2: 1}.
            const QMap<int, int> levels =
                levelRows("SELECT m.level, count(*) FROM mems AS m JOIN (SELECT DISTINCT ref_id "
                          "FROM krecords WHERE bkid=?) AS k ON k.ref_id = m.krid WHERE m.uid=? "
                          "AND m.level != 0 GROUP BY m.level",
                          {bkid, uid});
            if (kept(mem->bookLevelCount(uid, bkid)) != levels)
                return "book levels of " + uid + " in " + bkid;
            // Here krecords are counted, so that same pair gives 2 if the row's df is 4.
            const int difficult =
                count("SELECT count(*) FROM krecords AS k WHERE k.bkid=? AND EXISTS (SELECT 1 "
                      "FROM mems AS m WHERE m.uid=? AND m.krid=k.ref_id AND m.df > 3)",
                      {bkid, uid});
            if (mem->difficultyLevelCountOfBook(uid, bkid, 3) != difficult)
                return "book difficult krecords of " + uid + " in " + bkid;
            // The user's mark comes first in this SQL, hence uid before bkid.
            if (uid == current &&
                mem->reviewCount(bkid, QString()) !=
                    count("SELECT count(*) FROM krecords AS k JOIN mems AS m ON m.uid=? AND "
                          "m.krid=k.ref_id WHERE k.bkid=?" +
                              dueCondition(),
                          {uid, bkid}))
                return "book due krecords of " + uid + " in " + bkid;
        }
        if (mem->learnedCount(uid) !=
            count("SELECT count(*) FROM mems WHERE uid=? AND level > 0", {uid}))
            return "learned rows of " + uid;
    }
    return QString();
}

QString veKeptCountDifferences()
{
    // Sorted ids keep the first reported difference the same between runs on the same data.
    return veKeptCountDifferences(
        column(QStringLiteral("SELECT DISTINCT uid FROM mems ORDER BY 1")),
        column(QStringLiteral("SELECT DISTINCT kbid FROM mems ORDER BY 1")),
        column(QStringLiteral("SELECT DISTINCT bkid FROM krecords ORDER BY 1")));
}
