/*
 * Talks to the sync server as a small state machine. A public call sets m_action and hands a
 * request to the one VeSession; the answer comes back through onGetDataSucceed or onGetDataFailed,
 * which choose the handler by that action. A handler either moves on to a follow-up request or
 * calls setIdle, and results are reported by signals. m_loginState runs beside m_action and
 * outlives the single exchange. Queued downloads use the gaps between other exchanges: setIdle
 * schedules the next one, and a login, sign-up or check-code request may cut a running one off.
 */
#include "vesessioncontroller.h"

#include "apppref.h"
#include "veclock.h"
#include "vedatabase.h"
#include "veformbody.h"
#include "vejson.h"
#include "velog.h"
#include "vesession.h"
#include "veuserprefs.h"
#include "veusers.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace {

// The reply body as a JSON object; ok tells whether it parsed at all.
QVariantMap parseObject(const QByteArray &body, bool *ok)
{
    QJsonParseError error;
    // Valid JSON that is not an object, such as an array, still sets ok but gives an empty map, so
    // callers also look for the member they need.
    const QJsonDocument doc = VeJson::parse(body, &error);
    *ok = error.error == QJsonParseError::NoError;
    // A QVariantMap walks its keys in ascending order, the order in which
    // the server's messages are read.
    return doc.toVariant().toMap();
}

// The texts of an "error" object, "\r\n" between them; of the member named
// firstOnly only its first text.
QString joinMessages(const QVariantMap &errors, const QString &firstOnly)
{
    // With firstOnly "verifycode", {"email": ["a", "b"], "verifycode": ["c", "d"]} gives
    // "a\r\nb\r\nc". An empty map gives an empty string, which the callers replace with a general
    // message.
    QString message;
    for (auto it = errors.constBegin(); it != errors.constEnd(); ++it) {
        QStringList texts = it.value().toStringList();
        // A bare string counts as a list of one text.
        if (texts.isEmpty() && it.value().type() == QVariant::String)
            texts << it.value().toString();
        if (!firstOnly.isEmpty() && it.key() == firstOnly)
            texts = texts.mid(0, 1);
        for (const QString &text : qAsConst(texts)) {
            if (!message.isEmpty())
                message += QStringLiteral("\r\n");
            message += text;
        }
    }
    return message;
}

// A reply can arrive through getSucceed with any status, so an error page, say with 404, must be
// kept from being saved as a picture or a download.
bool isDataStatus(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

VeSessionController *VeSessionController::instance()
{
    // Built on the first call, and the constructor already reads AppPref, so the temporary
    // directory must be known by then.
    static VeSessionController controller;
    return &controller;
}

VeSessionController::VeSessionController()
{
    m_checkCodePath = AppPref::instance()->appTempDir() + QStringLiteral("/captcha.png");
    m_session = new VeSession(this);
    // Direct connections run the handlers inside the emit, while the session still holds the reply
    // they read through sessionData() and dataFileName().
    connect(m_session, &VeSession::getSucceed, this, &VeSessionController::onGetDataSucceed,
            Qt::DirectConnection);
    connect(m_session, &VeSession::getFailed, this, &VeSessionController::onGetDataFailed,
            Qt::DirectConnection);
    // The slot answers by writing into the two reference arguments, which works only if it runs
    // before the emit returns.
    connect(m_session, &VeSession::authenticationRequired, this,
            &VeSessionController::onAuthenticationRequired, Qt::DirectConnection);
}

VeSessionController::~VeSessionController() = default;

// Visitor mode has no flag of its own: it holds as long as the current user id is the visitor's.
bool VeSessionController::isVisitorMode()
{
    return AppPref::instance()->userId() == AppPref::visitorId();
}

// Tries the stored credentials and decides whether the user must be asked. Without force,
// autoLogin must be set and the "logout" preference must not be. The result of a login started
// here comes later, or even during the call, as loginSucceed or loginFailed.
void VeSessionController::start(bool force)
{
    AppPref *pref = AppPref::instance();
    const QString email = pref->userEmail();
    const QString password = pref->userPassword();
    bool started = false;
    if (!email.isEmpty() && !password.isEmpty() &&
        (force || (pref->autoLogin() && !pref->value(QStringLiteral("logout")).toBool()))) {
        // Set before login(), which may fail during the call; failRequest then leaves out the
        // "Login Failed" log line for a silent attempt.
        m_silentLogin = true;
        if (!login(email, password, QString()))
            m_silentLogin = false;
        started = true;
    }
    // A set "logout" preference asks for a manual login even when force has just started one from
    // the stored credentials.
    if (pref->value(QStringLiteral("logout")).toInt() != 0 || !started)
        emit needManualLogin();
}

// Resets the login state locally, without telling the server and without a signal; logout() is the
// call that sends a request.
void VeSessionController::stop()
{
    if (m_action != ACTION_NONE)
        m_session->cancel();
    m_loginState = STATE_LOGGED_OUT;
    m_errorCode = 0;
    m_silentLogin = false;
    setIdle();
}

// Leaves m_action at ACTION_NONE but does not schedule the download queue, because callers go on
// to start an exchange of their own. A caller that starts none must call setIdle() itself, as
// logout() does.
void VeSessionController::cancelCurrent()
{
    if (m_action == ACTION_NONE)
        return;
    m_session->cancel();
    // A login cut off here would otherwise stay "logging in" for good.
    if ((m_action == ACTION_LOGIN || m_action == ACTION_USER_INFO) &&
        m_loginState == STATE_LOGGING_IN)
        m_loginState = STATE_LOGGED_OUT;
    m_silentLogin = false;
    // A download cut off stays at the head of the queue and is asked again.
    m_action = ACTION_NONE;
}

// Ends the current exchange. It never starts the next request itself, so a handler may call it
// first and still read the session's reply afterwards. m_queueScheduled keeps several calls in a
// row down to one pending timer.
void VeSessionController::setIdle()
{
    m_action = ACTION_NONE;
    if (m_downloads.isEmpty() || m_queueScheduled)
        return;
    // Later, so that whoever received this result may start an exchange of
    // its own first.
    m_queueScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_queueScheduled = false;
        // If another exchange has begun meanwhile, startDownload() returns at once, and the
        // setIdle() at the end of that exchange schedules the queue again.
        startDownload();
    });
}

