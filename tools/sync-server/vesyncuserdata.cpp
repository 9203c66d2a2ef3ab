/*
 * Merges what a client uploads into the stored rows of its user and builds the reply from the
 * merged state. dynamicData() and extendInfo() each take one new revision, write the uploaded rows
 * under it inside a transaction, commit, and then read back what the client should have, ending
 * with that revision as sync_ts. The first sends rows changed since the client's last sync as
 * text, the second sends whole lists as JSON. The seed methods write rows of the same shape and
 * keys, so later syncs treat them like uploaded ones.
 */
#include "vesyncuserdata.h"

#include "vejson.h"
#include "vesyncedition.h"
#include "vesyncstate.h"
#include "vesynctext.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonArray parseArray(const QString &text)
{
    return VeJson::parse(text.toUtf8()).array();
}

qint64 number(const QJsonValue &v)
{
    return VeSyncUserData::number(v);
}

// The order here is the column order of the "mem" section, for its header and its values alike.
const QStringList &memFields()
{
    static const QStringList f{"_id", "ts",   "uid",   "krid",  "kbid",  "level", "krid0",
                               "df",  "memo", "krid1", "krid2", "krid3", "nrt"};
    return f;
}

// Shared by the section header, the merge and the seeding, so a counter added here reaches all
// three, together with its "offset_" twin.
const QStringList &statCounters()
{
    static const QStringList f{"time", "score", "new", "rvw", "fin"};
    return f;
}

// The columns depend on the table: "kms0" ends with kbid and ts, "kms1" with kbid, "ms1" with
// offset_fin.
QStringList statFields(bool perKbase, int period)
{
    QStringList f{"_id", "uid", "ts0"};
    f << statCounters();
    for (const QString &c : statCounters())
        f << QStringLiteral("offset_") + c;
    if (perKbase)
        f << "kbid";
    if (period == 0)
        f << "ts";
    return f;
}

} // namespace

// Both arguments are kept by reference and must outlive this object.
VeSyncUserData::VeSyncUserData(VeSyncState &state, const VeSyncEdition &edition)
    : m_state(state), m_edition(edition)
{
}

// Missing values and text that is no whole number give 0, so a row without a ts counts as older
// than one with a positive ts. Fractions of JSON numbers are cut off.
qint64 VeSyncUserData::number(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return qint64(v.toDouble());
}

// Memory records and statistics ---------------------------------------------
//
// The merge rule: an uploaded memory row replaces the stored one of the same
// krid unless the stored one was learnt later (its ts is newer). An uploaded
// statistics row adds its offsets (the increments the client made since the
// last confirmation) to the stored totals; a row the server has not seen yet is
// taken with its totals. Every row that was uploaded gets a new revision, so the
// reply carries it back confirmed even when the stored copy won.

void VeSyncUserData::mergeMems(const QString &uid, const QByteArray &jsonText, quint32 revision)
{
    for (const QJsonValue &v : VeJson::parse(jsonText).array()) {
        QJsonObject row = v.toObject();
        const QString krid = row.value("krid").toString();
        // The krid is the storage key, so a row without one cannot be filed.
        if (krid.isEmpty())
            continue;
        row.remove("id");
        row.remove("sync");
        row.insert("uid", uid);
        const QJsonObject stored = m_state.row("mem", uid, krid);
        // With equal times the upload wins. A stored ts of 200 against a sent 150 keeps the stored
        // row, which is written again unchanged just to carry the new revision.
        if (!stored.isEmpty() && number(stored.value("ts")) > number(row.value("ts"))) {
            m_state.putRow("mem", uid, krid, stored, revision);
            continue;
        }
        // An id once stored outlives whatever the upload carries. The client's own id is used for
        // a new row, and one is made from the revision, uid and krid only when both are empty.
        if (!stored.value("_id").toString().isEmpty())
            row.insert("_id", stored.value("_id"));
        else if (row.value("_id").toString().isEmpty())
            row.insert("_id", VeSyncEdition::objectId(revision, uid + krid));
        m_state.putRow("mem", uid, krid, row, revision);
    }
}

