/*
 * Runs one exchange of memory rows and statistics in two steps. Step 0 builds a form body from the
 * tables and hands it to postUrl together with the session; step 1 reads the reply from that
 * session's data file and applies it to the tables. m_step tells doSync() which half is due, so
 * doSync() has to be called again once the reply is there. A treated reply, a restart or a cancel
 * puts the step back to 0, and the next run begins with an upload.
 */
#include "vememsync.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "veformbody.h"
#include "vejson.h"
#include "velog.h"
#include "vemem.h"
#include "vememstat.h"
#include "vesession.h"

#include <QJsonDocument>

namespace {

const char kMemTs[] = "mem_ts";

// A reply that starts with "{" (blanks aside) is a JSON answer, not sync text.
bool looksLikeJson(const QByteArray &reply)
{
    for (char c : reply) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        return c == '{';
    }
    // Empty and blank replies end here and go on as sync text. They name no section, so
    // applyReply() keeps nothing and returns 0.
    return false;
}

} // namespace

VeMemSync::VeMemSync(int type, QObject *parent) : VeDataSync(SYNC_TYPE(type), parent) {}

void VeMemSync::restart()
{
    VeDataSync::restart();
    m_step = 0;
}

void VeMemSync::doSync()
{
    switch (m_step) {
    case 0:
        commitMems();
        break;
    case 1:
        treatMems();
        break;
    default:
        break;
    }
    // commitMems() leaves step 1 behind; after a cancel the next run would then look for a reply
    // instead of uploading.
    if (isCancelled())
        m_step = 0;
}

QByteArray VeMemSync::uploadBody(const QString &uid) const
{
    VeMem *mem = VeMem::instance();
    VeMemStat *stat = VeMemStat::instance();
    VeFormBody body(postDataHearder());
    body.add(QStringLiteral("last_sync_time"),
             qint64(mem->lastSyncTime(uid, QLatin1String(kMemTs))));
    const QByteArray mems = mem->dataForSync(uid);
    if (!mems.isEmpty())
        body.add(QStringLiteral("mems"), mems);
    // Both kinds of statistics send one field per period: a period of value 2 goes out as
    // memstats[2] and as kbasememstats[2].
    for (int perKbase = 0; perKbase < 2; ++perKbase) {
        const QString key =
            perKbase ? QStringLiteral("kbasememstats[%1]") : QStringLiteral("memstats[%1]");
        for (int period = VeMemStat::STAT_PERIOD_ALL; period <= VeMemStat::STAT_PERIOD_MONTHLY;
             ++period)
            body.add(key.arg(period),
                     stat->dataForSync(uid, VeMemStat::STAT_PERIOD(period), perKbase != 0));
    }
    return body.toByteArray();
}

void VeMemSync::commitMems()
{
    emit syncStarted(type());
    veGeneralLog(tr("commit mems..."));
    // Set before postUrl goes out, so doSync() finds step 1 even if the reply is handled inside
    // the emit.
    m_step = 1;
    const QByteArray body = uploadBody(AppPref::instance()->userId());
    emit postUrl(QStringLiteral("sync/dynamicData"), body, m_session);
}

int VeMemSync::applyReply(const QByteArray &reply, const QString &uid)
{
    if (looksLikeJson(reply)) {
        const QVariantMap answer = VeJson::parse(reply).toVariant().toMap();
        // Checked before the transaction begins, so an expired login leaves nothing to roll back.
        if (!VeDataSyncController::instance()->checkSession(answer))
            return -1;
        // Any other JSON answer holds no memory section.
        return 0;
    }
    const QString text = QString::fromUtf8(reply);
    const QStringList records = text.split(QStringLiteral("&|"));
    // The first record names the others in order: "mem,sync_ts&|ROWS&|1700" gives names[0] = "mem"
    // for records[1] = "ROWS" and names[1] = "sync_ts" for records[2] = "1700". Hence the shift by
    // one in the loop, which ends at the shorter of the two lists.
    const QStringList names = records.value(0).split(QLatin1Char(','));

    VeDatabase *db = VeDatabase::instance();
    if (!db->transaction())
        return 0;
    VeMem *mem = VeMem::instance();
    VeMemStat *stat = VeMemStat::instance();
    const bool firstSync = !mem->hasSynced(uid);
    bool memSeen = false;
    bool timeSeen = false;
    uint syncTime = 0;
    bool ok = true;
    for (int i = 1; ok && i < records.size() && i <= names.size(); ++i) {
        const QString name = names.at(i - 1).trimmed();
        const QString &section = records.at(i);
        if (name == QLatin1String("mem")) {
            memSeen = true;
            ok = mem->update(section, firstSync) >= 0;
        } else if (name == QLatin1String("sync_ts")) {
            // A text that is no number leaves timeSeen false and so counts as no time at all.
            syncTime = section.trimmed().toUInt(&timeSeen);
        } else if (name.startsWith(QLatin1String("kms")) || name.startsWith(QLatin1String("ms"))) {
            const bool perKbase = name.startsWith(QLatin1String("kms"));
            bool isNumber = false;
            const int period = name.mid(perKbase ? 3 : 2).toInt(&isNumber);
            // "kms1" gives period 1 per kbase, "ms1" the same period without. A suffix that is no
            // number or lies out of range skips the section without failing the reply.
            if (!isNumber || period < VeMemStat::STAT_PERIOD_ALL ||
                period > VeMemStat::STAT_PERIOD_MONTHLY)
                continue;
            ok = stat->update(VeMemStat::STAT_PERIOD(period), perKbase, section, firstSync) >= 0;
        }
    }
    // The sync time moves only with rows that were applied, and only when
    // the server named one: a missing time would turn the next exchange
    // into a first sync of the whole account.
    if (ok && memSeen && timeSeen)
        ok = mem->setLastSyncTime(uid, syncTime, QLatin1String(kMemTs));
    // Statistics applied above are undone as well when the reply has no "mem" section.
    if (!ok || !memSeen) {
        db->rollback();
        return 0;
    }
    return db->commit() ? 1 : 0;
}

void VeMemSync::treatMems()
{
    veGeneralLog(tr("mems infos received, parseing..."));
    const int result = applyReply(m_session->sessionData(), AppPref::instance()->userId());
    m_step = 0;
    if (result < 0)
        return; // logged in again, then the same upload
    if (result == 0) {
        veErrorLog(tr("user mems  error."));
        doParseError();
        return;
    }
    // Comes after the commit, so a reply that was rolled back never gets this far.
    VeMem::instance()->reset();
    emit syncFinished(type());
}
