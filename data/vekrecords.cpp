/*
 * Builds the statements that read krecords and the signed-in user's memory rows, turns the result
 * rows into VeKrecord values, and answers how many krecords a book holds, has unlearned or has
 * due. Statement text is put together from shared pieces: column lists, a join and level
 * conditions. The row readers take columns by position, so the pieces and the readers must change
 * together. Counts of a book come from the kept counts when the file has them and from counting
 * rows otherwise. The numbers are then remembered in maps guarded by m_mutex, which is not held
 * while a statement runs, until a user change, clearCache() or reset() drops them.
 */
#include "vekrecords.h"

#include "vekrecordsenv.h"
#include "vekeptcounts.h"

#include "framework/verandom.h"

#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QVariantList>
#include <QtDebug>

#include <algorithm>

using namespace VeKrecordsEnv;

namespace {

// Uniform shuffle of vec[from..end) through the program's random source, so
// tests can seed it; the elements before `from` keep their places.
template <typename T> void shuffleTail(std::vector<T> &vec, size_t from)
{
    // Walks backwards and swaps each slot with one drawn from `from` up to the slot itself. With 5
    // elements and from = 2, slot 4 swaps with one of 2..4, then slot 3 with one of 2..3. Slot 2
    // has no partner left, and a tail of zero or one element draws nothing.
    for (size_t i = vec.size(); i > from + 1; --i) {
        const size_t j = from + size_t(VeRandom::bounded(int(i - from)));
        std::swap(vec[i - 1], vec[j]);
    }
}

template <typename T> void shuffleAll(QVector<T> &vec)
{
    for (int i = vec.size(); i > 1; --i) {
        const int j = VeRandom::bounded(i);
        std::swap(vec[i - 1], vec[j]);
    }
}

// A count of zero or less means no limit, and the offset is then dropped as well. Offset 20 with
// count 10 gives " limit 20, 10"; a negative offset starts at 0.
QString limitClause(int offset, int count)
{
    return count > 0 ? QStringLiteral(" limit %1, %2").arg(qMax(0, offset)).arg(count) : QString();
}

// The text starts with " and", so it can only follow a condition that is already in the where
// clause.
QString decorationFilter(bool nonDecoration)
{
    // Rows written without the member read as study items.
    return nonDecoration ? QStringLiteral(" and ifnull(Krecord.decoration, 0) = 0") : QString();
}

// The join to the signed-in user's memory rows for a learn mode; empty for a
// mode that does not exist.
QString memJoin(int mode)
{
    // The inner join drops krecords without a memory row. The outer join below keeps them with
    // null Mem columns, which is what the condition "Mem.level IS NULL" finds. The user test has
    // to stay in the join: in the where clause it would throw those null rows away. Its
    // placeholder stands ahead of those in the where clause, so the uid must be the first bound
    // value.
    if (mode == VeKrecords::LearnReview)
        return QStringLiteral(" inner join mems Mem on Mem.krid = Krecord.ref_id and Mem.uid = ?");
    if (mode == VeKrecords::LearnNew || mode == VeKrecords::LearnNewOrReview)
        return QStringLiteral(
            " left outer join mems Mem on Mem.krid = Krecord.ref_id and Mem.uid = ?");
    return QString();
}

// Values are bound by position, so the list must follow the order of the placeholders in the text.
// After false, the caller finds the reason in the query's lastError().
bool run(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}

// Appends to `vec` and leaves what it already holds. The result is the number appended; a failed
// statement gives 0 just as an empty result does, with a warning in the log as the difference.
int krecordsByQuery(std::vector<VeKrecord> &vec, const QString &statement,
                    const QVariantList &values, const char *label = "VeKrecords::getKrecordsBySql")
{
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query, statement, values)) {
        qWarning() << label << query.lastError().text();
        return 0;
    }
    // The number of columns tells getKrecordRowData() whether memory columns follow those of the
    // krecord. It is the same for every row, so it is asked once.
    const int columns = query.record().count();
    int n = 0;
    while (query.next()) {
        VeKrecord krecord;
        VeKrecords::getKrecordRowData(query, krecord, columns);
        vec.push_back(krecord);
        ++n;
    }
    return n;
}

// Returns the first column of the first row. A failure also gives 0, so a caller that must tell it
// from a real zero passes `ok`.
int countByQuery(const QString &statement, const QVariantList &values, bool *ok = nullptr)
{
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query, statement, values)) {
        qWarning() << "VeKrecords::krecordsCountBySql" << query.lastError().text() << ","
                   << statement;
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    return query.next() ? query.value(0).toInt() : 0;
}

