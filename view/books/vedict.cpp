/*
 * Looks up headwords in one dictionary book, either a single full record or a list of matches with
 * the user's memory levels. The constructor fixes the book id, and without one the lookups return
 * empty results and run no statement. Both lookups first make sure of the headword index. For a
 * list, searchStatement() turns the typed text into SQL and a pattern, and getWordList() checks
 * the pattern, binds the values and collects the rows. Database errors are logged, and the caller
 * sees only an empty result.
 */
#include "vedict.h"

#include "apppref.h"
#include "vebooks.h"
#include "vedatabase.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

VeDict *VeDict::instance()
{
    // Built on the first call, which is also when its dictionary book is chosen; dictionary books
    // added later do not change the choice.
    static VeDict dict;
    return &dict;
}

VeDict::VeDict(QObject *parent) : QObject(parent)
{
    const std::set<QString> ids = VeBooks::instance()->dictBookIds();
    if (!ids.empty())
        m_bookId = *ids.begin();
}

VeDict::~VeDict() = default;

// Databases made from an older template lack the headword index the lookups
// use; it is made once per object.
void VeDict::ensureIndex()
{
    if (m_indexChecked)
        return;
    // Set before the statement runs, so a failure is logged once and not tried again. The lookups
    // work without the index, only slower.
    m_indexChecked = true;
    // The index has to carry the same NOCASE collation as the comparisons, or the database could
    // not use it for them.
    QSqlQuery query(VeDatabase::database());
    if (!query.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS krecords_bkid_question ON krecords "
                                   "(bkid, question COLLATE NOCASE)")))
        qDebug() << "VeDict::ensureIndex" << query.lastError().text();
}

QString VeDict::getKbaseId()
{
    if (m_bookId.isEmpty())
        return QString();
    return VeBooks::instance()->bookById(m_bookId).kbid;
}

VeKrecord VeDict::getKrecord(const QString &word)
{
    QElapsedTimer timer;
    timer.start();
    VeKrecord record;
    if (!m_bookId.isEmpty()) {
        ensureIndex();
        // The values below are read by number, so the column order here must match them. With
        // LIMIT 1 and no ordering, the database decides which of several equal headwords is
        // returned.
        const QString sql = QStringLiteral(
            "SELECT id, _id, ref_id, kbid, question, answer, notes1, notes FROM krecords "
            "WHERE bkid = ? AND question = ? COLLATE NOCASE LIMIT 1");
        QSqlQuery query(VeDatabase::database());
        query.prepare(sql);
        query.addBindValue(m_bookId);
        query.addBindValue(word);
        if (!query.exec()) {
            qDebug() << "VeDict::getKrecord" << query.lastError().text() << "," << sql;
        } else if (query.next()) {
            record.id = query.value(0).toInt();
            record._id = query.value(1).toString();
            record.ref_id = query.value(2).toString();
            record.kbid = query.value(3).toString();
            record.question = query.value(4).toString();
            record.answer = query.value(5).toString();
            record.notes1 = query.value(6).toString();
            record.notes = query.value(7).toString();
        }
    }
    qDebug() << "getKrecord time " << timer.elapsed();
    return record;
}

QString VeDict::searchStatement(const QString &text, QString *pattern)
{
    // The pattern is left untouched here, so a caller must look at the statement first.
    if (text.isEmpty())
        return QString();
    QString condition;
    QString order;
    // Tested before the wildcards, since a regular expression may contain * and ? itself: "~^ab.*"
    // searches for "^ab.*".
    if (text.startsWith(QLatin1Char('~'))) {
        condition = QStringLiteral("krecords.question REGEXP ?");
        *pattern = text.mid(1);
    } else if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
        condition = QStringLiteral("krecords.question LIKE ?");
        // Translates to the wildcards of LIKE: "a?c*" becomes "a_c%".
        QString p = text;
        p.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
        *pattern = p;
    } else {
        condition = QStringLiteral("krecords.question LIKE ?");
        *pattern = text + QLatin1Char('%');
        // The index order: the headword equal to the text comes within the
        // limit, whatever else matches.
        order = QStringLiteral(" ORDER BY krecords.question COLLATE NOCASE");
    }
    // Memory rows are keyed by the record's reference id.
    return QStringLiteral("SELECT krecords._id, krecords.question, mems.level FROM krecords "
                          "LEFT JOIN mems ON krecords.ref_id = mems.krid AND mems.uid = ? "
                          "WHERE krecords.bkid = ? AND ") +
           condition + order + QStringLiteral(" LIMIT ?");
}

void VeDict::getWordList(const QString &text, QList<SimilarSpellingWord> &words, int limit)
{
    QElapsedTimer timer;
    timer.start();
    // Cleared before anything else, so each early or failed exit leaves an empty list and no old
    // words.
    words.clear();
    // At least 10 rows are asked for: a limit of 3 becomes 10, while 50 stays 50.
    const int rowLimit = qMax(limit, 10);
    if (!text.isEmpty() && !m_bookId.isEmpty()) {
        ensureIndex();
        QString pattern;
        const QString sql = searchStatement(text, &pattern);
        qDebug() << "search sql:" << sql;
        // The database's REGEXP skips a pattern it cannot compile row by row;
        // such a pattern matches nothing and runs no statement.
        if (text.startsWith(QLatin1Char('~')) && !QRegularExpression(pattern).isValid()) {
            qDebug() << "VeDict::getWordList" << "invalid pattern" << pattern << "," << sql;
            qDebug() << "getWordList time " << timer.elapsed();
            return;
        }
        QSqlQuery query(VeDatabase::database());
        query.setForwardOnly(true);
        query.prepare(sql);
        // The order of binding follows the placeholders: user, book, pattern, limit. The user
        // belongs to the join condition and not to WHERE, so that words without a memory row stay
        // in the result.
        query.addBindValue(AppPref::instance()->userId());
        query.addBindValue(m_bookId);
        query.addBindValue(pattern);
        query.addBindValue(rowLimit);
        if (!query.exec()) {
            qDebug() << "VeDict::getWordList" << query.lastError().text() << "," << sql;
        } else {
            while (query.next()) {
                SimilarSpellingWord w;
                w.id = query.value(0).toString();
                w.word = query.value(1).toString();
                // NULL means the join found no memory row. toInt() makes 0 of it, the same as a
                // stored level 0, so studied has to be taken from the null state.
                const QVariant level = query.value(2);
                w.level = level.toInt();
                w.studied = !level.isNull();
                // Brings the exact headword to the top whatever its case. If both "Run" and "run"
                // match, each is put in front in turn, so the later one ends up first.
                if (w.word.compare(text, Qt::CaseInsensitive) == 0)
                    words.prepend(w);
                else
                    words.append(w);
            }
        }
    }
    qDebug() << "getWordList time " << timer.elapsed();
}
