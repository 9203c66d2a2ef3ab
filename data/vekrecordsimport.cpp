// VeKrecords: the server import, voice addresses and the choice pool.

#include "vekrecords.h"

#include "vekrecordsenv.h"
#include "vesavepoint.h"
#include "vesqlutil.h"

#include "framework/verandom.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <map>

using namespace VeKrecordsEnv;

namespace {

// The size the pool is filled up to, not the number added: a pool of 12 asks for 8 more, and one
// of 20 or more is left as it is.
const int kChoicePoolSize = 20;

// Escapes "/" too, so a name stays one path segment. The result is pure ASCII, which is why
// Latin-1 is enough to read it back. "_" is left unescaped, which the text-to-speech address
// relies on.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The first character of a name as a whole code point (a surrogate pair stays
// together).
QString firstCharacter(const QString &name)
{
    if (name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate())
        return name.left(2);
    return name.left(1);
}

// Guards the cached English kbase id in voiceFileUrl. That function is static and so has no
// m_mutex to use.
QMutex g_enKbaseMutex;

// Writes server krecord records the way the generic row writer does (the row
// with the same object id is updated, else a row with a new local id is
// inserted; only members that are columns, as their column text), but keeps
// its statements prepared for the whole import: a book brings tens of
// thousands of rows.
class KrecordWriter
{
public:
    // Reads the table's columns once, so that write() can match members without asking the schema
    // again. If the lookup cannot be prepared, m_ready stays false and each write() returns -3.
    explicit KrecordWriter(QSqlDatabase db) : m_db(db), m_lookup(db)
    {
        const QSqlRecord columns = db.record(QStringLiteral("krecords"));
        for (int i = 0; i < columns.count(); ++i) {
            const QString name = columns.fieldName(i);
            // Leaving out "id" means an "id" member sent by the server matches no column and
            // cannot replace the local id.
            if (name.compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
                m_columns.insert(name.toLower(), name);
        }
        m_lookup.setForwardOnly(true);
        m_ready = m_lookup.prepare(QStringLiteral("SELECT id FROM krecords WHERE _id=? LIMIT 1"));
    }

    // 0 written, -2 the write failed, -3 the lookup failed.
    int write(const QMap<QString, QVariant> &record)
    {
        // An id that is already a string is looked up as it is; other forms are first turned into
        // text by mongoId.
        const QVariant idValue = record.value(QStringLiteral("_id"));
        const QString objectId = idValue.userType() == QMetaType::QString
                                     ? idValue.toString()
                                     : VeSqlUtil::mongoId(idValue);
        m_lookup.addBindValue(objectId);
        if (!m_ready || !m_lookup.exec()) {
            qWarning() << "VeKrecords::update" << m_lookup.lastError().text();
            return -3;
        }
        // Kept apart from localId, so that a row is recognised by its presence and not by the
        // value of its id.
        const bool found = m_lookup.next();
        const int localId = found ? m_lookup.value(0).toInt() : 0;
        // Closes the read cursor before the same table is written, while the statement stays
        // prepared for the next record.
        m_lookup.finish();

        QStringList names;
        QStringList values;
        names.reserve(record.size());
        values.reserve(record.size());
        for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
            const QString column = columnOf(it.key());
            // Two members that differ only in case name the same column, and SQL must not list it
            // twice. The map is sorted, so of "Bkid" and "bkid" the first one, "Bkid", wins.
            if (column.isEmpty() || names.contains(column))
                continue;
            names << column;
            const QString text =
                VeSqlUtil::fieldValue(it.value(), column, QStringLiteral("krecords"));
            // A null QString would be bound as SQL NULL; the column gets an empty string instead.
            values << (text.isNull() ? QStringLiteral("") : text);
        }
        // An UPDATE without columns has no SET list, so the record counts as failed. A new row can
        // still be inserted with its id alone.
        if (found && names.isEmpty())
            return -2;

        // Values are bound by position and must follow the placeholders made in statement(): an
        // insert takes the id first and then the values, an update takes the values first and then
        // the id for its WHERE.
        QSqlQuery &query = statement(found, names);
        if (!found)
            query.addBindValue(VeSqlUtil::lastId(QStringLiteral("krecords")));
        for (const QString &v : values)
            query.addBindValue(v);
        if (found)
            query.addBindValue(localId);
        if (!query.exec()) {
            qWarning() << "VeKrecords::update" << query.lastQuery() << query.lastError().text();
            return -2;
        }
        return 0;
    }

private:
    // The schema's spelling of a member name; empty when it is no column (or
    // the local id, which never comes from a record).
    QString columnOf(const QString &member)
    {
        // Remembers misses as well: a member that is no column is stored with an empty string, so
        // each spelling is resolved once per import.
        auto it = m_memberColumns.constFind(member);
        if (it == m_memberColumns.constEnd())
            it = m_memberColumns.insert(member, m_columns.value(member.toLower()));
        return it.value();
    }

