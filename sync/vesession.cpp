/*
 * Carries out one HTTP request at a time and writes the body of its reply to a data file.
 * getData() and postData() prepare that file, then startReply() connects the reply to the slots
 * that write, time, redirect and finish it. m_reply marks a running request: while it is set new
 * requests are refused, and once takeReply() has cleared it late signals are ignored. The file is
 * closed and m_reply cleared before getSucceed or getFailed goes out, so a receiver can read the
 * data or start the next request at once.
 */
#include "vesession.h"

#include "apppref.h"
#include "networkaccessmanager.h"
#include "vekrecords.h"

#include <QAuthenticator>
#include <QDebug>
#include <QDir>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

namespace {

// Gives each session its own number, so that the unnamed data files of two sessions do not
// collide.
int g_sessionCounter = 0;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isDataStatus(int status)
{
    return status >= 200 && status < 300;
}

int httpStatus(const QNetworkReply *reply)
{
    // A reply that broke off before its headers has no such attribute and yields 0, which is
    // neither a data nor a redirect status.
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// A named resume file stays inside the temporary folder.
bool isSafeFileName(const QString &name)
{
    // "books/12.dat" passes; "/x", "a//b", "../x" and an empty name do not.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// The first byte of "bytes START-END/TOTAL", or -1.
qint64 contentRangeStart(const QByteArray &header)
{
    static const QRegularExpression form(QStringLiteral("^\\s*bytes\\s+(\\d+)-"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(header));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

VeSession::VeSession(QObject *parent) : QObject(parent), m_number(++g_sessionCounter)
{
    AppPref *pref = AppPref::instance();
    m_userAgent =
        QStringLiteral("ve.%1/%2(%3)").arg(pref->appKey(), pref->appVersion(), pref->deviceInfo());
    m_timer = new QTimer(this);
    m_timer->setInterval(m_timeout);
    connect(m_timer, &QTimer::timeout, this, &VeSession::onTimerOut);
    // The manager is shared, so these two signals also come for replies of other sessions; both
    // slots compare the reply with m_reply first.
    NetworkAccessManager *manager = NetworkAccessManager::instance();
    connect(manager, &QNetworkAccessManager::authenticationRequired, this,
            &VeSession::onAuthenticationRequired);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &VeSession::onSslErrors);
}

VeSession::~VeSession()
{
    // A reply still running belongs to the manager; it must not call back here.
    if (m_reply)
        m_reply->disconnect(this);
}

void VeSession::setInactivityTimeout(int ms)
{
    m_timeout = qMax(1, ms);
    m_timer->setInterval(m_timeout);
}

QString VeSession::origin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The default port is filled in, so a URL with ":443" and the same https URL without it lead
    // to the same stored credentials.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(port);
}

bool VeSession::isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    const QString scheme = to.scheme().toLower();
    if (!to.isValid() || to.host().isEmpty())
        return false;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // Going up from http to https is allowed.
    return !(from.scheme().toLower() == QLatin1String("https") && scheme == QLatin1String("http"));
}

int VeSession::progressPercent(qint64 received, qint64 total, qint64 offset)
{
    // total counts only what this reply sends, so the offset is added to both sides: with 499
    // bytes kept, 501 to come and 251 received, the result is 750 * 100 / 1000 = 75. An unknown
    // total, or nothing to fetch at all, gives -1 and avoids a division by zero.
    if (total < 0 || total + offset <= 0)
        return -1;
    return int((received + offset) * 100 / (total + offset));
}

QByteArray VeSession::speechServiceAgent()
{
    return QByteArrayLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)");
}

QString VeSession::authUserKey(const QString &origin)
{
    return AppPref::authSettingKey(origin, "auth_username");
}

bool VeSession::getData(const QString &url)
{
    return getData(url, QString(), true);
}

bool VeSession::getDataFromBreakPoint(const QString &url, const QString &fileName, bool restart)
{
    return getData(url, fileName, restart);
}

bool VeSession::getData(const QString &url, const QString &fileName, bool restart)
{
    // Has to come before prepareDataFile(), which would close the file the running reply is
    // writing to. A refused call returns false and sends no signal.
    if (m_reply) {
        qDebug() << "error get " << url;
        return false;
    }
    if (!prepareDataFile(fileName, restart))
        return false;
    m_status = Getting;
    QString full = fullUrl(url);
    static const QString mark = QStringLiteral("/init_mode:1");
    // Outside the normal sync mode a URL ending in "books/list" becomes "books/list/init_mode:1",
    // while one that contains ".md5", ".zip" or ".dat" stays as it is.
    if (!AppPref::instance()->isNormalSyncMode() && !full.contains(QLatin1String(".md5")) &&
        !full.contains(QLatin1String(".zip")) && !full.contains(QLatin1String(".dat")))
        full += mark;
    qDebug() << "get:" << full;

    const QString speech =
        AppPref::instance()->value(QString::fromLatin1(VeKrecords::ttsServiceKey())).toString();
    const QUrl target(full);
    QNetworkRequest request = newRequest(target, !speech.isEmpty() && full.startsWith(speech));
    m_rangeAsked = -1;
    // With 500 bytes on disk the offset is 499 and the header reads "bytes=499-". A file of one
    // byte has offset 0, so it is fetched whole without a Range.
    if (m_resumeMode && m_resumeOffset > 0) {
        request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(m_resumeOffset) + '-');
        m_rangeAsked = m_resumeOffset;
    }
    m_requestUrl = target;
    m_redirects = 0;
    startReply(NetworkAccessManager::instance()->get(request));
    return true;
}

