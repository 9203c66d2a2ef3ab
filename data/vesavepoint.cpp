#include "vesavepoint.h"

#include "vedatabase.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <atomic>

#include <sqlite3.h>

namespace {
std::atomic<quint64> g_serial{0};
} // namespace

VeSavepoint::VeSavepoint(Mode mode) : VeSavepoint(VeDatabase::database(), mode) {}

VeSavepoint::VeSavepoint(const QSqlDatabase &db, Mode mode)
    : m_db(VeSqlUtilPrivate::sqliteHandle(db)),
      m_name("ve_savepoint_" + QByteArray::number(++g_serial))
{
    if (!m_db) {
        qWarning("VeSavepoint: no open database");
        return;
    }
    if (mode == Immediate && sqlite3_get_autocommit(m_db)) {
        m_ownTransaction = exec("BEGIN IMMEDIATE");
        m_open = m_ownTransaction;
        return;
    }
    m_open = exec("SAVEPOINT " + m_name);
}

VeSavepoint::~VeSavepoint()
{
    if (m_open)
        rollback();
}

bool VeSavepoint::release()
{
    if (!m_open)
        return false;
    if (exec(m_ownTransaction ? QByteArray("COMMIT") : "RELEASE " + m_name)) {
        m_open = false;
        return true;
    }
    // A release that commits can fail (the file is busy or full); the
    // transaction is then still open and must not be left behind.
    rollback();
    return false;
}

void VeSavepoint::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    // After a failure that made SQLite roll the whole transaction back
    // (a full disk, an I/O error) there is nothing left to undo.
    if (sqlite3_get_autocommit(m_db))
        return;
    if (m_ownTransaction) {
        exec("ROLLBACK");
        return;
    }
    exec("ROLLBACK TO " + m_name);
    exec("RELEASE " + m_name);
}

bool VeSavepoint::inTransaction(const QSqlDatabase &db)
{
    sqlite3 *handle = VeSqlUtilPrivate::sqliteHandle(db);
    return handle && !sqlite3_get_autocommit(handle);
}

bool VeSavepoint::exec(const QByteArray &sql)
{
    if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    const int code = sqlite3_extended_errcode(m_db);
    VeSqlUtil::noteSqlError(code);
    qWarning("VeSavepoint: %s: %s", sql.constData(), sqlite3_errmsg(m_db));
    return false;
}
