#pragma once

#include "vebook.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <atomic>
#include <limits>
#include <set>
#include <vector>

class QSqlQuery;

// Where the next page of a collection's members starts: after the member row
// read last, by its place (ord) and, for equal places, its row id.
struct VeChildBookKey
{
    qint64 ord = std::numeric_limits<qint64>::min();
    qint64 rowId = std::numeric_limits<qint64>::min();
};

// The table class of "books", "books_collections" and the book lists: reads
// with the author's nick, the collection tree, each book's download state,
// the dictionary books that every list leaves out, and the writer of the
// server's book records.
class VeBooks : public QObject
{
    Q_OBJECT
public:
    // The download state kept in books.on_server.
    enum kSyncFlag {
        kSyncCurrent = 0,  // downloaded and current
        kSyncDownload = 1, // to be downloaded, or a download running
        kSyncNewer = 2,    // a newer version is on the server
        kSyncCanceled = 4, // the download was cancelled
    };

    static VeBooks *instance();

    // The twelve columns every book reader selects, in VeBook's order.
    static QString fieldsSql();
    // The books query without conditions (books left-joined with authors).
    static QString getQuerySql();
    static void getRowData(const QSqlQuery &query, VeBook &book);

    VeBook bookById(const QString &id);
    // List types: 0 all (apps = 1), 1 favourites, 2 recently used, other: all
    // books. 0, or -1 when the query fails.
    int bookList(std::vector<VeBook> &books, const QString &kbaseId, int type);
    // Appends the members of a collection in member order, dictionary books
    // left out. With a key and count > 0 it reads one page of count member
    // rows after the key and moves the key to the last row read. Returns the
    // member rows read, dictionary books included, so that a full page means
    // that more may follow; 0 when the query fails.
    int childBookList(std::vector<VeBook> &books, const QString &collectionId,
                      VeChildBookKey *after = nullptr, int count = -1);
    int childBookCount(const QString &collectionId);
    std::vector<QString> bookIdList(const QString &kbaseId, std::vector<int> types, int limit);
    std::vector<QString> needSyncBookIds(int state, bool byExtra);
    QString textByBookId(const QString &id);
    bool hasParent(const QString &id);
    // Append the existing members of a collection, or the existing
    // collections holding a book; false when the lookup cannot run.
    bool getChildIds(const QString &collectionId, std::vector<QString> &ids);
    bool getParentIds(const QString &bookId, std::vector<QString> &ids);

    bool isDict(const QString &id);
    std::set<QString> dictBookIds();
    void initDictIds();
    // Forgets the dictionary books; the next reader collects them again.
    static void clearDictIds();

    int update(QMap<QString, QVariant> record, bool keepExtra);
    void removeBooks(std::vector<QString> ids);
    void delCollectionsOfBook(const QString &collectionId);
    void setSyncFlag(const QString &id, kSyncFlag flag);
    void refreshSyncFlag(const QString &id, kSyncFlag flag);
    void krecordSyncStartDownload(const QString &id);
    void krecordSyncCanceled(const QString &id);
    void krecordSyncFinished(const QString &id);
    void reset();

signals:
    // A book's object id, or empty text for all books.
    void booksChanged(QString bookId);

private:
    VeBooks();

    std::set<QString> dictIdsFilled();
    void setSyncFlag(const QString &id, int flag, QSet<QString> &visited);
    void refreshSyncFlag(const QString &id, int flag, QSet<QString> &visited);
    bool setOnServer(const QString &id, int flag, const char *label);

    std::atomic<bool> m_changed{false};
    static std::set<QString> m_dictIds; // guarded by a mutex of the source file
};