void VeSyncUserData::mergeStats(const QString &uid, const QString &kind, bool perKbase, int period,
                                const QByteArray &jsonText, quint32 revision)
{
    for (const QJsonValue &v : VeJson::parse(jsonText).array()) {
        const QJsonObject sent = v.toObject();
        const QString kbid = perKbase ? sent.value("kbid").toString() : QString();
        if (perKbase && kbid.isEmpty())
            continue;
        // All-time rows are one per user (and kbase); the others one per period start.
        const QString key =
            period == 0 ? kbid
                        : kbid + QLatin1Char('/') + QString::number(number(sent.value("ts0")));
        // For kbid "k1" and ts0 86400 the key is "k1/86400", or just "k1" for the all-time table.
        // Without a kbase these become "/86400" and the empty text.
        QJsonObject row = m_state.row(kind, uid, key);
        if (row.isEmpty()) {
            row.insert("_id", sent.value("_id").toString());
            row.insert("ts0", number(sent.value("ts0")));
            for (const QString &c : statCounters())
                row.insert(c, number(sent.value(c)));
        } else {
            // Only the offsets count here: a stored time of 100 and a sent offset_time of 20 give
            // 120. Adding the sent totals as well would count earlier work twice.
            for (const QString &c : statCounters())
                row.insert(c, number(row.value(c)) +
                                  number(sent.value(QStringLiteral("offset_") + c)));
        }
        row.insert("uid", uid);
        if (perKbase)
            row.insert("kbid", kbid);
        // The later time is kept, so an upload from a device that lags behind cannot move it back.
        if (period == 0)
            row.insert("ts", qMax(number(row.value("ts")), number(sent.value("ts"))));
        // The offsets are now part of the totals, so the stored row shows none pending.
        for (const QString &c : statCounters())
            row.insert(QStringLiteral("offset_") + c, 0);
        m_state.putRow(kind, uid, key, row, revision);
    }
}

QByteArray VeSyncUserData::dynamicData(const QString &uid, const VeSyncRequest &r)
{
    const quint32 since = quint32(r.field(QStringLiteral("last_sync_time")).toULongLong());
    // A client that has never synced reads the first-sync form, with escaped memos.
    const bool firstSync = since == 0;
    m_state.begin();
    // One revision covers the whole upload. The client gets it back as sync_ts and sends it as
    // last_sync_time next, so rows merged now are not repeated unless they change again.
    const quint32 revision = m_state.nextRevision();
    mergeMems(uid, r.field(QStringLiteral("mems")).toUtf8(), revision);
    // For p = 2, "memstats[2]" goes to the rows of kind "ms2" and "kbasememstats[2]" to "kms2".
    for (int p = 0; p <= 4; ++p) {
        mergeStats(uid, QStringLiteral("ms%1").arg(p), false, p,
                   r.field(QStringLiteral("memstats[%1]").arg(p)).toUtf8(), revision);
        mergeStats(uid, QStringLiteral("kms%1").arg(p), true, p,
                   r.field(QStringLiteral("kbasememstats[%1]").arg(p)).toUtf8(), revision);
    }
    m_state.commit();

    QStringList names{QStringLiteral("mem")};
    QStringList records{
        VeSyncText::section(memFields(), m_state.rowsSince("mem", uid, since), firstSync)};
    // Names and records must be appended in step, since the reader matches them by position: mem,
    // ms0 to ms4, kms0 to kms4, then sync_ts.
    for (int perKbase = 0; perKbase < 2; ++perKbase) {
        for (int p = 0; p <= 4; ++p) {
            const QString kind = QStringLiteral("%1%2").arg(perKbase ? "kms" : "ms").arg(p);
            names << kind;
            records << VeSyncText::section(statFields(perKbase, p),
                                           m_state.rowsSince(kind, uid, since), false);
        }
    }
    names << QStringLiteral("sync_ts");
    // This record is a bare number without a header line.
    records << QString::number(revision);
    return VeSyncText::join(names, records).toUtf8();
}

// Extended user data ----------------------------------------------------------

