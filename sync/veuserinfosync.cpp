/*
 * Brings the user's data up to date in two requests, the user record and then the extended data.
 * m_step tells doSync() what to do: 0 sends the first request, 3 reads the user record, 6 reads
 * the extended data. With the type SYNC_USER_INFO both requests run in turn; otherwise only the
 * extended one does. Each reply is parsed, checked for an expired login and applied inside one
 * database transaction. Success is announced once, after the extended data.
 */
#include "veuserinfosync.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vedatasynccontroller.h"
#include "veestvocabbooks.h"
#include "veestvocabs.h"
#include "veexams.h"
#include "vefavbook.h"
#include "veformbody.h"
#include "vehardrank.h"
#include "vejson.h"
#include "vekbases.h"
#include "velog.h"
#include "vemem.h"
#include "vesession.h"
#include "vesqlutil.h"
#include "veusedbook.h"
#include "veusercurrentbook.h"
#include "veuserprefs.h"
#include "veusers.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const char kExtInfoTs[] = "ext_info_ts";

// On a parse error value is left untouched; the callers pass an empty QVariant, so they go on with
// an empty map.
bool parseJson(const QByteArray &bytes, QVariant &value)
{
    QJsonParseError error;
    const QJsonDocument doc = VeJson::parse(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    value = doc.toVariant();
    return true;
}

} // namespace

VeUserInfoSync::VeUserInfoSync(int type, QObject *parent) : VeDataSync(SYNC_TYPE(type), parent) {}

// Without the reset, doSync() would take the next call for the arrival of a reply.
void VeUserInfoSync::restart()
{
    VeDataSync::restart();
    m_step = 0;
}

void VeUserInfoSync::doSync()
{
    switch (m_step) {
    case 0:
        if (type() == SYNC_USER_INFO) {
            emit syncStarted(type());
            getUserBaseInfoByDynamic();
        } else {
            getUserExtendInfoByDynamic();
        }
        break;
    case 3:
        treatUserBaseInfo();
        break;
    case 6:
        treatUserExtendInfo();
        break;
    default:
        break;
    }
    // After a cancel the next doSync() starts from the first request instead of waiting for a
    // reply.
    if (isCancelled())
        m_step = 0;
}

QByteArray VeUserInfoSync::userInfoBody(const QString &uid) const
{
    return VeFormBody(postDataHearder())
        .add(QStringLiteral("userpref"), VeUserPrefs::instance()->dataForSync(uid))
        .toByteArray();
}

// Collects what the server needs for the extended exchange: the time of the last one, the newest
// "ts" of three tables, and the user's local rows.
QByteArray VeUserInfoSync::extendInfoBody(const QString &uid) const
{
    VeFormBody body(postDataHearder());
    body.add(QStringLiteral("last_sync_time"),
             qint64(VeMem::instance()->lastSyncTime(uid, QLatin1String(kExtInfoTs))));
    for (const char *table : {"estvocabbooks", "kbases", "hardranks"}) {
        const QString name = QString::fromLatin1(table);
        // For the table "kbases" the field is named "kbases[ts]".
        body.add(name + QStringLiteral("[ts]"),
                 qint64(VeSqlUtil::lastModified(name, QStringLiteral("ts"))));
    }
    const struct
    {
        const char *key;
        QByteArray rows;
    } lists[] = {
        {"favbooks", VeFavBook::instance()->dataForSync(uid)},
        {"usedbooks", VeUsedBook::dataForSync(uid)},
        {"exams", VeExams::instance()->dataForSync(uid)},
        {"estvocabs", VeEstvocabs::instance()->dataForSync(uid)},
    };
    for (const auto &list : lists) {
        // A list without rows is left out of the body altogether, while "currentbook" below is
        // added in any case.
        if (!list.rows.isEmpty())
            body.add(QString::fromLatin1(list.key), list.rows);
    }
    body.add(QStringLiteral("currentbook"), VeUserCurrentBook::instance()->dataForSync(uid));
    return body.toByteArray();
}

void VeUserInfoSync::getUserBaseInfoByDynamic()
{
    veGeneralLog(tr("getting user data ..."));
    // Set before the emit, since a directly connected receiver could come back into doSync()
    // before the emit returns.
    m_step = 3;
    emit postUrl(QStringLiteral("sync/userInfo"), userInfoBody(AppPref::instance()->userId()),
                 m_session);
}

