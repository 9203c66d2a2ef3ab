/*
 * Steps through fetching two archives, with m_state naming the reply that the next doSync() call
 * has to treat. A run goes from 0 to 1 (catalogue MD5), to 2 (catalogue archive) if that MD5
 * changed, to 3 (picture MD5), and to 4 (picture archive) if that one changed. Each request is a
 * queued getUrl signal, so a step returns before its reply exists. finish() updates the apps only
 * when m_appsChanged was set on the way.
 */
#include "veappssync.h"

#include "vebookapps.h"
#include "vedatabase.h"
#include "velog.h"
#include "vesession.h"

namespace {

const QString kAppsMd5 = QStringLiteral("apps.md5");
const QString kImgMd5 = QStringLiteral("img_apps.md5");

} // namespace

VeAppsSync::VeAppsSync(int type, QObject *parent) : VeDataSync(SYNC_TYPE(type), parent) {}

void VeAppsSync::restart()
{
    VeDataSync::restart();
    m_state = 0;
}

void VeAppsSync::doSync()
{
    switch (m_state) {
    case 0:
        getAppsInfoMd5();
        break;
    case 1:
        if (!isCancelled())
            treatAppsInfoMd5();
        break;
    case 2:
        if (!isCancelled())
            treatAppsInfo();
        break;
    case 3:
        if (!isCancelled())
            treatAppsImgMd5();
        break;
    case 4:
        treatAppsImg();
        break;
    default:
        break;
    }
    if (isCancelled())
        m_state = 0;
}

QString VeAppsSync::filePath(const char *name, const char *suffix) const
{
    // With client id 7, the name apps and the suffix md5 give download/sync/apps_7.md5, which
    // url() may put on a static server.
    return url(QStringLiteral("download/sync/%1_%2.%3")
                   .arg(QLatin1String(name))
                   .arg(clientId())
                   .arg(QLatin1String(suffix)));
}

void VeAppsSync::getAppsInfoMd5()
{
    m_appsChanged = false;
    emit syncStarted(type());
    veGeneralLog(tr("getting apps info md5 ..."));
    m_state = 1;
    emit getUrl(filePath("apps", "md5"), m_session);
}

void VeAppsSync::treatAppsInfoMd5()
{
    const QByteArray reply = m_session->sessionData();
    setMd5(reply);
    // A reply that is not 32 bytes long counts as changed, and so does a first run, where the
    // missing stored copy reads as empty.
    if (reply.size() != 32 || reply != getMd5FromFile(kAppsMd5))
        getAppsInfo();
    else
        getAppsImgMd5();
}

void VeAppsSync::getAppsInfo()
{
    veGeneralLog(tr("getting apps info ..."));
    m_state = 2;
    emit getUrl(filePath("apps", "zip"), m_session);
}

void VeAppsSync::treatAppsInfo()
{
    veGeneralLog(tr("apps infos received, parseing..."));
    QVariantList documents;
    if (!getJsonData(documents, m_session)) {
        veErrorLog(tr("apps infos received error."));
        m_state = 0;
        doParseError();
        return;
    }
    // Every document's records together: the catalogue is replaced whole.
    QList<QVariant> apps;
    for (const QVariant &document : qAsConst(documents))
        apps += document.toList();
    VeDatabase *db = VeDatabase::instance();
    if (documents.isEmpty()) {
        // Nothing to write; the stored catalogue stays.
        veErrorLog(tr("update apps infos failed."));
        reportError();
    } else {
        db->transaction();
        // The order matters: a cancelled run skips the update, and commit() is reached only after
        // a successful one. A cancelled run rolls back and returns without a signal.
        if (isCancelled() || !VeBookapps::instance()->update(apps) || !db->commit()) {
            db->rollback();
            if (!isCancelled()) {
                veErrorLog(tr("update apps infos failed."));
                m_state = 0;
                doParseError();
            }
            return;
        }
    }
    // Stored only now: a catalogue that was not written is fetched again.
    saveMd5ToFile(kAppsMd5, md5());
    m_appsChanged = true;
    getAppsImgMd5();
}

void VeAppsSync::getAppsImgMd5()
{
    veGeneralLog(tr("getting apps img md5 ..."));
    m_state = 3;
    emit getUrl(filePath("img_apps", "md5"), m_session);
}

void VeAppsSync::treatAppsImgMd5()
{
    const QByteArray reply = m_session->sessionData();
    setMd5(reply);
    if (reply.size() != 32 || reply != getMd5FromFile(kImgMd5))
        getAppsImg();
    else
        finish();
}

void VeAppsSync::getAppsImg()
{
    veGeneralLog(tr("getting apps img ..."));
    m_state = 4;
    emit getUrl(filePath("img_apps", "zip"), m_session);
}

void VeAppsSync::treatAppsImg()
{
    if (!isCancelled()) {
        // Unpacking writes the pictures to their folder as a side effect, so the documents
        // themselves are not needed.
        QVariantList ignored;
        if (getJsonData(ignored, m_session)) {
            saveMd5ToFile(kImgMd5, md5());
            m_appsChanged = true;
        } else {
            reportError();
        }
    }
    // A failed picture archive still ends the run as finished; its MD5 stays unsaved, so that the
    // next run fetches it again.
    finish();
}

void VeAppsSync::finish()
{
    m_state = 0;
    if (m_appsChanged)
        VeBookapps::instance()->updateApp();
    emit syncFinished(type());
}