// Returns false only when the call is refused because a login is under way or the user is already
// online. A request that cannot be sent still returns true: failRequest has then already tried the
// offline login and emitted its result.
bool VeSessionController::login(const QString &email, const QString &password,
                                const QString &checkCode)
{
    if (m_action == ACTION_LOGIN)
        return false;
    // Visitor mode also has the state STATE_ONLINE, so it is exempted here; otherwise a visitor
    // could not log in to an account.
    if (!isVisitorMode() && (m_loginState == STATE_LOGGING_IN || m_loginState == STATE_ONLINE))
        return false;
    // The download gives way to the login but keeps its place at the head of the queue.
    if (m_action == ACTION_DOWNLOAD)
        cancelCurrent();
    m_loginState = STATE_LOGGING_IN;
    m_action = ACTION_LOGIN;
    m_errorCode = 0;
    // Kept past this request: onLogin() and onLocalLogin() look the user up by the email, and the
    // password is compared offline or stored once the user record is written.
    m_email = email;
    m_password = password;

    AppPref *pref = AppPref::instance();
    VeFormBody body;
    body.add(QStringLiteral("LoginForm[appKey]"), pref->appKey())
        .add(QStringLiteral("LoginForm[appPlatform]"), pref->deviceName())
        .add(QStringLiteral("LoginForm[appVersion]"), pref->appVersion())
        .add(QStringLiteral("LoginForm[email]"), email)
        .add(QStringLiteral("LoginForm[password]"), password)
        .add(QStringLiteral("yt0"), QString());
    if (!checkCode.isEmpty())
        body.add(QStringLiteral("LoginForm[verifycode]"), checkCode);
    if (!m_session->postData(QStringLiteral("sync/login"), body.toByteArray()))
        failRequest(ACTION_LOGIN, -1);
    return true;
}

// Second half of the login, and also the periodic refresh from onTimerOut(). The action passes
// directly from login to user info without setIdle(), so no queued download can slip in between.
void VeSessionController::onLogin()
{
    m_action = ACTION_USER_INFO;
    const QString uid = VeUsers::instance()->idByEmail(m_email);
    // An email not known locally has no user id yet, so its first login sends empty preferences.
    const QByteArray prefs = uid.isEmpty() ? QByteArray() : VeUserPrefs::instance()->dataForSync(uid);
    const QByteArray body = VeFormBody()
                                .add(QStringLiteral("appId"), qint64(AppPref::instance()->clientId()))
                                .add(QStringLiteral("userpref"), prefs)
                                .toByteArray();
    if (!m_session->postData(QStringLiteral("sync/userInfo"), body)) {
        failRequest(ACTION_USER_INFO, -1);
        return;
    }
    // Start of the round trip from which onGetUserInfo() works out the clock offset.
    m_userInfoRequestTime = VeClock::currentSecsSinceEpoch();
}

