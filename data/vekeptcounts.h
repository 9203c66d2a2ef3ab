#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// The memory counts kept in the tables memcount_* of a database file: per
// user, the rows of every kbase and book by level, and the rows that can fall
// due by the hour of their next review time. Triggers on `mems` and `krecords` keep them
// exact in the transaction of every write (a study page holds them and puts
// its rows in at once, see hold()), and keep each book's study items
// (user_book_count_caches) with the keys they cannot take one for one. The
// schema (createdb.sql) creates them with new files, and ensure() builds them
// once in a file from an older build. No count is cached in memory: every
// reader asks the file.
class VeKeptCounts
{
public:
    // The version of the kept counts a file holds in memcount_version.
    static constexpr int kVersion = 5;

    // Builds the tables, triggers and counts when the file lacks them or
    // holds another version, in one transaction; true when they are there
    // (or the file has no `mems` and `krecords` to count).
    static bool ensure(const QSqlDatabase &db);
    // Whether the file holds the kept counts of this version, or nothing to
    // count: ensure() then writes nothing.
    static bool isCurrent(const QSqlDatabase &db);
    // Counts the rows again: of one user, or of every user and book when empty.
    static bool rebuild(const QSqlDatabase &db, const QString &uid = QString());

    // A bulk load inside the caller's transaction: suspend() takes the
    // triggers away, resume() puts them back and counts the rows of `uid`
    // again. Rows of other users must not be written in between.
    static bool suspend(const QSqlDatabase &db);
    static bool resume(const QSqlDatabase &db, const QString &uid);
    // A run of writes to `mems` inside the caller's transaction (a study
    // page) takes the triggers' upkeep row by row away: hold() has them note
    // what each row contributed before and after, applyHeld() applies it
    // all to the counts with a few statements and ends the hold. Commit only
    // after applyHeld(); rolling back ends the hold with the writes. hold()
    // returns 1 when held, 0 when the file keeps no counts (or they are
    // suspended) and there is nothing to apply, -1 when it failed.
    static int hold(const QSqlDatabase &db);
    static bool applyHeld(const QSqlDatabase &db);
    // A writer that reads back every row it changes (a large sync reply)
    // can do without the triggers on `mems`, whose cost per row it saves:
    // takeOver() takes them away inside the caller's transaction, the writer
    // notes each changed row's state before and after through a Notes, and
    // handBack() applies the notes and puts the triggers back. Commit only
    // after handBack(); rolling back puts the triggers back with the writes.
    // takeOver() returns 1 when taken, 0 when the file keeps no counts (or
    // they are suspended) and nothing is to be noted, -1 when it failed.
    static int takeOver(const QSqlDatabase &db);
    static bool handBack(const QSqlDatabase &db);
    // What a writer that took the triggers over notes, on the connection's
    // own handle: gathered and written in batches of statements, each of
    // which would otherwise keep its own undo pages inside the writer's
    // savepoint.
    class Notes
    {
    public:
        explicit Notes(sqlite3 *db);
        ~Notes();
        Notes(const Notes &) = delete;
        Notes &operator=(const Notes &) = delete;
        bool isOpen() const { return m_batch != nullptr; }
        // One state of a row, from six values as the row stores them: its
        // uid, kbid, krid, level, df and nrt; sign 1 for the state after the
        // write, -1 for the one before it. The values are copied.
        bool note(sqlite3_value *const *values, int sign);
        // The same from six columns of a statement's current row, from `first`.
        bool note(sqlite3_stmt *row, int first, int sign);
        // Writes what is gathered; due before handBack().
        bool flush();

    private:
        bool write(sqlite3_stmt *statement, int first, int notes);

        sqlite3 *m_db;
        sqlite3_stmt *m_batch = nullptr;
        sqlite3_stmt *m_single = nullptr;
        std::vector<sqlite3_value *> m_values; // six per note
        std::vector<int> m_signs;
    };
    // Whether the triggers are in place.
    static bool isMaintained(const QSqlDatabase &db);

    // The due rows of a user's kbase, and the due krecords of a user's book
    // (one for every krecord of the book that shares a row), at `now` in
    // server-adjusted UTC seconds: an expression for a statement, to be bound
    // with dueValues(uid, kbid or bkid, now) in its place. The hours before
    // now's are read from the kept counts, now's hour from the index of the
    // rows' next review times.
    static QString kbaseDueCount();
    static QString bookDueCount();
    static QVariantList dueValues(const QString &uid, const QString &id, qint64 now);
    // Whether any row of a user is due at `now`: an expression bound with
    // anyDueValues(uid, now).
    static QString anyDue();
    static QVariantList anyDueValues(const QString &uid, qint64 now);

    // The statements of the schema that create the kept counts.
    static QStringList schemaStatements();
};