// Reads the first column of each row. An empty list can mean no rows or a failure; `ok` tells them
// apart.
QVector<int> idsByQuery(const QString &statement, const QVariantList &values, const char *label,
                        bool *ok = nullptr)
{
    QVector<int> ids;
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query, statement, values)) {
        qWarning() << label << statement << ";" << query.lastError().text();
        if (ok)
            *ok = false;
        return ids;
    }
    while (query.next())
        ids.append(query.value(0).toInt());
    if (ok)
        *ok = true;
    return ids;
}

// A book's study items (krecords without decoration) as the file keeps them;
// ok is false when the file has no kept number for the book.
int keptItemCount(const QString &bkid, bool *ok)
{
    QSqlQuery query(db());
    query.setForwardOnly(true);
    *ok = run(query,
              QStringLiteral("SELECT count FROM user_book_count_caches WHERE uid = '' AND "
                             "bkid = ?"),
              {bkid}) &&
          query.next();
    return *ok ? query.value(0).toInt() : 0;
}

// The not-learned and due study items of a book from the kept counts: the
// distinct keys of the book's krecords without decoration, with and without
// the user's memory rows. The kept book counts take every krecord of the book
// once for each memory row; the few keys that do not map one to one (on
// several krecords, on decoration rows only, or missing) are kept apart and
// corrected here, each looked up by its key (the book's side leads: the
// user's due rows are many). One statement, so the numbers come from one
// state of the file.
int keptBookCount(const QString &bkid, int mode, bool *ok)
{
    *ok = false;
    // Leaves with ok false before any query, so an unknown mode never passes for a count of zero.
    if (mode != VeKrecords::LearnNew && mode != VeKrecords::LearnReview &&
        mode != VeKrecords::LearnNewOrReview)
        return 0;
    const QString uid = userId();
    const qint64 now = serverNow();
    QSqlQuery query(db());
    query.setForwardOnly(true);
    // The six columns are: the kept number of study items, the surplus items to take off it, the
    // user's rows by level, the learned keys found on decoration rows only, the due krecords, and
    // the surplus among those. The bound values follow the placeholders in that order, with
    // dueValues() where bookDueCount() is put in for %1. A null first column means the book has no
    // kept number; ok then stays false and the caller counts the rows itself.
    if (!run(query,
             QStringLiteral(
                 "SELECT (SELECT count FROM user_book_count_caches WHERE uid = '' AND bkid = ?), "
                 "(SELECT ifnull(sum(CASE WHEN ref_id IS NULL THEN items ELSE max(items - 1, 0) "
                 "END), 0) FROM memcount_book_keys WHERE bkid = ?), "
                 "(SELECT ifnull(sum(rows), 0) FROM memcount_book_levels WHERE uid = ? AND "
                 "bkid = ?), "
                 "(SELECT count(*) FROM memcount_book_keys AS k WHERE k.bkid = ? AND "
                 "k.items = 0 AND EXISTS (SELECT 1 FROM mems AS m WHERE m.uid = ? AND "
                 "m.krid = k.ref_id)), "
                 "%1, "
                 "(SELECT ifnull(sum(k.krecords - (k.items > 0)), 0) FROM memcount_book_keys AS k "
                 "WHERE k.bkid = ? AND EXISTS (SELECT 1 FROM mems AS m WHERE m.uid = ? AND "
                 "m.krid = k.ref_id AND m.level >= 0 AND m.level < 15 AND m.nrt <= ?))")
                 .arg(VeKeptCounts::bookDueCount()),
             QVariantList{bkid, bkid, uid, bkid, bkid, uid} +
                 VeKeptCounts::dueValues(uid, bkid, now) + QVariantList{bkid, uid, now}) ||
        !query.next() || query.value(0).isNull())
        return 0;
    *ok = true;
    // Turns items into distinct keys. Of 10 study items, let 3 share one key and 1 have none: the
    // shared key takes off 2 and the missing one 1, which leaves 7 keys.
    const int keys = query.value(0).toInt() - query.value(1).toInt();
    // A key that sits on decoration rows only is no study item, so it is taken off once if the
    // user has a memory row for it.
    const int learned = query.value(2).toInt() - query.value(3).toInt();
    // The due count has one for each krecord sharing a due row, so the surplus is taken off per
    // key. A key on 3 krecords takes off 2 when a study item is among them, leaving 1, and 3 when
    // all are decoration, leaving 0.
    const int due = query.value(4).toInt() - query.value(5).toInt();
    // With 7 keys of which 4 are learned, 3 are unlearned. An unlearned key has no memory row and
    // a due one has, so the two numbers never overlap and can be added for LearnNewOrReview.
    const int unlearned = keys - learned;
    if (mode == VeKrecords::LearnNew)
        return unlearned;
    if (mode == VeKrecords::LearnReview)
        return due;
    return unlearned + due;
}