// Stores the received user record and completes the login. The user id is switched first and put
// back if the record cannot be written, so a failed login leaves the previous user current. The
// clock offset is taken from the reply whether or not the record was stored.
void VeSessionController::onGetUserInfo()
{
    AppPref *pref = AppPref::instance();
    const QByteArray body = m_session->sessionData();
    bool parsed = false;
    const QVariantMap reply = parseObject(body, &parsed);
    bool stored = false;
    int updateResult = 0;
    if (parsed && !reply.isEmpty()) {
        QVariantMap user = reply.value(QStringLiteral("user")).toMap();
        const QString id =
            user.value(QStringLiteral("_id")).toMap().value(QStringLiteral("$id")).toString();
        if (!user.isEmpty() && AppPref::isValidUserId(id)) {
            // The user's own database opens with the switch; the record is
            // written there, and the password kept only once it is.
            const QString previous = pref->userId();
            pref->setUserId(id);
            VeDatabase *db = VeDatabase::instance();
            // When transaction() returns false, this method neither commits nor rolls back.
            const bool own = db->transaction();
            updateResult = VeUsers::instance()->update(user);
            if (updateResult < 0) {
                // Rolled back before the user id is put back, while the database the transaction
                // was opened on is still the current one.
                if (own)
                    db->rollback();
                veGeneralLog(QStringLiteral("update user table failed."));
                pref->setUserId(previous);
            } else if (own && !db->commit()) {
                // A value below -1 selects the message about the database file further down, so a
                // failed commit is reported that way too.
                updateResult = -2;
                veGeneralLog(QStringLiteral("update user table failed."));
                pref->setUserId(previous);
            } else {
                pref->setUserPassword(m_password);
                stored = true;
            }
        }
        const qint64 serverTime = reply.value(QStringLiteral("serverTime")).toLongLong();
        // A missing or non-numeric serverTime reads as 0 and leaves the stored offset alone.
        if (serverTime > 0) {
            const qint64 now = VeClock::currentSecsSinceEpoch();
            // The server's stamp is taken to lie halfway through the round trip. Sent at 1000,
            // received at 1004 with serverTime 1012: 1012 - 1004 + 4 / 2 = 10, the server's lead
            // over the local clock at 1002.
            pref->setTimeDiff(int(serverTime - now + (now - m_userInfoRequestTime) / 2));
        }
    }
    if (stored) {
        // A refresh while already online ends here without a second loginSucceed.
        if (m_loginState != STATE_ONLINE) {
            veGeneralLog(tr("Login Succeed") + QStringLiteral("(") + pref->serverDomain() +
                         QStringLiteral(")"));
            m_loginState = STATE_ONLINE;
            emit loginSucceed();
        }
        return;
    }
    veGeneralLog(tr("Get Invalid User Infomation"));
    // The body holds the user's record: only its size is logged.
    veGeneralLog(QStringLiteral("get usesr info:%1").arg(body.size()));
    m_loginState = STATE_LOGGED_OUT;
    m_errorCode = 9;
    const QString message =
        updateResult < -1
            ? tr("File %1 attributes must be written to the need to access")
                  .arg(VeDatabase::instance()->userDatabaseName(pref->userId()))
            : tr("Get Invalid User Infomation");
    emit loginFailed(message);
}

// Offline login, reached from failRequest() when the login request itself failed. It needs an
// earlier online login on this machine: without a known email or a stored password there is
// nothing to compare, so the network error is reported instead of a wrong password.
void VeSessionController::onLocalLogin()
{
    AppPref *pref = AppPref::instance();
    const QString uid = VeUsers::instance()->idByEmail(m_email);
    if (uid.isEmpty()) {
        m_errorCode = 3;
        emit loginFailed(tr("Network Error"));
        return;
    }
    // Compared before the switch, so a wrong password changes no user.
    const QString stored = pref->userPassword(uid);
    if (stored.isEmpty()) {
        m_errorCode = 3;
        emit loginFailed(tr("Network Error"));
        return;
    }
    if (stored != m_password) {
        m_loginState = STATE_LOGGED_OUT;
        m_errorCode = 10;
        emit loginFailed(tr("Wrong Password"));
        return;
    }
    pref->setUserId(uid);
    // loginSucceed is emitted for online and offline logins alike; receivers tell them apart by
    // loginState(). Unlike STATE_ONLINE, this state lets login() be called again.
    m_loginState = STATE_OFFLINE;
    emit loginSucceed();
}