QJsonObject VeSyncUserData::extendInfo(const QString &uid, const VeSyncRequest &r)
{
    m_state.begin();
    const quint32 revision = m_state.nextRevision();
    auto rowsOf = [&r](const char *field) {
        return parseArray(r.field(QString::fromLatin1(field)));
    };
    // Works on a copy: the client's local id and sync flag are not stored, and the caller's uid
    // replaces the one in the row.
    auto clean = [&uid](QJsonObject row) {
        row.remove("id");
        row.remove("sync");
        row.insert("uid", uid);
        return row;
    };
    // Favourites: a row sent with sync 2 was removed on the client.
    for (const QJsonValue &v : rowsOf("favbooks")) {
        const QJsonObject row = v.toObject();
        const QString bkid = row.value("bkid").toString();
        if (bkid.isEmpty())
            continue;
        // The flag is read from the row as sent, because clean() removes it.
        if (number(row.value("sync")) == 2)
            m_state.deleteRow("favbooks", uid, bkid);
        else
            m_state.putRow("favbooks", uid, bkid, clean(row), revision);
    }
    for (const QJsonValue &v : rowsOf("usedbooks")) {
        const QJsonObject row = v.toObject();
        const QString bkid = row.value("bkid").toString();
        const QJsonObject stored = m_state.row("usedbooks", uid, bkid);
        // A book not stored yet has time 0, so its first upload passes even with a ts of 0.
        if (!bkid.isEmpty() && number(row.value("ts")) >= number(stored.value("ts")))
            m_state.putRow("usedbooks", uid, bkid, clean(row), revision);
    }
    for (const char *kind : {"exams", "estvocabs"}) {
        for (const QJsonValue &v : rowsOf(kind)) {
            QJsonObject row = clean(v.toObject());
            QString key = row.value("_id").toString();
            // A random key keeps rows without an id from overwriting each other under the empty
            // key.
            if (key.isEmpty())
                key = VeSyncState::randomToken(12);
            m_state.putRow(QString::fromLatin1(kind), uid, key, row, revision);
        }
    }
    // An empty array yields an empty object here, so a request without a current book leaves the
    // stored choice alone.
    const QJsonObject current = rowsOf("currentbook").at(0).toObject();
    if (!current.value("bkid").toString().isEmpty())
        m_state.putRow("currentbook", uid, current.value("veid").toString(), clean(current),
                       revision);
    m_state.commit();

    QJsonObject reply;
    // The lists are sent whole: the client writes them over its own rows.
    // Ids travel as object ids and used-book times as dates, as the client
    // reads them.
    auto wire = [](QJsonObject row, bool dated) {
        // "b7" becomes {"$id": "b7"}; a value that is already an object is left alone, so nothing
        // is wrapped twice.
        for (const char *key : {"_id", "uid", "bkid", "kbid", "veid"}) {
            const QJsonValue v = row.value(QLatin1String(key));
            if (v.isString())
                row.insert(QLatin1String(key), QJsonObject{{"$id", v}});
        }
        if (dated && !row.value("ts").isObject())
            row.insert("ts", QJsonObject{{"sec", number(row.value("ts"))}});
        return row;
    };
    auto wireList = [&wire](const QList<QJsonObject> &rows, bool dated) {
        QJsonArray a;
        for (const QJsonObject &o : rows)
            a.append(wire(o, dated));
        return a;
    };
    reply.insert("favbooks", wireList(m_state.rows("favbooks", uid), false));
    reply.insert("usedbooks", wireList(m_state.rows("usedbooks", uid), true));
    const QString veid = m_edition.velmoraRow().value("_id").toString();
    const QJsonObject currentBook = m_state.row("currentbook", uid, veid);
    if (!currentBook.isEmpty())
        reply.insert("currentBook", wire(currentBook, false));
    // The comparison is strict: a row whose ts equals the client's is not sent again.
    auto newer = [](const QJsonArray &rows, quint32 ts) {
        QJsonArray a;
        for (const QJsonValue &v : rows) {
            if (quint32(number(v.toObject().value("ts"))) > ts)
                a.append(v);
        }
        return a;
    };
    const struct
    {
        const char *name;
        QJsonArray rows;
    } tables[] = {{"kbases", m_edition.kbases()},
                  {"hardranks", m_edition.hardranks()},
                  {"estvocabbooks", m_edition.estvocabbooks()}};
    // Each table has its own time field, such as "kbases[ts]". A table with nothing newer is left
    // out of the reply instead of being sent empty.
    for (const auto &t : tables) {
        const QJsonArray changed = newer(
            t.rows,
            quint32(r.field(QStringLiteral("%1[ts]").arg(QLatin1String(t.name))).toULongLong()));
        if (!changed.isEmpty())
            reply.insert(QLatin1String(t.name), changed);
    }
    reply.insert("sync_ts", qint64(revision));
    return reply;
}

