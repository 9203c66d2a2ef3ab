/*
 * Reads and writes the books, the links between collections and their members, and the download
 * state of each book. The readers that fill a VeBook share one column list and one row filler, and
 * the list readers leave out the books that kbases name as their dictionaries. That set of ids is
 * read from the kbases on demand and shared under a mutex. A sync state is first written down
 * through the members of a collection and then worked out again up through its parents. Record
 * updates and removals raise a change mark, which reset() turns into one signal.
 */
#include "vebooks.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vekbases.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#if __has_include("vekrecords.h")
#include "vekrecords.h"
// Decides how krecords are reached: with it itemCount() asks VeKrecords and the constructor relays
// its signal, without it itemCount() runs its own query and nothing is relayed.
#define VE_HAVE_KRECORDS 1
#endif

// Guarded by g_dictMutex. An empty set means "not read yet", so clearing it is enough to have it
// read again.
std::set<QString> VeBooks::m_dictIds;

namespace {

QMutex g_dictMutex;

// The caller binds the values in the order of the question marks, so each optional piece of SQL
// needs its bind under the same condition and in the same place.
QSqlQuery prepared(const QString &sql)
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    return query;
}

void warnFailed(const char *label, const QSqlQuery &query, const QString &sql)
{
    qWarning() << label << query.lastError().text() << "," << sql;
}

// "?, ?, ?" for n values.
QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    // No comma follows the last mark, and n = 0 gives an empty text; the callers therefore leave
    // out the IN clause, or return early, when their list is empty.
    return marks.join(QStringLiteral(", "));
}

} // namespace

// ---------------------------------------------------------------- VeBook

int VeBook::itemCount() const
{
    // A server count of 0 looks the same as none at all, so it leads to counting the stored
    // krecords as well.
    if (count != 0)
        return count;
#ifdef VE_HAVE_KRECORDS
    return VeKrecords::instance()->krecordsCount(_id, true);
#else
    QSqlQuery query =
        prepared(QStringLiteral("SELECT count(*) FROM krecords WHERE bkid = ? AND decoration = 0"));
    query.addBindValue(_id);
    // A failed query counts as 0 items.
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
#endif
}

bool VeBook::needDownloadAttachment() const
{
    // The two modes read extra in opposite ways: 1 fetches attachments in normal mode only, 0 in
    // the other mode only, and another value such as 3 in neither.
    return AppPref::instance()->isNormalSyncMode() ? extra == 1 : extra == 0;
}

int VeBook::kbaseType() const
{
    return VeSqlUtil::mongoId2Id(kbid, QStringLiteral("kbases"));
}

// ---------------------------------------------------------------- VeBooks

VeBooks *VeBooks::instance()
{
    static VeBooks books;
    return &books;
}

VeBooks::VeBooks()
{
#ifdef VE_HAVE_KRECORDS
    // A change of a book's krecords is a change of the book.
    connect(VeKrecords::instance(), &VeKrecords::krecordChanged, this, &VeBooks::booksChanged);
#endif
}

// The order is a contract with getRowData(), which reads by position from 0 (_id) to 11 (qtype).
// childBookList() appends its own columns as 12 and 13, so a field added here moves those too.
QString VeBooks::fieldsSql()
{
    return QStringLiteral(
        "books._id, books.name, authors.nick, books.item_count, books.ts, books.kbid,"
        " books.count, books.type, books.on_server, books.extra, books.full_name,"
        " books.qtype");
}

// The text ends after the join, so callers can append further joins, then WHERE and ORDER BY. The
// left join keeps a book whose author has no row.
QString VeBooks::getQuerySql()
{
    return QStringLiteral("SELECT ") + fieldsSql() +
           QStringLiteral(" FROM books LEFT JOIN authors ON authors._id = books.author_id");
}

// The query must stand on a row selected with fieldsSql() as its first columns. A NULL column
// becomes an empty text or 0.
void VeBooks::getRowData(const QSqlQuery &query, VeBook &book)
{
    book._id = query.value(0).toString();
    book.name = query.value(1).toString();
    book.nick = query.value(2).toString();
    book.item_count = query.value(3).toInt();
    book.ts = query.value(4).toUInt();
    book.kbid = query.value(5).toString();
    book.count = query.value(6).toInt();
    book.type = query.value(7).toInt();
    book.on_server = query.value(8).toInt();
    book.extra = query.value(9).toInt();
    book.full_name = query.value(10).toString();
    book.qtype = query.value(11).toInt();
}