// Gives the inside of an SQL "in (...)" list: 3 and 8 become "3,8". The ids are integers, so they
// can stand in the text without being bound.
QString joinIds(const QVector<int> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

VeKrecords::VeKrecords(QObject *parent) : QObject(parent)
{
    // Qt needs these types registered before a queued signal or slot can carry them between
    // threads.
    qRegisterMetaType<VeKrecord>("VeKrecord");
    qRegisterMetaType<QVector<VeKrecord>>("QVector<VeKrecord>");
    // Every count belongs to the signed-in user's memory rows and database
    // file: another user must not see the previous one's numbers.
    onUserChanged(this, [this] {
        QMutexLocker lock(&m_mutex);
        totalCounts.clear();
        reviewCounts.clear();
        unlearnedCounts.clear();
    });
}

VeKrecords::~VeKrecords() = default;

VeKrecords *VeKrecords::instance()
{
    // Built on the first call, once even if several threads make it together. As a QObject it
    // belongs to the thread of that first caller.
    static VeKrecords object;
    return &object;
}

// getKrecordRowData() reads these 12 columns as positions 0 to 11 and expects memory columns to
// start at 12. Adding or moving one means changing that method too. The table must carry the alias
// Krecord in the statement.
QString VeKrecords::krecordColumns()
{
    return QStringLiteral("Krecord.id, Krecord._id, Krecord.ref_id, Krecord.bkid, Krecord.qtype, "
                          "Krecord.kbid, Krecord.ord, Krecord.question, Krecord.answer, "
                          "Krecord.notes, Krecord.notes1, Krecord.audio");
}

// These 10 columns are read by getMemRowData() in this order, starting at the position its caller
// names. The table must carry the alias Mem.
QString VeKrecords::memColumns()
{
    return QStringLiteral("Mem.id, Mem.level, Mem.df, Mem.memo, Mem.ts, Mem.krid, Mem.krid0, "
                          "Mem.krid1, Mem.krid2, Mem.krid3");
}

// Expects the columns of krecordColumns() first. More than 12 columns means those of memColumns()
// follow, and `mem` is filled from them; otherwise `mem` stays as it was.
void VeKrecords::getKrecordRowData(QSqlQuery &query, VeKrecord &krecord, int columnCount)
{
    krecord.id = query.value(0).toInt();
    krecord._id = query.value(1).toString();
    krecord.ref_id = query.value(2).toString();
    krecord.bkid = query.value(3).toString();
    krecord.qtype = query.value(4).toInt();
    // Has to be set before notes1 is treated below, since the kind of the kbase is looked up by
    // this id.
    krecord.kbid = query.value(5).toString();
    krecord.ord = query.value(6).toInt();
    krecord.question = query.value(7).toString();
    krecord.answer = query.value(8).toString();
    krecord.notes = query.value(9).toString();
    krecord.notes1 = query.value(10).toString();
    // Kind-0 kbases keep a sound mark in notes1 that the server may wrap in
    // markup; the panels show it as plain text.
    if (!krecord.notes1.isEmpty() && kbaseKind(krecord.kbid) == 0)
        krecord.notes1 = QTextDocumentFragment::fromHtml(krecord.notes1).toPlainText();
    krecord.audio = query.value(11).toBool();
    if (columnCount > 12)
        getMemRowData(query, krecord.mem, 12);
}

// `first` is 0 for a statement on mems alone and 12 behind the krecord columns. When an outer join
// found no memory row, the nulls read as 0 and empty texts, so level 0 alone does not prove that a
// row exists; an empty krid shows that none was joined.
void VeKrecords::getMemRowData(QSqlQuery &query, VeMemItem &mem, int first)
{
    mem.id = query.value(first).toInt();
    mem.level = query.value(first + 1).toInt();
    mem.df = query.value(first + 2).toInt();
    mem.memo = query.value(first + 3).toString();
    mem.ts = query.value(first + 4).toUInt();
    mem.krid = query.value(first + 5).toString();
    mem.krid0 = query.value(first + 6).toString();
    mem.krid1 = query.value(first + 7).toString();
    mem.krid2 = query.value(first + 8).toString();
    mem.krid3 = query.value(first + 9).toString();
}

// An empty result stands for an unknown mode, and callers then select nothing. The text for
// LearnNewOrReview has an OR at its top level, so callers must put it in parentheses: AND binds
// tighter, and without them the second half would let in rows of other books.
QString VeKrecords::levelConditions(int mode)
{
    switch (mode) {
    case LearnNew:
        return QStringLiteral("Mem.level IS NULL");
    case LearnReview:
        return reviewLevelConditions();
    case LearnNewOrReview:
        return QStringLiteral("(Mem.level IS NULL) OR (%1)").arg(reviewLevelConditions());
    default:
        qWarning() << "VeKrecords::levelConditions, error learnMode:" << mode;
        return QString();
    }
}

// Returns the user's study order and writes the matching "order by" for 0, 1 and 2. For other
// values `clause` is left as passed in. Callers take 3 as the sign to shuffle the records they
// have read.
int VeKrecords::reviewOrder(QString &clause)
{
    const int order = studyOrder(userId());
    if (order == 0 || order == 2)
        clause = QStringLiteral(" order by `Mem`.`ts` DESC, `Mem`.`df`, `Mem`.`level` DESC");
    else if (order == 1)
        clause = QStringLiteral(" order by `Mem`.`df` DESC, `Mem`.`level`, `Mem`.`ts`");
    return order;
}

// Runs the text as it stands, with nothing bound. Its columns must begin with those of
// krecordColumns(), because the rows are read by position.
int VeKrecords::krecordsBySql(std::vector<VeKrecord> &vec, const QString &statement)
{
    return krecordsByQuery(vec, statement, {});
}

int VeKrecords::krecordsCountBySql(const QString &statement)
{
    return countByQuery(statement, {});
}

// With a book, `kbid` does not filter; its kind merely decides the order. Without a book the
// krecords whose _id equals their ref_id are taken, so those that point to another krecord's
// memory key are left out. A count of zero or less reads without a limit.
int VeKrecords::getKrecordsByLearnMode(const QString &bkid, const QString &kbid,
                                       std::vector<VeKrecord> &vec, int offset, int count, int mode,
                                       bool nonDecoration)
{
    const QString condition = levelConditions(mode);
    if (condition.isEmpty())
        return 0;

    // The uid comes first because the join's placeholder precedes those of the where clause; bkid
    // or kbid is added as its condition is.
    QVariantList values{userId()};
    QString sql = QStringLiteral("select %1, %2 from krecords Krecord%3 where ")
                      .arg(krecordColumns(), memColumns(), memJoin(mode));
    if (!bkid.isEmpty()) {
        sql += QStringLiteral("Krecord.bkid = ?");
        values << bkid;
    } else {
        if (!kbid.isEmpty()) {
            sql += QStringLiteral("Krecord.kbid = ? and ");
            values << kbid;
        }
        sql += QStringLiteral("Krecord._id = Krecord.ref_id");
    }
    sql += decorationFilter(nonDecoration);
    sql += QStringLiteral(" and (%1)").arg(condition);

    // Kind 2 keeps the order of the book, and a review across books is grouped by book first.
    // Other kinds follow the user's study order in a review and have no set order for new records.
    const int kind = kbaseKind(kbid);
    bool shuffle = false;
    if (mode == LearnReview) {
        if (kind == 2) {
            if (bkid.isEmpty())
                sql += QStringLiteral(" order by Krecord.bkid, Krecord.ord");
        } else {
            QString clause;
            shuffle = reviewOrder(clause) == 3;
            sql += clause;
        }
    } else if (kind == 2) {
        sql += QStringLiteral(" order by Krecord.ord");
    }
    sql += limitClause(offset, count);

    verboseLog(QStringLiteral("getKrecordsByLearnMode:%1, %2").arg(mode).arg(sql));
    // `vec` may already hold records of an earlier call. The shuffle starts behind them and mixes
    // just the rows of this page, as the limit has been applied by the statement.
    const size_t before = vec.size();
    const int n = krecordsByQuery(vec, sql, values);
    if (shuffle)
        shuffleTail(vec, before);
    return n;
}

int VeKrecords::getKrecordsOfUnLearned(const QString &bkid, const QString &kbid,
                                       std::vector<VeKrecord> &vec, int offset, int count,
                                       bool nonDecoration)
{
    return getKrecordsByLearnMode(bkid, kbid, vec, offset, count, LearnNew, nonDecoration);
}

// The two paths treat `count` differently: for a book, zero or less means no limit, while
// dueWithoutBook() then returns nothing.
int VeKrecords::getKrecordsOfReview(const QString &bkid, const QString &kbid,
                                    std::vector<VeKrecord> &vec, int offset, int count,
                                    bool nonDecoration)
{
    if (!bkid.isEmpty())
        return getKrecordsByLearnMode(bkid, kbid, vec, offset, count, LearnReview, nonDecoration);
    return dueWithoutBook(kbid, vec, offset, count);
}

// Walks the user's due memory rows page by page and looks up one krecord per
// row, rather than joining every due row with the krecords; rows whose book is
// not downloaded are skipped and the next page fills their places.
int VeKrecords::dueWithoutBook(const QString &kbid, std::vector<VeKrecord> &vec, int offset,
                               int count)
{
    // Values and condition grow together: the uid first, then the kbid if there is one. The same
    // list is bound again for each page.
    QVariantList values{userId()};
    QString condition = QStringLiteral("Mem.uid = ?");
    if (!kbid.isEmpty()) {
        condition += QStringLiteral(" and Mem.kbid = ?");
        values << kbid;
    }
    condition += QStringLiteral(" and ") + reviewLevelConditions();

    QString order;
    const bool shuffle = reviewOrder(order) == 3;
    const size_t before = vec.size();

    QSqlDatabase conn = db();
    QSqlQuery one(conn);
    QSqlQuery two(conn);
    // Both lookups are prepared once and run again for each memory row: one for a row with a
    // single id to try, the other for a row whose krid1 differs from its krid.
    const QString byId = QStringLiteral("select %1 from krecords Krecord where Krecord._id = ?")
                             .arg(krecordColumns());
    const QString byTwo =
        QStringLiteral("select %1 from krecords Krecord where Krecord._id in (?, ?)")
            .arg(krecordColumns());
    one.prepare(byId);
    two.prepare(byTwo);

    int appended = 0;
    int pos = qMax(0, offset);
    // `pos` counts memory rows, not records returned. With count 10, a first page of 10 rows of
    // which 3 have no krecord appends 7; the next page starts at row 10 and asks for 3. `offset`
    // counts the same way, skipped rows included. A failed page ends the walk and keeps what was
    // appended.
    while (appended < count) {
        QSqlQuery page(conn);
        page.setForwardOnly(true);
        const QString sql = QStringLiteral("select %1 from mems Mem where %2%3 limit %4, %5")
                                .arg(memColumns(), condition, order)
                                .arg(pos)
                                .arg(count - appended);
        if (!run(page, sql, values)) {
            qWarning() << "VeKrecords::getKrecordsOfReview" << page.lastError().text();
            break;
        }
        int rows = 0;
        while (page.next()) {
            ++rows;
            VeMemItem mem;
            getMemRowData(page, mem, 0);
            // krid1 is tried along with krid if it is set and different, so a row can still find
            // its krecord when just one of the two ids is in the file.
            QSqlQuery &lookup = (!mem.krid1.isEmpty() && mem.krid1 != mem.krid) ? two : one;
            if (&lookup == &two) {
                lookup.addBindValue(mem.krid1);
                lookup.addBindValue(mem.krid);
            } else {
                lookup.addBindValue(mem.krid);
            }
            if (!lookup.exec()) {
                qWarning() << "VeKrecords::getKrecordsBySql" << lookup.lastError().text();
                continue;
            }
            std::vector<VeKrecord> found;
            const int columns = lookup.record().count();
            while (lookup.next()) {
                VeKrecord krecord;
                getKrecordRowData(lookup, krecord, columns);
                found.push_back(krecord);
            }
            // Releases the result so that the prepared statement can be bound and run for the next
            // row.
            lookup.finish();
            if (found.empty())
                continue;
            // If both ids were found, the krecord under the row's own krid wins. The database may
            // return the two in either order, so the first one cannot simply be taken.
            VeKrecord chosen = found.front();
            if (found.size() > 1) {
                for (const VeKrecord &k : found) {
                    if (k._id == mem.krid) {
                        chosen = k;
                        break;
                    }
                }
            }
            chosen.mem = mem;
            vec.push_back(chosen);
            ++appended;
        }
        // The end is known by a page without rows, not by one that appended nothing: a page whose
        // rows were all skipped may still have useful rows behind it.
        if (rows == 0)
            break;
        pos += rows;
    }
    // Shuffled once after the last page, so records from different pages mix.
    if (shuffle)
        shuffleTail(vec, before);
    return appended;
}

// Reads the book in its own order, then looks up the memory rows one by one if asked. A krecord
// without one keeps its default `mem`, and a failure in that second step still returns the
// krecords already read.
int VeKrecords::getKrecords(const QString &bkid, std::vector<VeKrecord> &vec, int offset, int count,
                            bool withMem, bool nonDecoration)
{
    const QString sql =
        QStringLiteral("select %1 from krecords Krecord where Krecord.bkid = ?%2 "
                       "order by Krecord.ord%3")
            .arg(krecordColumns(), decorationFilter(nonDecoration), limitClause(offset, count));
    const size_t before = vec.size();
    const int n = krecordsByQuery(vec, sql, {bkid});
    if (n <= 0 || !withMem)
        return n;

    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select %1 from mems Mem where Mem.krid = ? and Mem.uid = ? "
                                      "limit 1")
                           .arg(memColumns()))) {
        qWarning() << "VeKrecords::getKrecords" << query.lastError().text();
        return n;
    }
    const QString uid = userId();
    // Starts at the first record this call appended; earlier ones in `vec` keep their `mem`.
    for (size_t i = before; i < vec.size(); ++i) {
        query.addBindValue(vec[i].ref_id);
        query.addBindValue(uid);
        if (!query.exec()) {
            qWarning() << "VeKrecords::getKrecords" << query.lastError().text();
            continue;
        }
        if (query.next())
            getMemRowData(query, vec[i].mem, 0);
        query.finish();
    }
    return n;
}