bool VeSession::postData(const QString &path, const QByteArray &body)
{
    if (m_reply) {
        qDebug() << "error post:" << path;
        return false;
    }
    // The result needs no check, since only a given name can be refused.
    prepareDataFile(QString(), true);
    m_status = Posting;
    QString full = m_serverDomain + path;
    if (!AppPref::instance()->isNormalSyncMode())
        full += QStringLiteral("/init_mode:1");
    qDebug() << "post:" << full;
    const QUrl target(full);
    QNetworkRequest request = newRequest(target, false);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    m_rangeAsked = -1;
    m_requestUrl = target;
    m_redirects = 0;
    startReply(NetworkAccessManager::instance()->post(request, body));
    return true;
}

bool VeSession::cancel()
{
    // takeReply() disconnects the reply before the abort, so a cancelled request sends neither
    // getSucceed nor getFailed. The data file is closed but stays on disk, where a named one can
    // be resumed later.
    QNetworkReply *reply = takeReply();
    if (!reply)
        return false;
    m_status = Idle;
    reply->abort();
    m_file.close();
    clearCredentials();
    return true;
}

QByteArray VeSession::sessionData() const
{
    // A missing or unreadable file gives the same empty array as an empty body.
    if (m_fileName.isEmpty())
        return QByteArray();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool VeSession::prepareDataFile(const QString &fileName, bool restart)
{
    m_file.close();
    // Cleared before the name is checked, so after a refused name sessionData() does not return an
    // older reply.
    m_fileName.clear();
    m_resumeMode = false;
    m_resumeOffset = 0;
    m_contentType.clear();
    // Read once per request: the server may have been switched in between.
    m_serverDomain = AppPref::instance()->serverDomain();
    const QString folder = AppPref::instance()->appTempDir();
    if (!fileName.isEmpty()) {
        if (!isSafeFileName(fileName)) {
            qDebug() << "refused data file name" << fileName;
            return false;
        }
        m_resumeMode = true;
        m_fileName = folder + QLatin1Char('/') + fileName;
        // With the file gone the offset becomes 0 and no Range is sent.
        if (restart)
            QFile::remove(m_fileName);
    } else {
        m_fileName = folder + QStringLiteral("/session_%1.dat").arg(m_number);
        QFile::remove(m_fileName);
    }
    openDataFile();
    return true;
}

void VeSession::openDataFile()
{
    if (m_file.isOpen())
        return;
    m_file.setFileName(m_fileName);
    // ReadWrite keeps the bytes already there, which a resume needs. A failed open is not reported
    // here; the first writeBody() finds the file closed and the request ends in failWrite().
    if (!m_file.open(QIODevice::ReadWrite))
        return;
    const qint64 size = m_file.size();
    // The last byte on disk is fetched again, so a resumed reply always
    // starts with data and overwrites it.
    m_resumeOffset = size > 0 ? size - 1 : 0;
    m_file.seek(m_resumeOffset);
}

QString VeSession::fullUrl(const QString &url) const
{
    if (url.startsWith(QLatin1String("http")))
        return url;
    // Nothing is put between the two parts, so the slash must come from one of them.
    return m_serverDomain + url;
}

QNetworkRequest VeSession::newRequest(const QUrl &url, bool speechAgent) const
{
    QNetworkRequest request(url);
    // Keeps Qt from following redirections itself, which would pass by the limit and the checks in
    // onReplyFinished().
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      speechAgent ? speechServiceAgent() : m_userAgent.toUtf8());
    return request;
}

