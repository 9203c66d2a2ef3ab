/*
 * Gives a job its own session, whose two outcomes go to the base class's handlers, and keeps the
 * MD5 text that later checks the archive.
 */
#include "vedatasync.h"

#include "apppref.h"
#include "vesession.h"

#include <QRegularExpression>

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
    // Kept exactly as received, even when it is no MD5: subclasses compare and store these bytes.
    m_md5 = md5;
    // Only a whole MD5 can check an archive; without one (no MD5 file on the
    // server) the archive is taken unchecked.
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{32}$"));
    setArchiveMd5(form.match(QString::fromLatin1(md5.trimmed())).hasMatch() ? md5 : QByteArray());
}

QString VeDataSync::url(const QString &path) const
{
    AppPref *pref = AppPref::instance();
    if (pref->supportLoadBalance()) {
        const QString server = pref->staticServerDomain(path);
        // Without a server for this path, the bare path is returned, just as with load balancing
        // off.
        if (!server.isEmpty())
            return server + path;
    }
    return path;
}