// Continues behind a known row instead of skipping an offset. After (ord 5, id 40) come the rows
// with ord 5 and an id above 40, then those with ord 6, so rows sharing an ord are neither
// repeated nor lost between pages. The bound values are uid, bkid and, unless it starts at the
// beginning, ord and id. A negative count becomes 0 because SQLite takes a negative limit as none.
QString VeKrecords::krecordsPageStatement(bool fromStart, int count)
{
    // The index krecords_bkid_ord (bkid, ord, and the row id behind it)
    // serves the range and the order; the memory row comes by the unique
    // (uid, krid) index.
    return QStringLiteral("select %1, %2 from krecords Krecord left outer join mems Mem on "
                          "Mem.krid = Krecord.ref_id and Mem.uid = ? where Krecord.bkid = ?%3 "
                          "order by Krecord.ord, Krecord.id limit %4")
        .arg(krecordColumns(), memColumns(),
             fromStart ? QString() : QStringLiteral(" and (Krecord.ord, Krecord.id) > (?, ?)"))
        .arg(qMax(0, count));
}

int VeKrecords::getKrecordsPage(const QString &bkid, std::vector<VeKrecord> &vec, bool fromStart,
                                int afterOrd, int afterId, int count)
{
    if (count <= 0)
        return 0;
    // To go on, the caller passes the ord and id of the last record it received; with `fromStart`
    // both are ignored and must not be bound.
    QVariantList values{userId(), bkid};
    if (!fromStart)
        values << afterOrd << afterId;
    return krecordsByQuery(vec, krecordsPageStatement(fromStart, count), values,
                           "VeKrecords::getKrecordsPage");
}