void VeSession::startReply(QNetworkReply *reply)
{
    m_reply = reply;
    m_lastProgress = 0;
    m_bodyChecked = false;
    m_bodyRefused = false;
    // The authentication state starts anew with each reply, also after a redirection. m_redirects
    // is not reset here, because it counts over the whole chain.
    m_authAttempts = 0;
    m_authPrompted = false;
    m_timer->stop();
    m_timer->start();
    m_lastData.restart();
    connect(reply, &QNetworkReply::readyRead, this, &VeSession::downloadReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &VeSession::onReplyError);
    connect(reply, &QNetworkReply::finished, this, &VeSession::onReplyFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &VeSession::onDownloadProgress);
}

QNetworkReply *VeSession::takeReply()
{
    QNetworkReply *reply = m_reply.data();
    // Cleared first, so that isOwnReply() turns down whatever the old reply still sends.
    // deleteLater() is used because this often runs inside one of the reply's own signals; it also
    // leaves the returned pointer valid long enough for the caller to abort it.
    m_reply = nullptr;
    m_timer->stop();
    if (reply) {
        reply->disconnect(this);
        reply->deleteLater();
    }
    return reply;
}

bool VeSession::isOwnReply() const
{
    return m_reply && sender() == m_reply;
}

// Decides, once per reply, whether its body is written: only 2xx bodies are,
// and a ranged request must get the bytes it asked for.
bool VeSession::checkBodyStart(QNetworkReply *reply)
{
    // downloadReadyRead() and onReplyFinished() both ask; later calls repeat the first decision,
    // so the file is not cut back twice.
    if (m_bodyChecked)
        return !m_bodyRefused;
    m_bodyChecked = true;
    const int status = httpStatus(reply);
    if (!isDataStatus(status)) {
        m_bodyRefused = true;
        return false;
    }
    if (m_rangeAsked <= 0 || !m_file.isOpen())
        return true;
    if (status == 206 && contentRangeStart(reply->rawHeader("Content-Range")) == m_rangeAsked)
        return true;
    // The server did not continue where the file stops: nothing on disk can
    // be trusted to fit with what comes.
    m_file.resize(0);
    // A 200 brings the whole file, so it is written from the first byte and progress counts from 0
    // again.
    m_file.seek(0);
    m_resumeOffset = 0;
    if (status != 200) {
        // A part that starts elsewhere cannot be placed; the next try
        // fetches the file from its first byte.
        m_bodyRefused = true;
        return false;
    }
    return true;
}

