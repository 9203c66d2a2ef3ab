/*
 * Builds a small study database once per process, keeps an untouched copy beside the working file,
 * and puts that copy back whenever a caller asks. The two paths are state shared by both public
 * functions: opening sets them and restoring reads them, so the opening call has to come first. A
 * step that fails ends the process through fail(), so a target does not run on a half-built
 * fixture.
 */
#include "fuzzdatabase.h"

#include "fuzzsupport.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vesqlutil.h"
#include "vetestworld.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

const char VeFuzz::kUser[] = "u1";
const char VeFuzz::kOtherUser[] = "u2";

namespace {

// The untouched copy; s_file is the file the program has open. A non-empty s_file also marks the
// fixture as already set up.
QString s_pristine;
QString s_file;

void exec(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        VeFuzz::fail("fixture statement", sql);
}

void addRows()
{
    const QStringList users{QLatin1String(VeFuzz::kUser), QLatin1String(VeFuzz::kOtherUser)};
    int id = 1;
    for (const QString &uid : users) {
        // For i = 2 the row gets level 3, ts 1700000002, nrt one day later (1700086402) and sync
        // 0. The id runs on across users, so the second user's rows have ids 5 to 8.
        for (int i = 0; i < 4; ++i) {
            // Two rows the server has, two saved offline.
            exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, memo, ts, nrt, sync) "
                 "VALUES (?, ?, ?, ?, ?, ?, 1, 'a,b', ?, ?, ?)",
                 {id++, VeSqlUtil::newMongoId(),
                  uid, QStringLiteral("kr%1").arg(i, 22, 10, QLatin1Char('0')),
                  QStringLiteral("kb0000000000000000000001"), i + 1, 1700000000 + i,
                  1700086400 + i, i < 2 ? 1 : 0});
        }
        exec("INSERT INTO allmemstats (_id, uid, ts0, time, score, new, rvw, fin, "
             "offset_time, offset_new, ts, sync) VALUES (?, ?, 0, 10, 5, 2, 1, 0, 3, 1, ?, 0)",
             {VeSqlUtil::newMongoId(), uid, 1700000000});
        exec("INSERT INTO dailykbasememstats (_id, uid, kbid, ts0, time, new, offset_new, sync) "
             "VALUES (?, ?, 'kb0000000000000000000001', 1699920000, 7, 1, 1, 1)",
             {VeSqlUtil::newMongoId(), uid});
    }
    // One second below the lowest ts in mems, and only for the first user; the second has no
    // last_sync row.
    exec("INSERT INTO last_sync (uid, mem_ts) VALUES (?, 1699999999)",
         {QLatin1String(VeFuzz::kUser)});
}

} // namespace

void VeFuzz::openFixtureDatabase()
{
    if (!s_file.isEmpty())
        return;
    VeFuzz::init();
    const QString folder = VeTestWorld::instance()->tempDir();
    s_pristine = folder + QStringLiteral("/fuzz-pristine.vdb");
    s_file = folder + QStringLiteral("/fuzz.vdb");
    if (!veBuildFixtureDatabase(s_file))
        fail("fixture database built");
    AppPref::instance()->setUserId(QLatin1String(kUser));
    if (!VeDatabase::instance()->openFile(s_file))
        fail("fixture database opened");
    addRows();
    // Closed before copying: SQLite may keep recent rows in a -wal file while the database is
    // open, and a copy of the main file alone would lack them.
    VeDatabase::instance()->close();
    // QFile::copy() refuses to overwrite, so an existing target has to go first.
    QFile::remove(s_pristine);
    if (!QFile::copy(s_file, s_pristine))
        fail("fixture database copied");
    restoreFixtureDatabase();
}

void VeFuzz::restoreFixtureDatabase()
{
    VeDatabase *db = VeDatabase::instance();
    db->close();
    // The side files go together with the main file, because SQLite could otherwise apply an old
    // journal or log to the fresh copy.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(s_file + QLatin1String(suffix));
    if (!QFile::copy(s_pristine, s_file))
        fail("fixture database restored");
    QFile(s_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!db->openFile(s_file))
        fail("fixture database reopened");
}