// Returns the nearest neighbours, nearest first. With ord 10, limit 3 and consecutive numbers,
// `before` gives 9, 8, 7, so a caller that wants book order has to reverse them. Rows with the
// same ord are excluded.
int VeKrecords::getKrecordOfgetKrecordsOfSiblings(const QString &bkid, std::vector<VeKrecord> &vec,
                                                  int limit, int ord, bool before,
                                                  bool nonDecoration)
{
    if (limit <= 0)
        return 0;
    const QString sql =
        QStringLiteral("select %1 from krecords Krecord where Krecord.bkid = ?%2 and "
                       "Krecord.ord %3 %4 order by Krecord.ord %5 limit %6")
            .arg(krecordColumns(), decorationFilter(nonDecoration),
                 before ? QStringLiteral("<") : QStringLiteral(">"), QString::number(ord),
                 before ? QStringLiteral("desc") : QStringLiteral("asc"), QString::number(limit));
    return krecordsByQuery(vec, sql, {bkid});
}

int VeKrecords::getKrecordsOfRandedOrder(const QString &bkid, std::vector<VeKrecord> &vec,
                                         int count, bool nonDecoration)
{
    if (count <= 0)
        return 0;
    const QString filter = decorationFilter(nonDecoration);
    bool ok = false;
    QVector<int> ids = idsByQuery(
        QStringLiteral(
            "select Krecord.id from krecords Krecord where Krecord.bkid = ?%1 LIMIT 1000")
            .arg(filter),
        {bkid}, "VeKrecords::getKrecordsBySql", &ok);
    if (!ok || ids.isEmpty())
        return 0;

    // takeAt() removes each drawn id from the list, so none comes twice. A book of 4 items asked
    // for 10 gives all 4.
    const int k = qMin(count, ids.size());
    QVector<int> drawn;
    drawn.reserve(k);
    for (int i = 0; i < k; ++i)
        drawn.append(ids.takeAt(VeRandom::bounded(ids.size())));

    // The draw decides which records come, not their order: "in" does not keep the order of its
    // list, so a caller that needs them mixed must shuffle them.
    const QString sql = QStringLiteral("select %1 from krecords Krecord where Krecord.bkid = ?%2 "
                                       "and Krecord.id in (%3)")
                            .arg(krecordColumns(), filter, joinIds(drawn));
    return krecordsByQuery(vec, sql, {bkid});
}