void VeSession::downloadReadyRead()
{
    if (!isOwnReply())
        return;
    m_lastData.restart();
    if (!checkBodyStart(m_reply)) {
        // Bodies of redirect and error replies are read and dropped, and the reply runs on to its
        // own end.
        m_reply->readAll();
        if (isDataStatus(httpStatus(m_reply)))
            m_reply->abort(); // a 206 of the wrong range
        return;
    }
    if (!writeBody(m_reply->readAll()))
        failWrite();
}

void VeSession::onDownloadProgress(qint64 received, qint64 total)
{
    if (!isOwnReply() || isRedirectStatus(httpStatus(m_reply)))
        return;
    const int percent = progressPercent(received, total, m_resumeOffset);
    // Sent only on a change. The count starts at 0, so a first value of 0 is not reported, while
    // an unknown total reports -1 once.
    if (percent != m_lastProgress) {
        m_lastProgress = percent;
        emit progress(percent);
    }
}

void VeSession::onTimerOut()
{
    if (!m_reply)
        return;
    const qint64 elapsed = m_lastData.elapsed();
    qDebug() << "elapsed:" << elapsed;
    // The timer ticks once per timeout and is not restarted by data, so silence is noticed late:
    // with 70 s and the last data at 1 s, the tick at 70 s sees 69 s and passes, and the one at
    // 140 s aborts. The abort comes back through onReplyError().
    if (elapsed > m_timeout) {
        m_lastData.restart();
        m_reply->abort();
    }
}

bool VeSession::writeBody(const QByteArray &data)
{
    // QFile buffers its writes, so a full disk may show only at the flush in onReplyFinished().
    return m_file.isOpen() && m_file.write(data) == data.size();
}

void VeSession::failWrite()
{
    qWarning("cannot write %s: %s", qPrintable(m_fileName), qPrintable(m_file.errorString()));
    // Taken before the abort, so onReplyError() does not see it and the failure is reported once,
    // by fail().
    if (QNetworkReply *reply = takeReply())
        reply->abort();
    fail(true);
}

void VeSession::fail(bool removeFile)
{
    m_file.close();
    if (removeFile && !m_fileName.isEmpty())
        QFile::remove(m_fileName);
    takeReply();
    clearCredentials();
    m_status = Ended;
    // Sent last, when the file is closed and m_reply is cleared, so the receiver may start a new
    // request from its slot.
    emit getFailed(-1, this);
}

void VeSession::onReplyError()
{
    if (!isOwnReply())
        return;
    const int status = httpStatus(m_reply);
    // A named file survives a broken connection so that it can be resumed;
    // what a 404 or 416 leaves is of no use.
    const bool removeFile = !m_resumeMode || status == 404 || status == 416;
    if (status == 404) {
        m_file.close();
        QFile::remove(m_fileName);
        takeReply();
        clearCredentials();
        m_status = Ended;
        // Reported as a success with status 404 and no data file, so receivers must look at the
        // status. Since takeReply() has disconnected the reply, its finished signal adds no second
        // report.
        emit getSucceed(404, this);
        return;
    }
    fail(removeFile);
}

void VeSession::onReplyFinished()
{
    if (!isOwnReply())
        return;
    QNetworkReply *reply = m_reply.data();
    const int status = httpStatus(reply);
    if (isRedirectStatus(status) && !m_ignoreRedirection) {
        QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isEmpty())
            target = QUrl(QString::fromUtf8(reply->rawHeader("Location")));
        // Location may be relative, so it is resolved against the URL that answered.
        target = reply->url().resolved(target);
        qDebug() << "redirect to:" << target.toString();
        // Five redirections are followed and a sixth is refused. The count also ends a loop
        // between two servers.
        if (target.isEmpty() || m_redirects >= kMaxRedirects ||
            !isAllowedRedirect(reply->url(), target)) {
            qDebug() << "redirect refused";
            fail(!m_resumeMode);
            return;
        }
        ++m_redirects;
        takeReply();
        followRedirection(target);
        return;
    }
    // An ignored redirection passes this test and ends in getSucceed with its own status; none of
    // its body is written.
    if (!isDataStatus(status) && !isRedirectStatus(status)) {
        fail(!m_resumeMode);
        return;
    }
    // A body that did not reach the disk whole (the disk is full) is no
    // answer: nothing of it is kept, and the next try fetches it again.
    if (isDataStatus(status) && checkBodyStart(reply) &&
        (!writeBody(reply->readAll()) || !m_file.flush())) {
        failWrite();
        return;
    }
    m_contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    // The user name and password are stored only now, after a 2xx answer, so a mistyped password
    // is not kept.
    if (isDataStatus(status))
        storeCredentials();
    clearCredentials();
    takeReply();
    m_status = Ended;
    // Closed before the signal, so sessionData() finds the whole body on disk.
    m_file.close();
    emit getSucceed(status, this);
}