void VeSyncUserData::seedCurrentBook(const QString &uid, const QString &bookId)
{
    // The row must be keyed by this veid, because extendInfo() looks the current book up under it.
    const QString veid = m_edition.velmoraRow().value("_id").toString();
    m_state.putRow(
        "currentbook", uid, veid,
        QJsonObject{
            {"uid", uid}, {"veid", veid}, {"bkid", bookId}, {"ts", qint64(m_edition.created())}},
        m_state.nextRevision());
}

// Memory rows and all-time statistics for a generated account, spread over the
// levels so that every rank has members.
void VeSyncUserData::seedMems(const QString &uid, int count)
{
    const quint32 created = m_edition.created();
    const quint32 revision = m_state.nextRevision();
    QHash<QString, QJsonObject> perKbase;
    QJsonObject total{{"uid", uid}, {"ts0", qint64(created)}, {"ts", qint64(created)}};
    int made = 0;
    m_state.begin();
    for (const QString &bookId : m_edition.bookIds()) {
        for (const QJsonValue &v : m_edition.krecordsOfBook(bookId)) {
            // This leaves only the inner loop; each remaining book then stops at its first record.
            if (made >= count)
                break;
            const QJsonObject k = v.toObject();
            const QString krid = k.value("ref_id").toString();
            // Skipped records do not raise the count, so the statistics below cover just the rows
            // made here.
            if (!m_state.row("mem", uid, krid).isEmpty())
                continue;
            // Levels run from 1 to 15 and start over: row 0 gets 1, row 14 gets 15, row 15 gets 1
            // again.
            const int level = 1 + made % 15;
            const QString kbid = k.value("kbid").toString();
            m_state.putRow(
                "mem", uid, krid,
                QJsonObject{{"_id", VeSyncEdition::objectId(created, "mem:" + uid + krid)},
                            {"ts", qint64(created) + made},
                            {"uid", uid},
                            {"krid", krid},
                            {"kbid", kbid},
                            {"level", level},
                            {"krid0", k.value("_id")},
                            {"df", made % 4},
                            {"memo", ""},
                            {"krid1", k.value("_id")},
                            {"krid2", ""},
                            {"krid3", ""},
                            {"nrt", qint64(created) + 3600 * (1 + made % 72)}},
                revision);
            // The kbase and the total take the same steps, so the kbase rows add up to the total:
            // three records give time 60, new 3 and score 90.
            QJsonObject &s = perKbase[kbid];
            for (QJsonObject *o : {&s, &total}) {
                o->insert("time", number(o->value("time")) + 20);
                o->insert("new", number(o->value("new")) + 1);
                o->insert("score", number(o->value("score")) + 30);
            }
            ++made;
        }
    }
    // Counters the loop never touched, rvw and fin, are read as 0 and so written explicitly.
    auto store = [&](const QString &kind, const QString &key, QJsonObject row) {
        row.insert("_id", VeSyncEdition::objectId(created, kind + uid + key));
        row.insert("uid", uid);
        row.insert("ts0", qint64(created));
        row.insert("ts", qint64(created));
        for (const QString &c : statCounters()) {
            row.insert(c, number(row.value(c)));
            row.insert(QStringLiteral("offset_") + c, 0);
        }
        m_state.putRow(kind, uid, key, row, revision);
    };
    // When no row was made, existing all-time totals are not overwritten with zeros.
    if (made > 0)
        store("ms0", QString(), total);
    for (auto it = perKbase.begin(); it != perKbase.end(); ++it) {
        QJsonObject row = it.value();
        row.insert("kbid", it.key());
        store("kms0", it.key(), row);
    }
    m_state.commit();
}
