#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// The books each user has studied, with the time of the last study, in
// "usedbooks". Rows recorded locally carry sync 0 until the server's list
// comes back and replaces them with sync 1. Dictionary books are never kept.
class VeUsedBook
{
public:
    VeUsedBook() = delete;

    // Records a study of the book now (adjusted UTC) with the book's kbase.
    static int updateBookLearned(const QString &uid, const QString &bkid, int reading);
    // 0 written (or a dictionary book, not recorded), -1 the lookup failed,
    // -2 the write failed. An existing row keeps its kbid.
    static int updateBookLearnedWithTime(const QString &uid, const QString &bkid,
                                         const QString &kbid, int reading, unsigned ts, int sync);
    // The user's books of the kbase that exist locally and are not being
    // downloaded, newest first; at most limit when it is positive.
    static std::vector<QString> recentBooks(const QString &uid, const QString &kbid, int limit);
    // Deletes the user's unconfirmed rows.
    static void removeLocal(const QString &uid);
    // The numeric ids of used books that have no local books row, joined
    // with ","; object ids are not asked for this way.
    static QString bookIdsForSync(const QString &uid);
    // The user's unconfirmed rows as upload JSON; empty when none. The rows
    // are remembered as the upload that the next update answers.
    static QByteArray dataForSync(const QString &uid);
    // Writes the server's list with sync 1 over the current user's rows of
    // the last upload, which are deleted first, but only when the list holds
    // a row to write. Rows recorded or changed since that upload stay
    // unconfirmed, and the server's element for their book is not applied;
    // elements without a book id or naming another user are ignored. 0 when
    // every row was written, else minus the number of failed rows.
    static int update(const QVariant &list);
};
