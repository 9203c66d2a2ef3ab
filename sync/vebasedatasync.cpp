/*
 * Fetches one JSON document and stores it: the first doSync() call sends the request, the second
 * treats the reply, and m_step tells them apart.
 */
#include "vebasedatasync.h"

#include "apppref.h"
#include "vedatabase.h"
#include "vejson.h"
#include "velog.h"
#include "vesession.h"

#include <QJsonDocument>
#include <QJsonParseError>

const char GETBASEDATA_URL[] = "sync/baseData/appId/";

VeBaseDataSync::VeBaseDataSync(int type, QObject *parent) : VeDataSync(SYNC_TYPE(type), parent) {}

void VeBaseDataSync::restart()
{
    VeDataSync::restart();
    m_step = 0;
}

void VeBaseDataSync::doSync()
{
    switch (m_step) {
    case 0:
        getBaseData();
        break;
    case 1:
        treatBaseData();
        break;
    default:
        break;
    }
    if (isCancelled())
        m_step = 0;
}

QString VeBaseDataSync::path() const
{
    return QString::fromLatin1(GETBASEDATA_URL) + QString::number(AppPref::instance()->clientId());
}

void VeBaseDataSync::getBaseData()
{
    emit syncStarted(type());
    veGeneralLog(tr("getting base data..."));
    m_step = 1;
    emit getUrl(path(), m_session);
}

void VeBaseDataSync::treatBaseData()
{
    QJsonParseError error;
    const QJsonDocument doc = VeJson::parse(m_session->sessionData(), &error);
    // Reset before the outcome is announced, so a slot that calls doSync() again starts with a new
    // request.
    m_step = 0;
    // The database is touched only for an error-free JSON object; an array, a damaged reply or a
    // failed write all end in doParseError().
    if (error.error == QJsonParseError::NoError && doc.isObject() &&
        VeDatabase::instance()->updateBaseData(doc.toVariant())) {
        emit syncFinished(type());
        return;
    }
    doParseError();
}