// Scope -1 draws from the book's study items at any level; another scope is turned into a range of
// levels by levelRange(). The result is the number of ids tried, so `vec` may grow by fewer if a
// lookup fails or finds nothing.
int VeKrecords::getKrecordsByLevelKbase(const QString &bkid, const QString &kbid, int scope,
                                        int count, std::vector<VeKrecord> &vec)
{
    QVector<int> ids;
    if (scope == -1) {
        const int n = bookItemCount(bkid);
        // A large book is read from a random row on, so that its later rows get their turn despite
        // the limit. With 1500 items the start lies in 0..499, which leaves more than 1000 ids to
        // choose from.
        const int start = n > 1000 ? VeRandom::bounded(n - 1000) : 0;
        ids = idsByQuery(QStringLiteral("select Krecord.id from krecords Krecord where "
                                        "Krecord.bkid = ? and ifnull(Krecord.decoration, 0) = 0 "
                                        "limit %1, 3000")
                             .arg(start),
                         {bkid}, "VeKrecords::getKrecordsByLevelKbase");
    } else {
        // Both ends of the range are included; equal ends become a single comparison.
        const QPair<int, int> range = levelRange(kbid, scope);
        const QString level = range.first == range.second
                                  ? QStringLiteral("Mem.level = %1").arg(range.first)
                                  : QStringLiteral("Mem.level >= %1 and Mem.level <= %2")
                                        .arg(range.first)
                                        .arg(range.second);
        // Only the signed-in user's memory rows tell which level a krecord has.
        ids = idsByQuery(QStringLiteral("select Krecord.id from krecords Krecord inner join mems "
                                        "Mem on Krecord.ref_id = Mem.krid where Krecord.bkid = ? "
                                        "and Mem.uid = ? and %1 limit 1000")
                             .arg(level),
                         {bkid, userId()}, "VeKrecords::getKrecordsByLevelKbase");
    }
    // Shuffled before the cut to `count`, so that the questions are a random pick among the ids
    // read and not their first few.
    shuffleAll(ids);

    const int tried = qMin(count, ids.size());
    if (tried <= 0)
        return 0;
    // Each question comes with the signed-in user's memory row: the exam picks
    // the panel of a question by its level.
    QSqlQuery query(db());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select %1, %2 from krecords Krecord left outer join mems Mem on "
                                 "Mem.krid = Krecord.ref_id and Mem.uid = ? where Krecord.id = ? "
                                 "limit 1")
                      .arg(krecordColumns(), memColumns()));
    const QString uid = userId();
    for (int i = 0; i < tried; ++i) {
        query.addBindValue(uid);
        query.addBindValue(ids.at(i));
        if (!query.exec()) {
            qWarning() << "VeKrecords::getKrecordsByLevelKbase" << query.lastError().text();
            continue;
        }
        if (query.next()) {
            VeKrecord krecord;
            getKrecordRowData(query, krecord, query.record().count());
            vec.push_back(krecord);
        }
        query.finish();
    }
    return tried;
}

