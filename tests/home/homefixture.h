#pragma once

// Shared set-up of the home-page tests: the memory fixture database with
// krecords and memory rows in two books, and helpers that add rows.

#include "../data/memfixture.h"
#include "vebooks.h"
#include "vekbases.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"

namespace HomeFixture {

using namespace MemFixture;

inline void addKrecord(const QString &ref, const QString &bkid, const QString &kbid = kKbase)
{
    exec("INSERT INTO krecords (id, _id, ref_id, bkid, kbid) VALUES (?, ?, ?, ?, ?)",
         {VeSqlUtil::lastId("krecords"), VeSqlUtil::newMongoId(), ref, bkid, kbid});
}

inline void addMem(const QString &ref, int level, const QString &kbid = kKbase,
                   const QString &uid = kUser)
{
    exec("INSERT INTO mems (id, _id, uid, krid, kbid, level, df, nrt, sync) "
         "VALUES (?, ?, ?, ?, ?, ?, 0, ?, 0)",
         {VeSqlUtil::lastId("mems"), VeSqlUtil::newMongoId(), uid, ref, kbid, level,
          VeMem::kNeverDue});
}

// Book 1: ten krecords, levels 1, 1, 3, 5, 8, 12 for the first six.
inline void fillBook()
{
    const int levels[] = {1, 1, 3, 5, 8, 12};
    for (int i = 0; i < 10; ++i) {
        const QString ref = QStringLiteral("ref%1").arg(i);
        addKrecord(ref, kBook);
        if (i < 6)
            addMem(ref, levels[i]);
    }
    VeMem::instance()->reset();
}

} // namespace HomeFixture
