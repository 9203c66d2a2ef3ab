#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>

// Each user's favourite books in "favbooks". Removing a favourite keeps the
// row marked with sync 2 so that the removal reaches the server; the
// server's list later replaces the user's unconfirmed rows.
class VeFavBook : public QObject
{
    Q_OBJECT
public:
    // Values of favbooks.sync.
    enum SyncState {
        kAdded = 0,     // added locally, not yet confirmed
        kConfirmed = 1, // as the server sent it
        kRemoved = 2,   // removed locally, not yet confirmed
    };

    static VeFavBook *instance();

    // False for a book without a local row, of type 4 or a dictionary book;
    // else the user's row of the book is replaced by a new one with sync 0.
    bool add(const QString &uid, const QString &bkid);
    // Mark the user's row of the book, or all the user's rows, removed;
    // whether the statement ran.
    bool remove(const QString &uid, const QString &bkid);
    bool removeAllByUserId(const QString &uid);
    bool isFavorited(const QString &uid, const QString &bkid);
    // Deletes the user's unconfirmed rows (added and removed ones).
    void removeLocal(const QString &uid);
    // The user's unconfirmed rows as upload JSON; empty when none. The rows
    // are remembered as the upload that the next update answers.
    QByteArray dataForSync(const QString &uid);
    // Writes the server's list with sync 1 after deleting the current user's
    // rows of the last upload (only when the list has a row to write). Rows
    // added or removed since that upload stay unconfirmed and the server's
    // element for their book is not applied. Elements without a book id, of
    // dictionary books or of another user are skipped. Returns the number of
    // rows that could not be written (0 when every row was).
    int update(const QVariant &list);

private:
    VeFavBook() = default;
};