// A missing book and a failed query both give an empty record, to be recognised by its empty _id.
// Books marked as deleted and dictionary books are found here too.
VeBook VeBooks::bookById(const QString &id)
{
    VeBook book;
    const QString sql = getQuerySql() + QStringLiteral(" WHERE books._id = ? LIMIT 1");
    QSqlQuery query = prepared(sql);
    query.addBindValue(id);
    if (!query.exec()) {
        warnFailed("VeBooks::bookById:", query, sql);
        return book;
    }
    if (query.next())
        getRowData(query, book);
    return book;
}

// Returns 0, or -1 when the query fails; the list is emptied in both cases. Type 0 takes the books
// with apps = 1, type 1 the favourites whose sync is below 2, type 2 the used books with the
// smallest ts first, and another value applies no such filter.
int VeBooks::bookList(std::vector<VeBook> &books, const QString &kbaseId, int type)
{
    books.clear();
    // Joins, conditions and order are gathered in separate strings because a join has to stand
    // before WHERE, whichever case adds it.
    QString sql = getQuerySql();
    QString order = QStringLiteral(" ORDER BY books.ord");
    QString where = QStringLiteral(" WHERE books.del = 0 AND books.type <> 4");
    switch (type) {
    case 0:
        where += QStringLiteral(" AND books.apps = 1");
        break;
    case 1:
        sql += QStringLiteral(" INNER JOIN favbooks ON favbooks.bkid = books._id");
        where += QStringLiteral(" AND favbooks.sync < 2");
        break;
    case 2:
        sql += QStringLiteral(" INNER JOIN usedbooks ON usedbooks.bkid = books._id");
        order = QStringLiteral(" ORDER BY usedbooks.ts ASC");
        break;
    default:
        break;
    }
    if (!kbaseId.isEmpty())
        where += QStringLiteral(" AND books.kbid = ?");
    sql += where + order;

    QSqlQuery query = prepared(sql);
    if (!kbaseId.isEmpty())
        query.addBindValue(kbaseId);
    if (!query.exec()) {
        warnFailed("VeBooks::bookList", query, sql);
        return -1;
    }
    // One copy of the set serves the whole loop, so the mutex is not taken for each row and a
    // clear on another thread cannot change the filter halfway.
    const std::set<QString> dicts = dictIdsFilled();
    while (query.next()) {
        VeBook book;
        getRowData(query, book);
        if (dicts.count(book._id) == 0)
            books.push_back(book);
    }
    return 0;
}

// Appends to books without emptying it, so pages can be gathered in one list. Without a key, or
// with a count of 0 or less, the members are read in one go.
int VeBooks::childBookList(std::vector<VeBook> &books, const QString &collectionId,
                           VeChildBookKey *after, int count)
{
    // The member rows are the keyset: a page continues after the last row
    // read, so the dictionary books left out never shift the next page.
    QString sql = QStringLiteral("SELECT ") + fieldsSql() +
                  QStringLiteral(", books_collections.ord, books_collections.id"
                                 " FROM books_collections"
                                 " INNER JOIN books ON books._id = books_collections.bkid"
                                 " LEFT JOIN authors ON authors._id = books.author_id"
                                 " WHERE books_collections.collection_id = ?");
    const bool paged = after && count > 0;
    // The pair is compared column by column: after ord 3, id 17 come ord 3, id 18 and then ord 4,
    // id 2. Members with equal ord are thus neither skipped nor repeated, as long as the sort
    // below uses the same two columns.
    if (paged)
        sql += QStringLiteral(" AND (books_collections.ord, books_collections.id) > (?, ?)");
    sql += QStringLiteral(" ORDER BY books_collections.ord, books_collections.id");
    if (paged)
        sql += QStringLiteral(" LIMIT ?");
    QSqlQuery query = prepared(sql);
    query.addBindValue(collectionId);
    if (paged) {
        query.addBindValue(after->ord);
        query.addBindValue(after->rowId);
        query.addBindValue(count);
    }
    if (!query.exec()) {
        warnFailed("VeBooks::childBookList", query, sql);
        return 0;
    }
    const std::set<QString> dicts = dictIdsFilled();
    int read = 0;
    while (query.next()) {
        ++read;
        if (after) {
            // The key moves on before the dictionary check, so it also passes rows that are left
            // out.
            after->ord = query.value(12).toLongLong();
            after->rowId = query.value(13).toLongLong();
        }
        VeBook book;
        getRowData(query, book);
        if (dicts.count(book._id) == 0)
            books.push_back(book);
    }
    // This is the number of rows read, not of books added: a page of 20 rows with one dictionary
    // book returns 20 and adds 19. A caller can therefore take a result below count as the end. A
    // failed query returns 0 as well.
    return read;
}

