// The "&|" reply of the memory sync: whatever the reply (names and sections
// that do not pair up, no "mem", empty parts, "{error" answers, a sync time
// out of range), a reply that is not applied changes no table and keeps
// "mem_ts"; rows of another user are never written; the file stays sound.
//
// Input: the reply body as the server would send it.
#include "fuzzdatabase.h"
#include "fuzzsupport.h"

#include "vedatabase.h"
#include "vemem.h"
#include "vememsync.h"

#include <QSqlDatabase>
#include <QSqlDriver>

namespace {

const QStringList &tables()
{
    static const QStringList names = [] {
        QStringList out{QStringLiteral("mems"), QStringLiteral("last_sync")};
        for (const char *period : {"all", "hourly", "daily", "weekly", "monthly"}) {
            out << QLatin1String(period) + QLatin1String("memstats");
            out << QLatin1String(period) + QLatin1String("kbasememstats");
        }
        return out;
    }();
    return names;
}

QList<QByteArray> hashes(const QString &condition = QString())
{
    QList<QByteArray> out;
    for (const QString &table : tables())
        out << VeFuzz::tableHash(VeDatabase::database(), table, condition);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::openFixtureDatabase();
    static VeMemSync *job = new VeMemSync;
    const QString uid = QLatin1String(VeFuzz::kUser);
    const QString others = QStringLiteral("uid IS NOT 'u1'");
    const QList<QByteArray> before = hashes();
    const QList<QByteArray> othersBefore = hashes(others);
    const uint timeBefore = VeMem::instance()->lastSyncTime(uid, QStringLiteral("mem_ts"));

    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    const int result = job->applyReply(reply, uid);

    VE_FUZZ_CHECK(!VeDatabase::database().driver()->hasFeature(QSqlDriver::Transactions) ||
                      VeDatabase::instance()->transaction(),
                  QStringLiteral("a transaction was left open"));
    VeDatabase::instance()->rollback();
    VE_FUZZ_CHECK(hashes(others) == othersBefore, QString::fromUtf8(reply.left(200)));
    if (result != 1) {
        VE_FUZZ_CHECK(hashes() == before, QString::number(result));
        VE_FUZZ_CHECK(VeMem::instance()->lastSyncTime(uid, QStringLiteral("mem_ts")) ==
                          timeBefore,
                      QString::number(result));
    }
    const QString integrity = VeFuzz::integrity(VeDatabase::database());
    VE_FUZZ_CHECK(integrity == QLatin1String("ok"), integrity);
    if (hashes() != before)
        VeFuzz::restoreFixtureDatabase();
    return 0;
}
