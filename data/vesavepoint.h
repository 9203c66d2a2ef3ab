#pragma once

#include <QByteArray>
#include <QSqlDatabase>

struct sqlite3;

// Statements kept whole or undone whole: a savepoint rolls back when it goes
// out of scope unless it was released. Inside the caller's transaction (or
// another savepoint) it undoes only its own statements; on its own it is a
// transaction of its own, committed by release(). Every savepoint has a name
// of its own, so they nest freely.
//
//     VeSavepoint unit;             // the calling thread's connection
//     if (!unit.isOpen()) return -2;
//     ... statements ...
//     if (!unit.release()) return -2;
class VeSavepoint
{
public:
    enum Mode {
        // Alone, the transaction takes the write lock at its first write.
        Deferred,
        // Alone, the transaction takes the write lock at once: a writer that
        // reads first then waits for another connection's writer (busy
        // timeout) instead of failing when it comes to write.
        Immediate,
    };

    explicit VeSavepoint(Mode mode = Deferred);
    explicit VeSavepoint(const QSqlDatabase &db, Mode mode = Deferred);
    ~VeSavepoint();
    VeSavepoint(const VeSavepoint &) = delete;
    VeSavepoint &operator=(const VeSavepoint &) = delete;

    // Whether the savepoint was set (false without an open connection).
    bool isOpen() const { return m_open; }
    // Keeps what was written since the savepoint (commits it when the
    // savepoint began the transaction). False when that failed: everything
    // since the savepoint is then undone.
    bool release();
    // Undoes everything since the savepoint now.
    void rollback();

    // Whether the connection is inside a transaction.
    static bool inTransaction(const QSqlDatabase &db);

private:
    bool exec(const QByteArray &sql);

    sqlite3 *m_db = nullptr;
    QByteArray m_name;
    bool m_open = false;
    bool m_ownTransaction = false;
};
