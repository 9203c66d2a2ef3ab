#pragma once

// The memory rows the counting benchmarks run on: 1,000,000 rows (or fewer)
// of one user across 10 kbases (one book per kbase), a schedule and today's statistics
// per kbase, and a book of 10,000 krecords in kbase 0. Written with plain
// sqlite3 into a file made from the schema.

#include "vememstat.h"

#include <QString>

#include <sqlite3.h>

namespace BenchMems {

inline const QString kUser = QStringLiteral("u1");
constexpr int kKbases = 10;
constexpr int kMems = 1000000;
constexpr int kBookSize = 10000;
constexpr uint kNow = 1700000000u;


inline QString kbaseId(int k)
{
    return QStringLiteral("kb%1").arg(k, 22, 10, QLatin1Char('0'));
}
inline QString bookId(int k)
{
    return QStringLiteral("bk%1").arg(k, 22, 10, QLatin1Char('0'));
}
inline QString key(int i)
{
    return QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'));
}

// Row i of the user: kbase i % 10, levels -1 to 15, difficulties 0 to 6;
// one row in ten is due, the others wait one to sixty days.
inline int levelOf(int i)
{
    return (i / kKbases) % 17 - 1;
}

// `mems` rows of the user (at least kKbases * kBookSize for the book).
inline bool fill(sqlite3 *db, int mems = kMems)
{
    auto exec = [db](const QString &sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    exec(QStringLiteral("BEGIN"));
    for (int k = 0; k < kKbases; ++k) {
        exec(QStringLiteral("INSERT INTO kbases (id, _id, name, type, pronounced) VALUES "
                            "(%1, '%2', 'Kbase %1', 1, 1)")
                 .arg(k + 1)
                 .arg(kbaseId(k)));
        exec(QStringLiteral("INSERT INTO books (id, _id, kbid, name) VALUES (%1, '%2', '%3', "
                            "'Book %1')")
                 .arg(k + 1)
                 .arg(bookId(k), kbaseId(k)));
        exec(QStringLiteral("INSERT INTO schedules (id, uid, kbid, count, time) VALUES "
                            "(%1, '%2', '%3', 20, 0.5)")
                 .arg(k + 1)
                 .arg(kUser, kbaseId(k)));
        exec(QStringLiteral("INSERT INTO allkbasememstats (id, uid, kbid, sync) VALUES "
                            "(%1, '%2', '%3', 1)")
                 .arg(k + 1)
                 .arg(kUser, kbaseId(k)));
        exec(QStringLiteral("INSERT INTO dailykbasememstats (id, uid, kbid, ts0, time, new, "
                            "sync) VALUES (%1, '%2', '%3', %4, 600, 5, 1)")
                 .arg(k + 1)
                 .arg(kUser, kbaseId(k))
                 .arg(VeMemStat::createdTimeFromTs(VeMemStat::STAT_PERIOD_DAILY, kNow)));
    }
    sqlite3_stmt *mem = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO mems (id, _id, ts, uid, krid, kbid, level, krid0, df, "
                       "krid1, nrt, sync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                       -1, &mem, nullptr);
    const QByteArray uid = kUser.toUtf8();
    for (int i = 0; i < mems; ++i) {
        const QByteArray k = key(i).toUtf8();
        const QByteArray kb = kbaseId(i % kKbases).toUtf8();
        sqlite3_bind_int(mem, 1, i + 1);
        sqlite3_bind_text(mem, 2, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(mem, 3, kNow - 86400);
        sqlite3_bind_text(mem, 4, uid.constData(), uid.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(mem, 5, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(mem, 6, kb.constData(), kb.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(mem, 7, levelOf(i));
        sqlite3_bind_text(mem, 8, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(mem, 9, (i / 3) % 7);
        sqlite3_bind_text(mem, 10, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int64(mem, 11,
                           (i / kKbases) % 10 == 0 ? kNow - 100 : kNow + 86400 * (1 + i % 60));
        if (sqlite3_step(mem) != SQLITE_DONE)
            return false;
        sqlite3_reset(mem);
    }
    sqlite3_finalize(mem);
    // The book: 10,000 krecords of kbase 0, one memory row each.
    sqlite3_stmt *krecord = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO krecords (id, _id, ref_id, bkid, kbid, ord) VALUES "
                       "(?, ?, ?, ?, ?, ?)",
                       -1, &krecord, nullptr);
    const QByteArray book = bookId(0).toUtf8(), kb0 = kbaseId(0).toUtf8();
    for (int i = 0; i < kBookSize; ++i) {
        const QByteArray k = key(i * kKbases).toUtf8();
        sqlite3_bind_int(krecord, 1, i + 1);
        sqlite3_bind_text(krecord, 2, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(krecord, 3, k.constData(), k.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(krecord, 4, book.constData(), book.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(krecord, 5, kb0.constData(), kb0.size(), SQLITE_TRANSIENT);
        sqlite3_bind_int(krecord, 6, i);
        if (sqlite3_step(krecord) != SQLITE_DONE)
            return false;
        sqlite3_reset(krecord);
    }
    sqlite3_finalize(krecord);
    // No ANALYZE: the program's files never have statistics either.
    return exec(QStringLiteral("COMMIT"));
}

} // namespace BenchMems
