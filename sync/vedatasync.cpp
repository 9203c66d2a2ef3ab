#include "vedatasync.h"

#include "apppref.h"
#include "vesession.h"

VeDataSync::VeDataSync(SYNC_TYPE type, QObject *parent) : VeDataSyncBase(type, parent)
{
    m_session = new VeSession(this);
    m_session->ignoreRedirection(false);
    connect(m_session, &VeSession::getSucceed, this, &VeDataSyncBase::onGetDataSucceed);
    connect(m_session, &VeSession::getFailed, this, &VeDataSyncBase::onGetDataFailed);
}

VeDataSync::~VeDataSync() = default;

void VeDataSync::cancelSync()
{
    m_session->cancel();
    VeDataSyncBase::cancelSync();
}

void VeDataSync::restart()
{
    VeDataSyncBase::restart();
    m_md5.clear();
}

void VeDataSync::setMd5(const QByteArray &md5)
{
    m_md5 = md5;
    setArchiveMd5(md5);
}

QString VeDataSync::url(const QString &path) const
{
    AppPref *pref = AppPref::instance();
    if (pref->supportLoadBalance()) {
        const QString server = pref->staticServerDomain(path);
        if (!server.isEmpty())
            return server + path;
    }
    return path;
}