void VeSessionController::onTimerOut()
{
    // The refresh never interrupts another exchange; if one is running, this turn is skipped.
    if (m_action == ACTION_NONE && m_loginState == STATE_ONLINE && !isVisitorMode())
        onLogin();
}

void VeSessionController::enterVisitorMode()
{
    const QString visitor = AppPref::visitorId();
    AppPref::instance()->setUserId(visitor);
    // The visitor's data is cleared on entry, so nothing carries over from an earlier visit.
    VeDatabase::instance()->clearUserData(visitor);
    m_loginState = STATE_ONLINE;
    emit loginSucceed();
}

// When online, the state changes only with the answer, and logoutSucceed follows even if the
// request fails. In other states no request is sent and no signal emitted. A visitor has no login
// to end.
void VeSessionController::logout()
{
    if (isVisitorMode())
        return;
    if (m_loginState == STATE_ONLINE) {
        cancelCurrent();
        m_action = ACTION_LOGOUT;
        if (!m_session->getData(QStringLiteral("site/logout")))
            failRequest(ACTION_LOGOUT, -1);
        return;
    }
    cancelCurrent();
    m_loginState = STATE_LOGGED_OUT;
    setIdle();
}

// Returns false, without regFailed, when the request could not be sent, so the caller must check
// the result. The one password fills both password fields; comparing it with a retyped one is up
// to the caller.
bool VeSessionController::regUser(const QString &email, const QString &userName,
                                  const QString &password, const QString &checkCode)
{
    cancelCurrent();
    m_action = ACTION_REGISTER;
    AppPref *pref = AppPref::instance();
    const QByteArray body = VeFormBody()
                                .add(QStringLiteral("RegForm[appKey]"), pref->appKey())
                                .add(QStringLiteral("RegForm[appPlatform]"), pref->deviceName())
                                .add(QStringLiteral("RegForm[appVersion]"), pref->appVersion())
                                .add(QStringLiteral("RegForm[email]"), email)
                                .add(QStringLiteral("RegForm[username]"), userName)
                                .add(QStringLiteral("RegForm[password]"), password)
                                .add(QStringLiteral("RegForm[password_confirm]"), password)
                                .add(QStringLiteral("RegForm[verifycode]"), checkCode)
                                .add(QStringLiteral("yt0"), QString())
                                .toByteArray();
    const bool sent = m_session->postData(QStringLiteral("sync/reg"), body);
    if (!sent)
        setIdle();
    return sent;
}

// First of two requests: the reply names the picture's address, and readCheckCodeUrl() then
// fetches it. False means the first request was not sent, and no signal follows; later failures
// come as getCheckCodeFailed.
bool VeSessionController::getCheckCode()
{
    cancelCurrent();
    m_action = ACTION_CHECK_CODE_URL;
    const bool sent = m_session->getData(QStringLiteral("sync/captcha/refresh/1"));
    if (!sent)
        setIdle();
    return sent;
}

// The outcome comes only by signal, and downloadFileFailed may be emitted before this returns if
// the request cannot be sent. Duplicates are not merged: the same address queued twice is fetched
// twice.
bool VeSessionController::downloadFile(const QString &url, const QString &localPath)
{
    m_downloads.append(DownloadFileInfo{url, localPath});
    if (m_action == ACTION_NONE)
        startDownload();
    return true;
}

void VeSessionController::startDownload()
{
    if (m_action != ACTION_NONE)
        return;
    if (m_downloads.isEmpty())
        return;
    // The entry stays at the head until its result is in, so the head is the download being
    // fetched while this action lasts.
    m_action = ACTION_DOWNLOAD;
    if (!m_session->getData(m_downloads.first().url))
        failRequest(ACTION_DOWNLOAD, -1);
}

void VeSessionController::logStatus(const QString &text, int status)
{
    veGeneralLog(QStringLiteral("%1, %2=%3").arg(text, tr("statusCode")).arg(status));
}