void VeSession::followRedirection(const QUrl &target)
{
    openDataFile();
    QNetworkRequest request = newRequest(target, false);
    m_rangeAsked = -1;
    // Bodies of redirect replies are not written, so the file still stands at the offset of the
    // first request and the new server is asked for the same range.
    if (m_resumeMode && m_file.isOpen() && m_file.pos() > 0) {
        m_rangeAsked = m_file.pos();
        request.setRawHeader("Range", QByteArray("bytes=") + QByteArray::number(m_rangeAsked) + '-');
    }
    m_requestUrl = target;
    startReply(NetworkAccessManager::instance()->get(request));
}

void VeSession::onAuthenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    if (!m_reply || reply != m_reply)
        return;
    const QString from = origin(reply->url());
    QString user;
    QString password;
    // The manager asks again when credentials were refused. The first time the stored pair is
    // tried; if that fails, the second call finds both texts empty and prompts; a third leaves the
    // authenticator unfilled and the request ends with an error. Without a stored pair the first
    // call prompts at once.
    ++m_authAttempts;
    if (m_authAttempts == 1) {
        // Stored credentials only ever go back to the origin that stored them.
        user = AppPref::instance()->value(authUserKey(from)).toString();
        password = AppPref::instance()->httpsPassword(from);
    }
    if (user.isEmpty() || password.isEmpty()) {
        if (m_authPrompted)
            return; // asked once for this request already: give up
        m_authPrompted = true;
        const QUrl url = reply->url();
        m_authHost = url.port() < 0 ? url.host()
                                    : url.host() + QLatin1Char(':') + QString::number(url.port());
        m_authRealm = authenticator->realm();
        // The user may take a while; that is no silence of the server.
        m_timer->stop();
        // The receiver writes straight into the two local texts. With no receiver, or a prompt
        // that was dismissed, they stay empty and no credentials are set.
        emit authenticationRequired(user, password);
        m_authHost.clear();
        m_authRealm.clear();
        if (m_reply != reply)
            return; // cancelled while the prompt was up
        m_lastData.restart();
        m_timer->start();
    }
    if (user.isEmpty())
        return;
    authenticator->setUser(user);
    authenticator->setPassword(password);
    // Only remembered here, together with the origin that asked; storeCredentials() files them
    // under that origin.
    m_authUser = user;
    m_authPassword = password;
    m_authOrigin = from;
}

void VeSession::onSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (reply != m_reply)
        return;
    // Never ignored: the reply ends with its error.
    for (const QSslError &error : errors)
        qDebug() << "ssl error:" << error.errorString();
}

void VeSession::storeCredentials()
{
    if (m_authUser.isEmpty() || m_authPassword.isEmpty() || m_authOrigin.isEmpty())
        return;
    AppPref::instance()->setValue(authUserKey(m_authOrigin), m_authUser);
    AppPref::instance()->setHttpsPassword(m_authOrigin, m_authPassword);
}

void VeSession::clearCredentials()
{
    // Done at the end of a request, so that a later one which needs no login does not store this
    // pair again.
    m_authUser.clear();
    m_authPassword.clear();
    m_authOrigin.clear();
}