// Counts members that have a row in "books", are not marked as deleted and are not of type 4. A
// failed query gives 0, like an empty collection.
int VeBooks::childBookCount(const QString &collectionId)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM books_collections"
                                       " INNER JOIN books ON books._id = books_collections.bkid"
                                       " WHERE books_collections.collection_id = ?"
                                       " AND books.del = 0 AND books.type <> 4");
    QSqlQuery query = prepared(sql);
    query.addBindValue(collectionId);
    if (!query.exec()) {
        warnFailed("VeBooks::childBookCount", query, sql);
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

// An empty kbase id, an empty type list and a limit of 0 or less each switch their condition off.
// The limit works in the database, before dictionary books are dropped, so limit 10 with one
// dictionary among the rows gives 9 ids.
std::vector<QString> VeBooks::bookIdList(const QString &kbaseId, std::vector<int> types, int limit)
{
    std::vector<QString> ids;
    QString sql = QStringLiteral("SELECT _id FROM books WHERE del = 0 AND on_server <> 1");
    if (!kbaseId.isEmpty())
        sql += QStringLiteral(" AND kbid = ?");
    if (!types.empty())
        sql += QStringLiteral(" AND type IN (%1)").arg(placeholders(int(types.size())));
    if (limit > 0)
        sql += QStringLiteral(" LIMIT ?");
    QSqlQuery query = prepared(sql);
    if (!kbaseId.isEmpty())
        query.addBindValue(kbaseId);
    // The types are bound between the kbase id and the limit, as their marks stand in the
    // statement.
    for (int type : types)
        query.addBindValue(type);
    if (limit > 0)
        query.addBindValue(limit);
    if (!query.exec()) {
        warnFailed("VeBooks::bookIdList", query, sql);
        return ids;
    }
    const std::set<QString> dicts = dictIdsFilled();
    while (query.next()) {
        const QString id = query.value(0).toString();
        if (dicts.count(id) == 0)
            ids.push_back(id);
    }
    return ids;
}

// With byExtra the state only decides whether anything is returned at all; the books are then
// chosen by extra, and no value is bound.
std::vector<QString> VeBooks::needSyncBookIds(int state, bool byExtra)
{
    std::vector<QString> ids;
    // Only books to download or with a newer version are fetched.
    if (state != kSyncDownload && state != kSyncNewer)
        return ids;
    QString sql = QStringLiteral("SELECT _id FROM books WHERE del = 0 AND ");
    sql += byExtra ? QStringLiteral("(extra = 0 OR extra = 3)") : QStringLiteral("on_server = ?");
    sql += QStringLiteral(" ORDER BY id");
    QSqlQuery query = prepared(sql);
    if (!byExtra)
        query.addBindValue(state);
    if (!query.exec()) {
        warnFailed("VeBooks::needSyncBookIds", query, sql);
        return ids;
    }
    // The ids are read out completely first, because hasParent() below runs a query of its own for
    // each candidate.
    std::vector<QString> found;
    while (query.next())
        found.push_back(query.value(0).toString());
    const std::set<QString> dicts = dictIdsFilled();
    for (const QString &id : found) {
        // A member of a collection is fetched with its collection.
        if (dicts.count(id) == 0 && !hasParent(id))
            ids.push_back(id);
    }
    return ids;
}

// The text is not part of fieldsSql(), so book lists do not load it for every row. An empty result
// can mean no text, no such book or a failed query.
QString VeBooks::textByBookId(const QString &id)
{
    QSqlQuery query = prepared(QStringLiteral("SELECT text FROM books WHERE _id = ? LIMIT 1"));
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

bool VeBooks::hasParent(const QString &id)
{
    // The join counts only collections that have a row themselves. A link left by an absent
    // collection must not count, or needSyncBookIds() would hold the member back for a collection
    // that never gets fetched.
    const QString sql =
        QStringLiteral("SELECT count(*) FROM books_collections"
                       " INNER JOIN books ON books._id = books_collections.collection_id"
                       " WHERE books_collections.bkid = ?");
    QSqlQuery query = prepared(sql);
    query.addBindValue(id);
    if (!query.exec()) {
        warnFailed("VeBooks::hasParent", query, sql);
        return false;
    }
    return query.next() && query.value(0).toInt() > 0;
}

// Appends to ids in member order. The result tells a failed query from a collection without
// members, and refreshSyncFlag() depends on that difference.
bool VeBooks::getChildIds(const QString &collectionId, std::vector<QString> &ids)
{
    const QString sql = QStringLiteral("SELECT books_collections.bkid FROM books_collections"
                                       " INNER JOIN books ON books._id = books_collections.bkid"
                                       " WHERE books_collections.collection_id = ?"
                                       " ORDER BY books_collections.ord");
    QSqlQuery query = prepared(sql);
    query.addBindValue(collectionId);
    if (!query.exec()) {
        qWarning() << "VeBooks::getChildIds sql error:" << sql;
        return false;
    }
    while (query.next())
        ids.push_back(query.value(0).toString());
    return true;
}

// A book may belong to several collections, so several ids can be appended, in no set order.
bool VeBooks::getParentIds(const QString &bookId, std::vector<QString> &ids)
{
    const QString sql =
        QStringLiteral("SELECT books_collections.collection_id FROM books_collections"
                       " INNER JOIN books ON books._id = books_collections.collection_id"
                       " WHERE books_collections.bkid = ?");
    QSqlQuery query = prepared(sql);
    query.addBindValue(bookId);
    if (!query.exec()) {
        qWarning() << "VeBooks::getParentIds sql error:" << sql;
        return false;
    }
    while (query.next())
        ids.push_back(query.value(0).toString());
    return true;
}

// ---------------------------------------------------------------- dictionary books

void VeBooks::initDictIds()
{
    // Read the kbases before taking the lock: loading them may clear the set.
    std::set<QString> ids;
    for (const VeKbase &kbase : VeKbases::instance()->kbaseList()) {
        // Most kbases may share or lack a dictionary: empty ids are skipped, and a book named by
        // two kbases is kept once.
        if (!kbase.dict_bkid.isEmpty())
            ids.insert(kbase.dict_bkid);
    }
    QMutexLocker lock(&g_dictMutex);
    m_dictIds = ids;
}

// Needed after the dictionary book of a kbase changes; the next lookup then reads the kbases
// again.
void VeBooks::clearDictIds()
{
    QMutexLocker lock(&g_dictMutex);
    m_dictIds.clear();
}

// The first lock ends before initDictIds(), which takes the same mutex. The result is a copy, so
// callers use it without a lock.
std::set<QString> VeBooks::dictIdsFilled()
{
    {
        QMutexLocker lock(&g_dictMutex);
        if (!m_dictIds.empty())
            return m_dictIds;
    }
    initDictIds();
    QMutexLocker lock(&g_dictMutex);
    return m_dictIds;
}

// Copies the whole set for a single lookup; loops over many books fetch dictIdsFilled() once
// instead.
bool VeBooks::isDict(const QString &id)
{
    return dictIdsFilled().count(id) != 0;
}

std::set<QString> VeBooks::dictBookIds()
{
    return dictIdsFilled();
}

// ---------------------------------------------------------------- writers

int VeBooks::update(QMap<QString, QVariant> record, bool keepExtra)
{
    // Only raises the mark; the signal waits for reset(), so a run of many records does not make
    // the views reload for each one.
    m_changed = true;
    const QString table = QStringLiteral("books");
    const QString id =
        VeSqlUtil::fieldValue(record.value(QStringLiteral("_id")), QStringLiteral("_id"), table);
    const unsigned int serverTs =
        VeSqlUtil::timestampFromMongoDate(record.value(QStringLiteral("ts")));
    int extra = record.value(QStringLiteral("extra")).toInt();

    // Stays in force for a book that has no row yet.
    int state = kSyncDownload;
    const QString sql =
        QStringLiteral("SELECT ts, on_server, extra FROM books WHERE _id = ? LIMIT 1");
    QSqlQuery query = prepared(sql);
    query.addBindValue(id);
    if (!query.exec()) {
        // Without the stored state the book must not pass for current: mark
        // it for download so that the next krecord sync fetches it.
        warnFailed("VeBooks::update", query, sql);
    } else if (query.next()) {
        // With a stored ts of 100, a record of 200 makes the book newer. With 200 stored, the same
        // record keeps the stored state, so a book still waiting for its download goes on waiting.
        if (query.value(0).toUInt() < serverTs)
            state = kSyncNewer;
        else
            state = query.value(1).toInt();
        // Applies to a stored book only; a new one takes the record's extra, or 0 when the record
        // has none.
        if (keepExtra)
            extra = query.value(2).toInt();
    }
    // Ends the read of "books" before the same table is written below.
    query.finish();

    record.insert(QStringLiteral("on_server"), state);
    record.insert(QStringLiteral("extra"), extra);
    // These keys, like "books" further down, are taken out so that the row writer does not receive
    // them as columns.
    record.remove(QStringLiteral("categories"));
    record.remove(QStringLiteral("collections"));
    record.remove(QStringLiteral("__myid"));

    // The old links go even when the record brings no "books". If a collection held [A, B] and now
    // holds [B], only B remains, with ord 1.
    delCollectionsOfBook(id);
    if (record.contains(QStringLiteral("books"))) {
        const QVariantList members = record.take(QStringLiteral("books")).toList();
        for (int i = 0; i < members.size(); ++i) {
            QMap<QString, QVariant> row;
            row.insert(QStringLiteral("collection_id"), record.value(QStringLiteral("_id")));
            row.insert(QStringLiteral("bkid"), members.at(i));
            row.insert(QStringLiteral("ord"), i + 1);
            row.insert(QStringLiteral("ts"), record.value(QStringLiteral("ts")));
            VeSqlUtil::insertRow(QStringLiteral("books_collections"), row);
        }
    }
    return VeSqlUtil::updateRow(table, record, QString(), QVariantList());
}

// The rows stay and are only marked with del = 1, which the list queries filter out; links to
// collections are not touched.
void VeBooks::removeBooks(std::vector<QString> ids)
{
    if (ids.empty())
        return;
    // Chunks keep each statement well inside SQLite's limit of bound values.
    const size_t chunk = 500;
    bool done = true;
    for (size_t from = 0; from < ids.size(); from += chunk) {
        // The last chunk takes the rest: 1200 ids go out as 500, 500 and 200.
        const size_t n = std::min(chunk, ids.size() - from);
        const QString sql =
            QStringLiteral("UPDATE books SET del = 1 WHERE _id IN (%1)").arg(placeholders(int(n)));
        QSqlQuery query = prepared(sql);
        for (size_t i = 0; i < n; ++i)
            query.addBindValue(ids[from + i]);
        if (!query.exec()) {
            warnFailed("VeBooks::removeBooks:", query, sql);
            done = false;
        }
    }
    if (done)
        m_changed = true;
}

// Removes the links to the members of this book, not those that make it a member of other
// collections.
void VeBooks::delCollectionsOfBook(const QString &collectionId)
{
    QSqlQuery query =
        prepared(QStringLiteral("DELETE FROM books_collections WHERE collection_id = ?"));
    query.addBindValue(collectionId);
    if (!query.exec())
        qWarning() << "VeBooks::delCollectionsOfBook" << query.lastError().text();
}

// True means that the statement ran, also when no row has this id. The label names the calling
// method in the log.
bool VeBooks::setOnServer(const QString &id, int flag, const char *label)
{
    const QString sql = QStringLiteral("UPDATE books SET on_server = ? WHERE _id = ?");
    QSqlQuery query = prepared(sql);
    query.addBindValue(flag);
    query.addBindValue(id);
    if (!query.exec()) {
        warnFailed(label, query, sql);
        return false;
    }
    return true;
}

void VeBooks::setSyncFlag(const QString &id, kSyncFlag flag)
{
    QSet<QString> visited;
    setSyncFlag(id, flag, visited);
}

// The walks keep the books they have passed: stored collections that hold
// each other must not send them round for ever.
void VeBooks::setSyncFlag(const QString &id, int flag, QSet<QString> &visited)
{
    if (visited.contains(id))
        return;
    visited.insert(id);
    // If the state cannot be written, the walk does not go on to the members of this book.
    if (!setOnServer(id, flag, "VeBooks::setSyncFlag"))
        return;
    std::vector<QString> children;
    getChildIds(id, children);
    for (const QString &child : children)
        setSyncFlag(child, flag, visited);
}

// Works out the state of the book from its members and carries the result up through the
// collections that hold it.
void VeBooks::refreshSyncFlag(const QString &id, kSyncFlag flag)
{
    QSet<QString> visited;
    refreshSyncFlag(id, flag, visited);
}

void VeBooks::refreshSyncFlag(const QString &id, int flag, QSet<QString> &visited)
{
    if (visited.contains(id))
        return;
    visited.insert(id);

    // The given flag holds for a plain book, and for a collection with no member in state 1 or 2.
    int state = flag;
    std::vector<QString> children;
    if (!getChildIds(id, children)) {
        state = kSyncDownload;
    } else if (!children.empty()) {
        const QString sql = QStringLiteral("SELECT"
                                           " sum(CASE WHEN books.on_server = 1 THEN 1 ELSE 0 END),"
                                           " sum(CASE WHEN books.on_server = 2 THEN 1 ELSE 0 END)"
                                           " FROM books_collections"
                                           " INNER JOIN books ON books._id = books_collections.bkid"
                                           " WHERE books_collections.collection_id = ?");
        QSqlQuery query = prepared(sql);
        query.addBindValue(id);
        if (!query.exec() || !query.next()) {
            // A collection whose members cannot be read is not known to be
            // current: leave it to be downloaded.
            warnFailed("VeBooks::refreshSyncFlag", query, sql);
            state = kSyncDownload;
        } else if (query.value(0).toInt() > 0) {
            // One member still to download outweighs any number of newer ones: states 1, 2 and 2
            // make the collection a download. Sums over no rows are NULL and read as 0, which
            // leaves the flag as it is.
            state = kSyncDownload;
        } else if (query.value(1).toInt() > 0) {
            state = kSyncNewer;
        }
    }
    // Must be written before the parents are visited, since their sums read this row.
    if (!setOnServer(id, state, "VeBooks::refreshSyncFlag"))
        return;
    std::vector<QString> parents;
    getParentIds(id, parents);
    // A parent gets the state found here, not the original flag, and uses it only if its own
    // members do not decide otherwise.
    for (const QString &parent : parents)
        refreshSyncFlag(parent, state, visited);
}

// The order matters: the walk up reads the stored states of the members, so the walk down has to
// write them first. The two methods below rely on the same order.
void VeBooks::krecordSyncStartDownload(const QString &id)
{
    setSyncFlag(id, kSyncDownload);
    refreshSyncFlag(id, kSyncDownload);
}

void VeBooks::krecordSyncCanceled(const QString &id)
{
    setSyncFlag(id, kSyncCanceled);
    refreshSyncFlag(id, kSyncCanceled);
}

// If a collection holds A and B and A finishes while B is in state 1, A becomes current, but the
// collection's sum still finds B and keeps it marked for download.
void VeBooks::krecordSyncFinished(const QString &id)
{
    setSyncFlag(id, kSyncCurrent);
    refreshSyncFlag(id, kSyncCurrent);
}

void VeBooks::reset()
{
    // Reading and clearing the mark is one step, so a change made on another thread just
    // afterwards is kept for the next call. The empty id names no particular book.
    if (m_changed.exchange(false))
        emit booksChanged(QString());
}