void VeSessionController::onGetDataSucceed(int status, VeSession *)
{
    switch (m_action) {
    case ACTION_LOGIN:
        readLoginReply(status);
        break;
    case ACTION_LOGOUT:
        // Any reply counts as logged out; its status and body are not looked at.
        m_loginState = STATE_LOGGED_OUT;
        setIdle();
        emit logoutSucceed();
        break;
    case ACTION_USER_INFO:
        // Idle before the result is handled, so that a receiver of loginSucceed can start an
        // exchange of its own.
        setIdle();
        onGetUserInfo();
        veGeneralLog(tr("Get User Infomation Succeed"));
        break;
    case ACTION_REGISTER:
        readRegReply(status);
        break;
    case ACTION_CHECK_CODE_URL:
        readCheckCodeUrl();
        break;
    case ACTION_CHECK_CODE_PICTURE:
        readCheckCodePicture(status);
        break;
    case ACTION_DOWNLOAD:
        readDownload(status);
        break;
    default:
        qDebug() << "VeSessionController::onGetDataSucceed, error action:" << m_action;
        break;
    }
}

// The reply's "rtv" decides, not the HTTP status, which is only logged. On success the state stays
// STATE_LOGGING_IN until the user record is in. On failure m_errorCode is 2 if a check code is now
// required, else still the 0 set by login().
void VeSessionController::readLoginReply(int status)
{
    m_silentLogin = false;
    bool parsed = false;
    const QVariantMap reply = parseObject(m_session->sessionData(), &parsed);
    if (parsed && reply.value(QStringLiteral("rtv")).toBool()) {
        onLogin();
        return;
    }
    m_loginState = STATE_LOGGED_OUT;
    QString message;
    if (parsed) {
        if (reply.value(QStringLiteral("verifyCodeRequired")).toBool())
            m_errorCode = 2;
        message = joinMessages(reply.value(QStringLiteral("error")).toMap(),
                               QStringLiteral("verifycode"));
    }
    if (message.isEmpty())
        message = tr("Network Error");
    setIdle();
    emit loginFailed(message);
    logStatus(message, status);
}

void VeSessionController::readRegReply(int status)
{
    bool parsed = false;
    const QVariantMap reply = parseObject(m_session->sessionData(), &parsed);
    setIdle();
    if (parsed && reply.value(QStringLiteral("rtv")).toBool()) {
        emit regSucceed();
        veGeneralLog(tr("Regiser Succeed"));
        return;
    }
    QString message;
    if (parsed) {
        m_errorCode = 0;
        const QVariantMap errors = reply.value(QStringLiteral("error")).toMap();
        message = joinMessages(errors, QString());
        static const QList<QPair<QString, int>> codes{{QStringLiteral("username"), 4},
                                                      {QStringLiteral("email"), 5},
                                                      {QStringLiteral("password"), 6},
                                                      {QStringLiteral("verifycode"), 7}};
        // Keys come in ascending order and the first one with a code wins: errors for "username"
        // and "email" give 5, from "email". If no key is in the table the code stays 0, unless
        // there is no message either.
        for (auto it = errors.constBegin(); it != errors.constEnd() && m_errorCode == 0; ++it) {
            for (const auto &code : codes) {
                if (it.key() == code.first)
                    m_errorCode = code.second;
            }
        }
    }
    if (message.isEmpty()) {
        message = tr("Network Error");
        m_errorCode = 8;
    }
    emit regFailed(message);
    logStatus(message, status);
}

// Accepts a path without a host, or an address whose origin equals the sync server's.
bool VeSessionController::isServerOrigin(const QString &url) const
{
    const QUrl target(url);
    // "//host/a.png" is relative to QUrl, as it has no scheme, but names a host of its own, so it
    // goes on to the origin comparison. So does a plain path starting with "http", which is then
    // refused for its empty host.
    if (!url.startsWith(QLatin1String("http")) && target.isRelative() &&
        !url.startsWith(QLatin1String("//")))
        return true;
    const QUrl server(AppPref::instance()->serverDomain());
    return target.isValid() && !target.host().isEmpty() &&
           VeSession::origin(target) == VeSession::origin(server);
}