void VeUserInfoSync::treatUserBaseInfo()
{
    QVariant value;
    const bool parsed = parseJson(m_session->sessionData(), value);
    const QVariantMap reply = value.toMap();
    // An expired login is answered like every other request: log in again
    // and start over.
    if (parsed && !VeDataSyncController::instance()->checkSession(reply)) {
        m_step = 0;
        return;
    }
    bool ok = false;
    QMap<QString, QVariant> user = reply.value(QStringLiteral("user")).toMap();
    VeDatabase *db = VeDatabase::instance();
    // A reply that did not parse or has no user stops here, before a transaction is opened.
    if (!user.isEmpty() && db->transaction()) {
        ok = VeUsers::instance()->update(user) >= 0;
        // The commit's own result decides; after a refused update the comma expression rolls back
        // and yields false.
        ok = ok ? db->commit() : (db->rollback(), false);
    }
    if (!ok) {
        veErrorLog(tr("user base info error."));
        doParseError();
        m_step = 0;
        return;
    }
    getUserExtendInfoByDynamic();
}

void VeUserInfoSync::getUserExtendInfoByDynamic()
{
    veGeneralLog(tr("getting extend user data ..."));
    m_step = 6;
    emit postUrl(QStringLiteral("sync/userExtendInfo"),
                 extendInfoBody(AppPref::instance()->userId()), m_session);
}

// Applies the reply member by member and stops at the first one refused. Members already written
// are not undone here, so the caller must hold a transaction and roll it back on false. Unknown
// keys are skipped without an error.
bool VeUserInfoSync::applyExtendInfo(const QVariantMap &reply, const QString &uid)
{
    for (auto it = reply.constBegin(); it != reply.constEnd(); ++it) {
        const QString key = it.key().trimmed();
        const QVariant &value = it.value();
        bool ok = true;
        if (key == QLatin1String("currentBook")) {
            QMap<QString, QVariant> record = value.toMap();
            // -1: another user's record, ignored.
            ok = VeUserCurrentBook::instance()->update(record) >= -1;
        } else if (key == QLatin1String("estvocabbooks")) {
            ok = VeEstvocabBooks::instance()->update(value) == 0;
        } else if (key == QLatin1String("favbooks")) {
            ok = VeFavBook::instance()->update(value) == 0;
        } else if (key == QLatin1String("hardranks")) {
            ok = VeHardrank::instance()->update(value) == 0;
        } else if (key == QLatin1String("kbases")) {
            ok = VeKbases::instance()->updateRows(value) == 0;
        } else if (key == QLatin1String("sync_ts")) {
            bool isNumber = false;
            const uint time = value.toUInt(&isNumber);
            // A "sync_ts" that is not a number is passed over: the stored time and the local rows
            // stay as they are, and the reply still counts as applied.
            if (isNumber) {
                ok = VeMem::instance()->setLastSyncTime(uid, time, QLatin1String(kExtInfoTs));
                // The rows this request carried are on the server now; rows
                // saved meanwhile stay for the next exchange.
                VeExams::instance()->removeLocal();
                VeEstvocabs::instance()->removeLocal();
            }
        } else if (key == QLatin1String("usedbooks")) {
            ok = VeUsedBook::update(value) == 0;
        }
        if (!ok) {
            qWarning().noquote() << "VeUserInfoSync: the reply's" << key << "was refused";
            return false;
        }
    }
    return true;
}

void VeUserInfoSync::treatUserExtendInfo()
{
    QVariant value;
    const bool parsed = parseJson(m_session->sessionData(), value);
    const QVariantMap reply = value.toMap();
    if (parsed && !VeDataSyncController::instance()->checkSession(reply)) {
        m_step = 0;
        return;
    }
    bool ok = false;
    // An array such as [] would turn into an empty map and pass as a reply with nothing to apply,
    // so the type is checked; an empty object is accepted.
    if (parsed && value.userType() == QMetaType::QVariantMap) {
        VeDatabase *db = VeDatabase::instance();
        if (db->transaction()) {
            ok = applyExtendInfo(reply, AppPref::instance()->userId());
            ok = ok ? db->commit() : (db->rollback(), false);
        }
    }
    // Reset before any signal, so a receiver that starts the sync again begins with the first
    // request.
    m_step = 0;
    if (!ok) {
        veErrorLog(tr("user extend info error."));
        doParseError();
        return;
    }
    emit syncFinished(type());
}