    // Returns the prepared statement for this operation and column list, making it at first use.
    // Members arrive in sorted order, so records with the same members give the same key, such as
    // "u:answer,question", and share one statement.
    QSqlQuery &statement(bool update, const QStringList &names)
    {
        const QString key =
            (update ? QStringLiteral("u:") : QStringLiteral("i:")) + names.join(QLatin1Char(','));
        auto it = m_statements.find(key);
        if (it != m_statements.end())
            return it->second;
        QStringList quoted;
        for (const QString &name : names)
            quoted << QLatin1Char('"') + name + QLatin1Char('"');
        // For answer and question the update reads SET "answer"=?,"question"=? WHERE id=?, the
        // join supplying all but the last "=?". The insert reads (id,"answer","question") VALUES
        // (?,?,?), its first mark being the id.
        QString sql;
        if (update) {
            sql = QStringLiteral("UPDATE krecords SET %1=? WHERE id=?")
                      .arg(quoted.join(QStringLiteral("=?,")));
        } else {
            QStringList marks{QStringLiteral("?")};
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO krecords (id%1%2) VALUES (%3)")
                      .arg(names.isEmpty() ? QString() : QStringLiteral(","),
                           quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        // A std::map never moves its elements, so the returned reference stays valid while further
        // statements are added.
        QSqlQuery &query = m_statements.emplace(key, QSqlQuery(m_db)).first->second;
        query.prepare(sql);
        return query;
    }

    QSqlDatabase m_db;
    QSqlQuery m_lookup;
    bool m_ready = false;
    // Lower-case column name to the schema's spelling, without "id".
    QHash<QString, QString> m_columns;
    QHash<QString, QString> m_memberColumns;
    std::map<QString, QSqlQuery> m_statements;
};

} // namespace

// Goes on after a failed record, so the result tells how many failed: 3 failures among 500 records
// return -3, and the other 497 are undone as well. -1 can also mean that the unit could not be
// opened or released.
int VeKrecords::update(const QVariant &list, const QString &bkid)
{
    // One unit of work: a failed import is undone whole. Outside a
    // transaction it takes the write lock at once (a transaction that reads
    // first cannot wait for another thread's writer later); inside the
    // download job's transaction it undoes only this import and keeps the
    // caller's earlier work.
    QSqlDatabase conn = db();
    VeSavepoint unit(conn, VeSavepoint::Immediate);
    if (!unit.isOpen())
        return -1;

    int failed = 0;
    // Declared after `unit` and therefore destroyed before it, so the writer's statements are gone
    // by the time the unit ends.
    KrecordWriter writer(conn);
    const QVariantList records = list.toList();
    for (const QVariant &element : records) {
        QMap<QString, QVariant> record = element.toMap();
        if (record.contains(QStringLiteral("subs"))) {
            // take() removes the list from the record, so the writer below sees only the krecord's
            // own members.
            const QVariantList subs = record.take(QStringLiteral("subs")).toList();
            const QVariant parent = record.value(QStringLiteral("_id"));
            const QString parentId =
                fieldValue(parent, QStringLiteral("krid"), QStringLiteral("krecords_krecords"));
            for (const QVariant &sub : subs) {
                QMap<QString, QVariant> link;
                link.insert(QStringLiteral("krid"), parent);
                link.insert(QStringLiteral("sub_krid"), sub);
                link.insert(QStringLiteral("ts"), record.value(QStringLiteral("ts")));
                // Ids compared in the same column text they are stored as, so
                // a second import finds the link whatever form the id came in.
                const QString subId = fieldValue(sub, QStringLiteral("sub_krid"),
                                                 QStringLiteral("krecords_krecords"));
                updateRow(QStringLiteral("krecords_krecords"), link,
                          QStringLiteral("krid = ? and sub_krid = ?"), {parentId, subId});
            }
        }
        if (writer.write(record) < 0)
            ++failed;
    }

    // release() is reached only without failures; otherwise the unit ends unreleased. The book is
    // marked as changed after the release, so an undone import leaves no mark.
    if (failed == 0 && unit.release()) {
        QMutexLocker lock(&m_mutex);
        changedBooks.insert(bkid);
        return 0;
    }
    // With no failed record but a failed release, qMax turns 0 into 1, so the result is still
    // negative.
    return -qMax(1, failed);
}

const char *VeKrecords::ttsServiceKey()
{
    return "tts_service_url";
}

// Builds a path without a host. For the English kbase the files lie in a folder per first
// character: "apple" gives voice/a/apple.mp3, elsewhere voice/apple.mp3.
QString VeKrecords::voiceFileUrl(const QString &kbid, const QString &voiceName)
{
    QString enKbaseId;
    {
        // Looked up again while empty: the kbase list may not be loaded yet.
        static QString cached;
        QMutexLocker lock(&g_enKbaseMutex);
        if (cached.isEmpty())
            cached = kbaseIdByLangCode(QStringLiteral("en"), 1);
        enKbaseId = cached;
    }
    // kbid goes into the path unencoded, so only the form of an object id is accepted.
    if (voiceName.isEmpty() || kbid.isEmpty() || !VeSqlUtil::isObjectId(kbid))
        return QString();
    // The three-argument arg() fills all markers in one pass. Chained calls would take an escape
    // such as "%2F" in an encoded name for a marker; the other return appends the name for the
    // same reason.
    if (kbid == enKbaseId)
        return QStringLiteral("/books/voices/%1/voice/%2/%3.mp3")
            .arg(kbid, encoded(firstCharacter(voiceName)), encoded(voiceName));
    return QStringLiteral("/books/voices/%1/voice/").arg(kbid) + encoded(voiceName) +
           QStringLiteral(".mp3");
}

// Each run of separators becomes one "_", also at the ends: "What's up, Doc?" gives
// "what_s_up_doc_". With a pronounced value of 2 the name comes from the answer, otherwise from
// the question.
QString VeKrecords::normalizeVoiceFile(const VeKrecord &krecord)
{
    static const QRegularExpression separators(QStringLiteral("[ \\-,.?!:;'\"`()\\[\\]{}*/]+"));
    QString name = kbasePronounced(krecord.kbid) == 2 ? krecord.answer : krecord.question;
    name.replace(separators, QStringLiteral("_"));
    return name.toLower();
}

QString VeKrecords::voiceFileUrl(const VeKrecord &krecord, bool tts)
{
    if (!tts)
        return voiceFileUrl(krecord.kbid, normalizeVoiceFile(krecord));

    QUrl base(setting(QString::fromLatin1(ttsServiceKey())).toString().trimmed(), QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    // A base with its own query or fragment is refused because "?ie=" is appended to it as plain
    // text below.
    if (!base.isValid() || base.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || base.hasQuery() ||
        base.hasFragment())
        return QString();

    // Encoding has to come before "_" is replaced: a real "+" is "%2B" by then and stays distinct
    // from a blank, so "a_b+c" goes out as "a+b%2Bc".
    QString text = kbasePronounced(krecord.kbid) == 2 ? krecord.answer : krecord.question;
    QString path = base.path();
    // "/api" and "/api/" both lead to "/api/translate_tts", and an empty path to "/translate_tts".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    base.setPath(path + QStringLiteral("/translate_tts"));
    // Each value is encoded on its own; "_" stands for a blank and goes out as
    // "+", every other reserved character as its escape.
    text = encoded(text).replace(QLatin1Char('_'), QLatin1Char('+'));
    return base.toString(QUrl::FullyEncoded) + QStringLiteral("?ie=UTF-8&tl=") +
           encoded(kbaseLangCode(krecord.kbid)) + QStringLiteral("&q=") + text;
}

// Fills the pool from one source after another, each asked only for what is still missing: the
// user's studied krecords, random ones of the book, the third estvocab book, the dictionary book,
// then any of the kbase. A source that fails or runs short just leaves more to the next. Returns
// the pool's size, not the number added.
int VeKrecords::prepareChoiceItems(const QString &bkid, const QString &kbid,
                                   const std::vector<int> &excludedIds,
                                   std::vector<VeKrecord> &pool)
{
    // Ids 4 and 9 give " and Krecord.id not in(4,9)"; no ids give an empty string, and the
    // condition drops out. A change of this form must be matched in exclusionForm, or the random
    // draws refuse it.
    QString exclusion;
    if (!excludedIds.empty()) {
        QStringList ids;
        for (int id : excludedIds)
            ids << QString::number(id);
        exclusion = QStringLiteral(" and Krecord.id not in(%1)").arg(ids.join(QLatin1Char(',')));
    }
    // Counts afresh at each call, as the pool grows. The cast to int lets a pool of 23 give -3
    // instead of wrapping round.
    auto missing = [&pool] { return kChoicePoolSize - int(pool.size()); };
    if (missing() <= 0)
        return int(pool.size());

    // The most recently studied krecords of the kbase make the best
    // distractors: the user knows them.
    {
        const QString sql =
            QStringLiteral(
                "select %1 from krecords Krecord, mems Mem where Mem.kbid = ? and "
                "Mem.uid = ? and Krecord._id = Mem.krid0%2 order by Mem.ts desc limit %3")
                .arg(krecordColumns(), exclusion)
                .arg(missing());
        QSqlQuery query(db());
        query.setForwardOnly(true);
        query.prepare(sql);
        query.addBindValue(kbid);
        query.addBindValue(userId());
        if (query.exec()) {
            while (query.next() && missing() > 0) {
                VeKrecord krecord;
                getKrecordRowData(query, krecord, 12);
                pool.push_back(krecord);
            }
        } else {
            qWarning() << "VeKrecords::getKrecordsBySql" << query.lastError().text();
        }
    }
    if (missing() > 0 && !bkid.isEmpty())
        getKrecordsOfRandedOrder(bkid, pool, missing(), exclusion);
    if (missing() > 0 && !kbid.isEmpty()) {
        const std::vector<QString> books = estvocabBookIds(kbid);
        // Index 2 needs at least three books; a shorter list skips this source.
        if (books.size() >= 3)
            getKrecordsOfRandedOrder(books[2], pool, missing(), exclusion);
        if (missing() > 0) {
            const QString dict = kbaseDictBook(kbid);
            if (!dict.isEmpty())
                getKrecordsOfRandedOrder(dict, pool, missing(), exclusion);
        }
        if (missing() > 0) {
            QSqlQuery query(db());
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("select %1 from krecords Krecord where Krecord.kbid = ?%2 "
                                         "limit %3")
                              .arg(krecordColumns(), exclusion)
                              .arg(missing()));
            query.addBindValue(kbid);
            if (query.exec()) {
                while (query.next()) {
                    VeKrecord krecord;
                    getKrecordRowData(query, krecord, 12);
                    pool.push_back(krecord);
                }
            } else {
                qWarning() << "VeKrecords::getKrecordsBySql" << query.lastError().text();
            }
        }
    }
    return int(pool.size());
}

// Draws windows at random offsets until `count` rows are appended: 12 rows come as 5, 5 and 2. May
// return fewer, and returns 0 for a book that is too small.
int VeKrecords::getKrecordsOfRandedOrder(const QString &bkid, std::vector<VeKrecord> &vec,
                                         int count, const QString &exclusion)
{
    static const int fetchCount = 5;
    if (bkid.isEmpty() || count <= 0)
        return 0;
    // The fragment goes into the statement as text: only the form that
    // prepareChoiceItems makes (program-made local ids) is taken.
    static const QRegularExpression exclusionForm(
        QStringLiteral("^( and Krecord\\.id not in\\(-?[0-9]+(,-?[0-9]+)*\\))?$"));
    if (!exclusionForm.match(exclusion).hasMatch()) {
        qWarning() << "VeKrecords::getKrecordsOfRandedOrder, refused exclusion:" << exclusion;
        return 0;
    }
    const int size = bookSize(bkid);
    const int span = size - fetchCount;
    // The book needs at least count + 5 krecords: for a count of 20, size 24 gives span 19 and
    // nothing is drawn, while size 25 gives 20 and goes on.
    if (span < count || size == fetchCount)
        return 0;

    QSqlQuery query(db());
    query.setForwardOnly(true);
    QSet<int> used;
    // Only offsets that hit a used window cost budget, so the loop ends even when hardly any free
    // window is left.
    int budget = 15;
    int appended = 0;
    while (appended < count && budget > 0) {
        const int take = qMin(fetchCount, count - appended);
        const int offset = VeRandom::bounded(span);
        // Testing both ends is enough against a full window of five, as no window is longer. With
        // rows 10 to 14 used, offset 8 fails by its last row 12, and offset 15 passes.
        if (used.contains(offset) || used.contains(offset + take - 1)) {
            --budget;
            continue;
        }
        // The limit counts rows left after the exclusion. The same exclusion applies in each pass,
        // so the positions in `used` refer to the same filtered rows.
        const QString sql =
            QStringLiteral("select %1 from krecords Krecord where Krecord.bkid = ?%2 limit %3, %4")
                .arg(krecordColumns(), exclusion)
                .arg(offset)
                .arg(take);
        query.prepare(sql);
        query.addBindValue(bkid);
        if (!query.exec()) {
            qWarning() << "VeKrecords::getKrecordsBySql" << query.lastError().text();
            break;
        }
        int rows = 0;
        while (query.next()) {
            VeKrecord krecord;
            getKrecordRowData(query, krecord, 12);
            vec.push_back(krecord);
            ++rows;
        }
        query.finish();
        // The size comes from the book's record and the exclusion removes rows, so an offset can
        // lie past the last row. The search then stops and keeps what it has.
        if (rows == 0)
            break;
        appended += rows;
        for (int i = 0; i < rows; ++i)
            used.insert(offset + i);
    }
    return appended;
}