// Gives the default record, for which isValid() is false, when the id is not found or the query
// fails. No memory columns are selected, so `mem` stays at its default.
VeKrecord VeKrecords::krecordById(int id)
{
    std::vector<VeKrecord> found;
    krecordsByQuery(found,
                    QStringLiteral("select %1 from krecords Krecord where Krecord.id = ?")
                        .arg(krecordColumns()),
                    {id});
    return found.size() == 1 ? found.front() : VeKrecord();
}

// Two rows with the same _id also give the default record, as neither can be preferred.
VeKrecord VeKrecords::krecordByMongoId(const QString &_id)
{
    std::vector<VeKrecord> found;
    krecordsByQuery(found,
                    QStringLiteral("select %1 from krecords Krecord where Krecord._id = ?")
                        .arg(krecordColumns()),
                    {_id});
    return found.size() == 1 ? found.front() : VeKrecord();
}

// Replaces the content of `ids`, unlike the record readers, which append. Decoration rows are
// included, and a failure leaves the list empty.
int VeKrecords::krecordIdsFromBook(const QString &bkid, QVector<int> &ids)
{
    ids.clear();
    const QString sql = QStringLiteral("select id from krecords where bkid = ? order by ord");
    QSqlQuery query(db());
    query.setForwardOnly(true);
    if (!run(query, sql, {bkid})) {
        qWarning() << "VeKrecords::getKrecordsBySql" << query.lastError().text() << "," << sql;
        return 0;
    }
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids.size();
}