void VeSessionController::readCheckCodeUrl()
{
    bool parsed = false;
    const QVariantMap reply = parseObject(m_session->sessionData(), &parsed);
    const QString url = reply.value(QStringLiteral("url")).toString();
    // The picture is fetched only from the sync server itself.
    if (parsed && !url.isEmpty() && isServerOrigin(url)) {
        m_action = ACTION_CHECK_CODE_PICTURE;
        if (!m_session->getData(url))
            failRequest(ACTION_CHECK_CODE_PICTURE, -1);
        return;
    }
    setIdle();
    emit getCheckCodeFailed();
}

void VeSessionController::readCheckCodePicture(int status)
{
    setIdle();
    const QByteArray body = m_session->sessionData();
    QFile file(m_checkCodePath);
    // An empty body or a short write counts as failure, so success is announced only after the
    // whole picture was handed to the file, which is closed before receivers open it.
    if (isDataStatus(status) && !body.isEmpty() &&
        file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size()) {
        file.close();
        emit getCheckCodeSucceed();
        return;
    }
    emit getCheckCodeFailed();
}

// Moves the finished download from the session's data file to its place. An empty file counts as
// failure, and a failed entry leaves the queue without another try.
void VeSessionController::readDownload(int status)
{
    if (m_downloads.isEmpty()) {
        setIdle();
        return;
    }
    const DownloadFileInfo info = m_downloads.takeFirst();
    bool written = false;
    const QString data = m_session->dataFileName();
    if (isDataStatus(status) && QFileInfo(data).size() > 0 &&
        QDir().mkpath(QFileInfo(info.localPath).absolutePath())) {
        // Written under a temporary name and renamed into place, so a
        // half-written file never counts as present.
        const QString part = info.localPath + QStringLiteral(".part");
        // QFile::copy does not overwrite, so a leftover from an earlier attempt would make it
        // fail.
        QFile::remove(part);
        if (QFile::copy(data, part)) {
            // QFile::rename does not replace an existing file either; the old copy goes only once
            // the new one is complete.
            QFile::remove(info.localPath);
            written = QFile::rename(part, info.localPath);
        }
        if (!written)
            QFile::remove(part);
    }
    setIdle();
    if (written)
        emit downloadFileSucceed(info.url);
    else
        emit downloadFileFailed(info.url);
}

void VeSessionController::onGetDataFailed(int code, VeSession *)
{
    failRequest(m_action, code);
}

// Common end for requests that could not be sent, with code -1, and for those the session reports
// as failed.
void VeSessionController::failRequest(int action, int code)
{
    switch (action) {
    case ACTION_LOGIN:
        setIdle();
        if (!m_silentLogin)
            logStatus(tr("Login Failed"), code);
        m_silentLogin = false;
        m_loginState = STATE_LOGGED_OUT;
        // A login that cannot reach the server falls back to the stored password, and the result
        // signal comes from there.
        onLocalLogin();
        break;
    case ACTION_LOGOUT:
        setIdle();
        logStatus(tr("Logout Failed"), code);
        m_loginState = STATE_LOGGED_OUT;
        m_errorCode = 3;
        // The user is logged out locally although the server was not told.
        emit logoutSucceed();
        break;
    case ACTION_USER_INFO:
        setIdle();
        logStatus(tr("Get User Infomation Failed"), code);
        m_loginState = STATE_LOGGED_OUT;
        m_errorCode = 3;
        emit loginFailed(tr("Network Error"));
        break;
    case ACTION_REGISTER:
        setIdle();
        emit regFailed(tr("Network Error"));
        break;
    case ACTION_CHECK_CODE_URL:
    case ACTION_CHECK_CODE_PICTURE:
        setIdle();
        emit getCheckCodeFailed();
        break;
    case ACTION_DOWNLOAD:
        setIdle();
        // Taken off the queue before the signal goes out, so a receiver may queue the same address
        // again. setIdle() has scheduled the next entry, so a row of failing downloads drains one
        // per timer event, without recursion.
        if (!m_downloads.isEmpty())
            emit downloadFileFailed(m_downloads.takeFirst().url);
        break;
    default:
        qDebug() << "VeSessionController::onGetDataFailed, error action" << action;
        return;
    }
}

// Without a prompt, or when the user declines, both values are cleared, so nothing typed before
// declining is passed on.
void VeSessionController::onAuthenticationRequired(QString &user, QString &password)
{
    const bool given =
        m_prompt && m_prompt(m_session->authenticationHost(), m_session->authenticationRealm(),
                             user, password);
    if (!given) {
        user.clear();
        password.clear();
    }
}
