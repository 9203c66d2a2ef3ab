#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// Each user's current book per edition of the program, in "current_books".
// The row set locally carries sync 0 until the server's copy comes back.
class VeUserCurrentBook : public QObject
{
    Q_OBJECT
public:
    static VeUserCurrentBook *instance();

    // Records the book for the user and this edition; the visitor's choice
    // and a book that is already recorded write nothing.
    void setCurrentBook(const QString &uid, const QString &bkid);
    // Writes the server's current-book record with sync 1 and makes its book
    // the current one when it differs. 0 written, -2 the write failed, -3
    // the lookup failed, -1 the record is not the current user's (ignored).
    // A book set since the last dataForSync is newer than the record: it
    // stays, unconfirmed, and the result is 0.
    // May run on the sync thread: currentBookChanged then reaches receivers
    // of the GUI thread queued.
    int update(QMap<QString, QVariant> &record);
    // The user's unconfirmed row of this edition as upload JSON; empty when
    // none. The row is remembered as the upload that update answers.
    QByteArray dataForSync(const QString &uid);

    // The object id of this edition's row of "velmora"; empty when the
    // client id is not positive or the edition has no row.
    static QString editionKey();

private:
    VeUserCurrentBook() = default;
};