int VeKrecords::krecordsCount(const QString &bkid, bool nonDecoration)
{
    // The counts with and without decoration rows are remembered apart, so the flag is part of the
    // key.
    const QPair<QString, bool> key(bkid, nonDecoration);
    {
        QMutexLocker lock(&m_mutex);
        auto it = totalCounts.constFind(key);
        if (it != totalCounts.constEnd())
            return it.value();
    }
    // Starts as false, so a count that includes decoration rows goes straight to the statement
    // below, as does a book without a kept number.
    bool ok = false;
    // The study items are kept per book; the count with decoration rows is
    // counted.
    int n = nonDecoration ? keptItemCount(bkid, &ok) : 0;
    if (!ok)
        n = countByQuery(QStringLiteral("select count(*) from krecords Krecord where "
                                        "Krecord.bkid = ?%1")
                             .arg(decorationFilter(nonDecoration)),
                         {bkid}, &ok);
    // A failed count is not remembered: the next call asks again.
    if (ok) {
        QMutexLocker lock(&m_mutex);
        totalCounts.insert(key, n);
    }
    return n;
}

// A book's count covers its study items and ignores `kbid`. Without a book, the krecords whose _id
// equals their ref_id are counted, in one kbase or in all, the same choice
// getKrecordsByLearnMode() makes.
int VeKrecords::krecordsCountByLearnMode(const QString &bkid, const QString &kbid, int mode)
{
    const QString condition = levelConditions(mode);
    if (condition.isEmpty())
        return 0;
    QVariantList values{userId()};
    QString sql;
    if (!bkid.isEmpty()) {
        bool ok = false;
        const int kept = keptBookCount(bkid, mode, &ok);
        if (ok) {
            verboseLog(QStringLiteral("krecordsCountByLearnMode:%1, kept counts of %2")
                           .arg(mode)
                           .arg(bkid));
            return kept;
        }
        // Counts memory keys, not rows: three krecords sharing one ref_id count once, and a null
        // ref_id is not counted. This matches what keptBookCount() works out, so both ways give
        // the same kind of number.
        sql = QStringLiteral("select count(distinct Krecord.ref_id) from krecords Krecord%1 where "
                             "Krecord.bkid = ? and ifnull(Krecord.decoration, 0) = 0 and (%2)")
                  .arg(memJoin(mode), condition);
        values << bkid;
    } else {
        sql = QStringLiteral("select count(*) from krecords Krecord%1 where ").arg(memJoin(mode));
        if (!kbid.isEmpty()) {
            sql += QStringLiteral("Krecord.kbid = ? and ");
            values << kbid;
        }
        sql += QStringLiteral("Krecord._id = Krecord.ref_id and (%1)").arg(condition);
    }
    verboseLog(QStringLiteral("krecordsCountByLearnMode:%1, %2").arg(mode).arg(sql));
    return countByQuery(sql, values);
}

// The map is keyed by the book alone, so each mode needs a map of its own; sharing one would
// return the number of another mode. Without a book nothing is remembered, as there is no key to
// tell kbases apart.
int VeKrecords::cachedCount(QMap<QString, int> &cache, const QString &bkid, const QString &kbid,
                            int mode)
{
    if (bkid.isEmpty())
        return krecordsCountByLearnMode(bkid, kbid, mode);
    {
        QMutexLocker lock(&m_mutex);
        auto it = cache.constFind(bkid);
        if (it != cache.constEnd())
            return it.value();
    }
    const int n = krecordsCountByLearnMode(bkid, kbid, mode);
    QMutexLocker lock(&m_mutex);
    cache.insert(bkid, n);
    return n;
}

int VeKrecords::krecordsCountOfUnLearned(const QString &bkid, const QString &kbid)
{
    return cachedCount(unlearnedCounts, bkid, kbid, LearnNew);
}

// Rows fall due as time passes, but the remembered number stays until clearCache() or a user
// change drops it.
int VeKrecords::krecordsCountOfReview(const QString &bkid, const QString &kbid)
{
    return cachedCount(reviewCounts, bkid, kbid, LearnReview);
}

// Drops the numbers that depend on memory rows, for one book or for all if `bkid` is empty. The
// total counts stay, since learning does not change how many krecords a book has; reset() drops
// those.
void VeKrecords::clearCache(const QString &bkid)
{
    QMutexLocker lock(&m_mutex);
    if (bkid.isEmpty()) {
        reviewCounts.clear();
        unlearnedCounts.clear();
    } else {
        reviewCounts.remove(bkid);
        unlearnedCounts.remove(bkid);
    }
}

void VeKrecords::reset()
{
    std::set<QString> books;
    {
        QMutexLocker lock(&m_mutex);
        // Takes the changed books and empties the member in one step under the lock, so a book
        // noted afterwards waits for the next reset() and is not lost.
        books.swap(changedBooks);
        for (const QString &bkid : books) {
            totalCounts.remove(qMakePair(bkid, true));
            totalCounts.remove(qMakePair(bkid, false));
        }
    }
    // Emitted without the lock: receivers read the counts again at once.
    for (const QString &bkid : books)
        emit krecordChanged(bkid);
}
