// The sync-text reader: the line splitter, the section checks, the memo
// escapes, the first-sync bulk insert and the memory and statistics writers,
// on the fixture database, each input inside a transaction rolled back.
//
// Input: a memory section, then (after "\n%%\n") an all-time statistics
// section, then a per-kbase daily statistics section.
#include "fuzzdatabase.h"
#include "fuzzsupport.h"

#include "vedatabase.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesqlutil.h"

#include <QSqlDatabase>
#include <QStringList>

namespace {

const QString kOthers = QStringLiteral("uid IS NOT 'u1'");

void checkLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QString header = lines.first();
    if (header.endsWith(QLatin1Char('\r')))
        header.chop(1);
    const QStringList fields = header.split(QLatin1Char(','));
    bool allFit = true;
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool fits = line.split(QLatin1Char(',')).size() == fields.size();
        const QMap<QString, QVariant> record = VeSqlUtil::data(lines.at(i), fields);
        if (line.isEmpty()) {
            VE_FUZZ_CHECK(record.isEmpty(), QString());
            if (i == lines.size() - 1)
                continue;
        } else {
            VE_FUZZ_CHECK(record.isEmpty() != fits || (fits && fields.isEmpty()), line);
        }
        allFit = allFit && fits;
    }
    VE_FUZZ_CHECK(VeSqlUtil::isWellFormedSection(lines) == allFit, lines.join('\n'));
    for (const QString &line : lines) {
        const QString decoded = VeSqlUtil::decodeMemo(line);
        VE_FUZZ_CHECK(decoded.size() <= line.size(), line);
        if (!line.contains(QLatin1Char('&')))
            VE_FUZZ_CHECK(decoded == line, line);
    }
}

// Runs one writer in a transaction that is rolled back, and checks that a
// refusal left the table as it was, that rows of another user were not
// touched (when the writer is the user's), and that the file is sound.
template<typename Writer>
void inTransaction(const QString &table, bool userOnly, Writer write)
{
    VeDatabase *db = VeDatabase::instance();
    const QSqlDatabase connection = VeDatabase::database();
    const QByteArray before = VeFuzz::tableHash(connection, table);
    const QByteArray othersBefore = VeFuzz::tableHash(connection, table, kOthers);
    VE_FUZZ_CHECK(db->transaction(), table);
    const int result = write();
    if (result < 0)
        VE_FUZZ_CHECK(VeFuzz::tableHash(connection, table) == before, table);
    if (userOnly)
        VE_FUZZ_CHECK(VeFuzz::tableHash(connection, table, kOthers) == othersBefore, table);
    const QString integrity = VeFuzz::integrity(connection);
    VE_FUZZ_CHECK(integrity == QLatin1String("ok"), integrity);
    VE_FUZZ_CHECK(db->rollback(), table);
    VE_FUZZ_CHECK(VeFuzz::tableHash(connection, table) == before, table);
    VeSqlUtil::clearLastIds();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VeFuzz::openFixtureDatabase();
    const QList<QByteArray> parts = VeFuzz::parts(data, size);
    const QString mems = QString::fromUtf8(parts.value(0));
    const QStringList lines = mems.split(QLatin1Char('\n'));
    checkLines(lines);

    inTransaction(QStringLiteral("mems"), false,
                  [&] { return VeSqlUtil::insertRow(QStringLiteral("mems"), lines); });
    inTransaction(QStringLiteral("mems"), true,
                  [&] { return VeMem::instance()->update(mems, false); });
    if (parts.size() > 1) {
        const QString stats = QString::fromUtf8(parts.at(1));
        checkLines(stats.split(QLatin1Char('\n')));
        inTransaction(QStringLiteral("allmemstats"), true, [&] {
            return VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_ALL, false, stats, false);
        });
    }
    if (parts.size() > 2) {
        const QString stats = QString::fromUtf8(parts.at(2));
        inTransaction(QStringLiteral("dailykbasememstats"), true, [&] {
            return VeMemStat::instance()->update(VeMemStat::STAT_PERIOD_DAILY, true, stats,
                                                 false);
        });
    }
    return 0;
}
