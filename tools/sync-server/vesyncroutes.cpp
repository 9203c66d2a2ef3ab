/*
 * Turns a parsed request into a reply: handle tests method and path from top to bottom, calls one
 * route, and answers 404 when nothing matches. The VSID cookie carries two things, the login
 * session and, before login, the check code: captchaRefresh stores a code under the cookie's
 * token, captchaImage draws it, and login or reg uses it up. login then issues a new token, which
 * the user data routes resolve through sessionUser. Accounts, sessions and codes sit in the shared
 * VeSyncState, while books, files and voices come from the edition. ensureAccounts fills in the
 * edition's accounts that the state does not have yet.
 */
#include "vesyncroutes.h"

#include "veclock.h"
#include "vejson.h"
#include "vesyncedition.h"
#include "vesyncmedia.h"
#include "vesyncstate.h"
#include "vesyncuserdata.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <cstring>

namespace {

const char kCookie[] = "VSID";

// A maxAge of 0 makes the browser delete the cookie, which is how logout uses it. HttpOnly keeps
// page scripts from reading the token.
QByteArray cookieHeader(const QString &token, qint64 maxAge)
{
    return QStringLiteral("%1=%2; Path=/; Max-Age=%3; HttpOnly")
        .arg(QLatin1String(kCookie), token)
        .arg(maxAge)
        .toLatin1();
}

QJsonArray parseArray(const QString &text)
{
    return VeJson::parse(text.toUtf8()).array();
}

qint64 number(const QJsonValue &v)
{
    return VeSyncUserData::number(v);
}

// Each member holds a list of messages even when there is one, as in {"password": ["..."]}; reg
// builds the same form by hand, so the two must stay alike.
QJsonObject errorObject(const QString &member, const QString &text)
{
    QJsonObject error;
    error.insert(member, QJsonArray{text});
    return error;
}

// The preferences userInfo accepts from a client; other keys sent are ignored. "ts" has to be
// among them, or the stored time would not move on with the values and an older upload could win
// later.
const QString kPrefKeys[] = {"skin_id",   "review_order",    "review_pattern",
                             "easyread",  "show_new_answer", "def_qtype",
                             "pause_yes", "pause_no",        "ts"};

} // namespace

VeSyncRoutes::VeSyncRoutes(VeSyncState &state, const VeSyncEdition &edition)
    : m_state(state), m_edition(edition), m_userData(state, edition)
{
}

VeSyncReply VeSyncRoutes::json(const QJsonObject &object)
{
    VeSyncReply reply;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// The answer for a request without a valid session. The status stays 200, so a client has to look
// for error -1 in the body.
VeSyncReply VeSyncRoutes::expired()
{
    return json(QJsonObject{{"error", -1}});
}

VeSyncReply VeSyncRoutes::handle(const VeSyncRequest &r)
{
    const QString &p = r.path;
    // Routes that test post let other methods fall through to the 404 at the end, so a GET of
    // sync/login is not found. Logout, the check-code routes and the pages take either.
    const bool post = r.method == "POST";
    if (post && p == QLatin1String("sync/login"))
        return login(r);
    if (p == QLatin1String("site/logout"))
        return logout(r);
    if (post && p == QLatin1String("sync/reg"))
        return reg(r);
    if (p == QLatin1String("sync/captcha/refresh/1"))
        return captchaRefresh(r);
    if (p.startsWith(QLatin1String("sync/captcha/image/")))
        return captchaImage(r);
    if (post && p == QLatin1String("sync/userInfo"))
        return userInfo(r);
    if (post && p == QLatin1String("sync/userExtendInfo"))
        return userExtendInfo(r);
    if (post && p == QLatin1String("sync/dynamicData"))
        return dynamicData(r);
    if (p.startsWith(QLatin1String("sync/baseData/appId/")))
        return baseData(p.mid(int(strlen("sync/baseData/appId/"))));
    if (post && p.startsWith(QLatin1String("sync/krecord_added/appId:")))
        return krecordAdded(r, p.mid(int(strlen("sync/krecord_added/appId:"))));
    if (p == QLatin1String("translate_tts"))
        return speech(r);
    if (p == QLatin1String("site/askForRecoverPassword"))
        return page(QStringLiteral("Recover your password"),
                    QStringLiteral("This test server sends no mail. Ask its operator to reset "
                                   "the account, or sign up again."));
    if (p.startsWith(QLatin1String("site/company/view/"))) {
        const QString which = p.mid(int(strlen("site/company/view/")));
        static const QHash<QString, QPair<QString, QString>> pages = {
            {"about", {"About us", "A stand-in server for trying Velmora out and testing it."}},
            {"help", {"Help center", "Log in with the demo account that `make run` prints."}},
            {"law", {"Law declaration", "Test data only; nothing here is a real service."}},
            {"contact", {"Contact us", "This server runs on your own machine."}},
            {"agreement",
             {"Service terms", "Accounts on this test server are for trying the program out."}},
        };
        if (pages.contains(which))
            return page(pages[which].first, pages[which].second);
        return VeSyncReply::notFound();
    }
    // The 13 here and the 17 below are the lengths of the prefixes and must change with them:
    // "exam/history/b7" leaves the id "b7".
    if (p.startsWith(QLatin1String("exam/history/")))
        return history(r, QStringLiteral("exams"), p.mid(13));
    if (p.startsWith(QLatin1String("estvocab/history/")))
        return history(r, QStringLiteral("estvocabs"), p.mid(17));
    if (!post &&
        (p.startsWith(QLatin1String("download/sync/")) ||
         p.startsWith(QLatin1String("books/krs/")) || p.startsWith(QLatin1String("books/voices/"))))
        return file(r);
    return VeSyncReply::notFound();
}

// Accounts -----------------------------------------------------------------

QJsonObject VeSyncRoutes::newUserRecord(const QString &uid, const QString &email,
                                        const QString &username)
{
    // The defaults carry the edition's creation time as "ts", so preferences a client has stamped
    // at that time or later replace them at its first userInfo call.
    QJsonObject prefs{
        {"skin_id", 0},      {"review_order", 0},    {"review_pattern", 0},
        {"easyread", 19},    {"show_new_answer", 0}, {"def_qtype", 0},
        {"pause_yes", 1000}, {"pause_no", -1},       {"ts", qint64(m_edition.created())}};
    QJsonArray schedules;
    // An edition whose row has no "kbid" gives new users an empty schedule list instead of an
    // entry that points at no book.
    const QJsonObject velmora = m_edition.velmoraRow();
    if (!velmora.value("kbid").toString().isEmpty())
        schedules.append(QJsonObject{{"uid", uid},
                                     {"kbid", velmora.value("kbid")},
                                     {"bkid", velmora.value("bkid")},
                                     {"count", 20},
                                     {"time", 0.5}});
    return QJsonObject{{"_id", QJsonObject{{"$id", uid}}},
                       {"username", username},
                       {"email", email.trimmed()},
                       {"grpid", kUserGroup},
                       {"vip", 0},
                       {"role", QJsonArray{"member"}},
                       {"exts", QJsonObject{{"uid", uid}, {"auto_renew", false}}},
                       {"infos", QJsonObject{{"uid", uid}, {"gender", 0}, {"isintegrity", true}}},
                       {"prefs", prefs},
                       {"schedules", schedules}};
}

QString VeSyncRoutes::addUser(const QString &email, const QString &password,
                              const QString &username, QString *error)
{
    // Time and a random token make the id, so it differs from one sign-up to the next even for the
    // same address. Failure is reported as an empty id, with the reason left in error.
    const QString uid = VeSyncEdition::objectId(quint32(VeClock::currentSecsSinceEpoch()),
                                                VeSyncState::randomToken(8));
    if (!m_state.addUser(uid, email, password, newUserRecord(uid, email, username), error))
        return QString();
    return uid;
}

bool VeSyncRoutes::ensureAccounts(QString *error)
{
    for (const VeSyncAccount &a : m_edition.accounts()) {
        // Skipping known addresses makes this repeatable at every start: a password or progress
        // changed since is kept, and the seeding below runs just once, after the account was
        // added.
        if (m_state.hasEmail(a.email))
            continue;
        // Demo accounts get ids made from the edition, so they stay put across restarts.
        const QString uid =
            VeSyncEdition::objectId(m_edition.created(), QStringLiteral("user:") + a.email);
        if (!m_state.addUser(uid, a.email, a.password, newUserRecord(uid, a.email, a.username),
                             error))
            return false;
        if (a.mems > 0)
            m_userData.seedMems(uid, a.mems);
        if (!a.currentBook.isEmpty())
            m_userData.seedCurrentBook(uid, a.currentBook);
    }
    return true;
}

QString VeSyncRoutes::sessionUser(const VeSyncRequest &r)
{
    return m_state.sessionUser(r.cookie(QLatin1String(kCookie)), VeClock::currentSecsSinceEpoch());
}

QString VeSyncRoutes::checkCodeCookie(const VeSyncRequest &r, VeSyncReply &reply)
{
    QString token = r.cookie(QLatin1String(kCookie));
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{16,64}$"));
    // A well-formed token is kept even if it is a live session, so asking for a check code does
    // not log the user out. Otherwise a new one goes into reply as a Set-Cookie header, and the
    // caller must send that same reply or the code can never be matched.
    if (!form.match(token).hasMatch()) {
        token = VeSyncState::randomToken();
        reply.headers.append({"Set-Cookie", cookieHeader(token, kSessionSeconds)});
    }
    return token;
}

bool VeSyncRoutes::checkCodeMatches(const VeSyncRequest &r, const QString &code)
{
    const QString token = r.cookie(QLatin1String(kCookie));
    const QString expected = m_state.captcha(token);
    // A code is good for one try only.
    m_state.dropCaptcha(token);
    // The test for an empty expected code matters: without it, a client that never asked for a
    // picture would pass by sending no code. Since the code is dropped before the comparison, a
    // wrong guess costs a new picture, and a second call for the same request would fail.
    return !expected.isEmpty() && code.trimmed() == expected;
}

VeSyncReply VeSyncRoutes::login(const VeSyncRequest &r)
{
    const QString email = r.field(QStringLiteral("LoginForm[email]"));
    const QString password = r.field(QStringLiteral("LoginForm[password]"));
    const QString code = r.field(QStringLiteral("LoginForm[verifycode]"));
    m_state.purgeExpired(VeClock::currentSecsSinceEpoch());
    const int failures = m_state.failedLogins(email);
    // Failures are counted per e-mail address, not per browser, so changing cookies does not avoid
    // the check code.
    const bool needCode = m_checkCodeRequired || failures >= kFailuresBeforeCheckCode;
    // A missing or wrong code ends the request before the password is looked at, and does not
    // raise the failure count.
    if (needCode && !checkCodeMatches(r, code)) {
        return json(QJsonObject{
            {"rtv", false},
            {"verifyCodeRequired", true},
            {"error", errorObject("verifycode",
                                  code.isEmpty() ? QStringLiteral("Please enter the check code.")
                                                 : QStringLiteral("The check code is wrong."))}});
    }
    const QString uid = m_state.checkPassword(email, password);
    if (uid.isEmpty()) {
        m_state.setFailedLogins(email, failures + 1);
        // The flag already counts this failure, so the client can show the code field before its
        // next try: with a limit of 3, the third wrong password reports true.
        return json(QJsonObject{
            {"rtv", false},
            {"verifyCodeRequired", m_checkCodeRequired || failures + 1 >= kFailuresBeforeCheckCode},
            {"error", errorObject("password", QStringLiteral("Incorrect e-mail or password."))}});
    }
    m_state.setFailedLogins(email, 0);
    // A fresh token at every login, so a token handed out before it is worth nothing.
    const QString old = r.cookie(QLatin1String(kCookie));
    if (!old.isEmpty())
        m_state.dropSession(old);
    // This logs the user out everywhere else, leaving one session per account. It has to come
    // before createSession, or the new session would be dropped too; the drop above covers a
    // browser that was logged in as somebody else.
    m_state.dropSessionsOf(uid);
    const QString token =
        m_state.createSession(uid, VeClock::currentSecsSinceEpoch() + kSessionSeconds);
    VeSyncReply reply = json(QJsonObject{{"rtv", true}});
    reply.headers.append({"Set-Cookie", cookieHeader(token, kSessionSeconds)});
    return reply;
}

VeSyncReply VeSyncRoutes::logout(const VeSyncRequest &r)
{
    m_state.dropSession(r.cookie(QLatin1String(kCookie)));
    VeSyncReply reply = json(QJsonObject{{"rtv", true}});
    reply.headers.append({"Set-Cookie", cookieHeader(QString(), 0)});
    return reply;
}

VeSyncReply VeSyncRoutes::reg(const VeSyncRequest &r)
{
    const QString email = r.field(QStringLiteral("RegForm[email]")).trimmed();
    const QString username = r.field(QStringLiteral("RegForm[username]")).trimmed();
    const QString password = r.field(QStringLiteral("RegForm[password]"));
    const QString confirm = r.field(QStringLiteral("RegForm[password_confirm]"));
    const QString code = r.field(QStringLiteral("RegForm[verifycode]"));
    // Problems are collected, at most one per field, so that the form can show them together; an
    // empty object at the end means the input passed.
    QJsonObject error;
    static const QRegularExpression emailForm(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!emailForm.match(email).hasMatch())
        error.insert("email", QJsonArray{"The e-mail address is not valid."});
    else if (m_state.hasEmail(email))
        error.insert("email", QJsonArray{"This e-mail address is already registered."});
    if (username.size() < 2 || username.size() > 32)
        error.insert("username", QJsonArray{"The nickname must have 2 to 32 characters."});
    if (password.size() < 6)
        error.insert("password", QJsonArray{"The password must have at least 6 characters."});
    else if (password != confirm)
        error.insert("password", QJsonArray{"The two passwords differ."});
    // Checked even when other fields have failed, which uses the code up; every further try at
    // signing up needs a fresh picture.
    if (!checkCodeMatches(r, code))
        error.insert("verifycode", QJsonArray{"The check code is wrong."});
    if (!error.isEmpty())
        return json(QJsonObject{{"rtv", false}, {"error", error}});
    QString failure;
    if (addUser(email, password, username, &failure).isEmpty())
        return json(QJsonObject{
            {"rtv", false}, {"error", errorObject("email", QStringLiteral("Sign-up failed."))}});
    // Signing up does not log in: no session is created and no cookie is set, so the client goes
    // on to sync/login.
    return json(QJsonObject{{"rtv", true}});
}

VeSyncReply VeSyncRoutes::captchaRefresh(const VeSyncRequest &r)
{
    VeSyncReply reply;
    const QString token = checkCodeCookie(r, reply);
    // Kept as text because leading zeros count: "0042" must be typed in full.
    QString code;
    for (int i = 0; i < 4; ++i)
        code += QChar(QLatin1Char('0' + char(QRandomGenerator::system()->bounded(10))));
    const qint64 now = VeClock::currentSecsSinceEpoch();
    m_state.setCaptcha(token, code, now);
    m_state.purgeExpired(now);
    m_lastCheckCode = code;
    // The random name is not looked up by captchaImage, which goes by the cookie. It makes each
    // address new, so a browser does not show an earlier picture from its cache.
    const VeSyncReply body = json(QJsonObject{
        {"url", QStringLiteral("sync/captcha/image/%1.png").arg(VeSyncState::randomToken(6))}});
    // Just the body is taken over, because reply may already hold the Set-Cookie header from
    // checkCodeCookie; returning body itself would lose it.
    reply.body = body.body;
    return reply;
}

VeSyncReply VeSyncRoutes::captchaImage(const VeSyncRequest &r)
{
    // Reading the code does not use it up, so the picture can be loaded again until a login or
    // sign-up attempt. Without a stored code the answer is 404.
    const QString code = m_state.captcha(r.cookie(QLatin1String(kCookie)));
    if (code.isEmpty())
        return VeSyncReply::notFound();
    VeSyncReply reply;
    reply.body = VeSyncMedia::captchaPicture(code);
    reply.contentType = "image/png";
    return reply;
}

QJsonObject VeSyncRoutes::publicUserRecord(const QString &uid)
{
    QJsonObject record = m_state.userRecord(uid);
    record.insert("_id", QJsonObject{{"$id", uid}});
    return record;
}

VeSyncReply VeSyncRoutes::userInfo(const VeSyncRequest &r)
{
    const QString uid = sessionUser(r);
    if (uid.isEmpty())
        return expired();
    // Preferences sent up win when they are at least as new as the stored ones.
    const QJsonObject sent = parseArray(r.field(QStringLiteral("userpref"))).at(0).toObject();
    // A missing field or an empty list ends up as an empty object here, and the stored preferences
    // stay as they are.
    if (!sent.isEmpty()) {
        QJsonObject record = m_state.userRecord(uid);
        QJsonObject prefs = record.value("prefs").toObject();
        if (number(sent.value("ts")) >= number(prefs.value("ts"))) {
            // Merges key by key: with both times at 100 and just "easyread" and "ts" sent,
            // "easyread" changes and the other stored values remain.
            for (const QString &key : kPrefKeys) {
                if (sent.contains(key))
                    prefs.insert(key, qint64(number(sent.value(key))));
            }
            record.insert("prefs", prefs);
            m_state.setUserRecord(uid, record);
        }
    }
    // The record is read again after the update, so the reply shows the merged preferences and the
    // client can adopt them when its own were older.
    return json(QJsonObject{{"user", publicUserRecord(uid)},
                            {"serverTime", VeClock::currentSecsSinceEpoch()}});
}

// Synced user data ---------------------------------------------------------------

VeSyncReply VeSyncRoutes::dynamicData(const VeSyncRequest &r)
{
    const QString uid = sessionUser(r);
    if (uid.isEmpty())
        return expired();
    VeSyncReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = m_userData.dynamicData(uid, r);
    return reply;
}

VeSyncReply VeSyncRoutes::userExtendInfo(const VeSyncRequest &r)
{
    const QString uid = sessionUser(r);
    if (uid.isEmpty())
        return expired();
    return json(m_userData.extendInfo(uid, r));
}

// Edition data ------------------------------------------------------------------

VeSyncReply VeSyncRoutes::baseData(const QString &clientId)
{
    // The id is compared as text, so "07" does not match 7. Neither this route nor krecordAdded
    // asks for a session.
    if (clientId != QString::number(m_edition.clientId()))
        return VeSyncReply::notFound();
    return json(m_edition.baseData());
}

VeSyncReply VeSyncRoutes::krecordAdded(const VeSyncRequest &r, const QString &clientId)
{
    if (clientId != QString::number(m_edition.clientId()))
        return VeSyncReply::notFound();
    const QJsonArray all = m_edition.krecordsOfBook(r.field(QStringLiteral("data[BookId]")));
    // A missing, unreadable or negative start becomes 0, and a limit of 0 or less means no limit.
    // Start 20 with limit 10 gives entries 20 to 29; a start past the end gives an empty array.
    const int begin = qMax(0, r.field(QStringLiteral("data[begIndex]")).toInt());
    const int limit = r.field(QStringLiteral("data[limit]")).toInt();
    QJsonArray slice;
    for (int i = begin; i < all.size() && (limit <= 0 || i < begin + limit); ++i)
        slice.append(all[i]);
    VeSyncReply reply;
    // Written out here because json() takes an object and this reply is a bare array.
    reply.body = QJsonDocument(slice).toJson(QJsonDocument::Compact);
    return reply;
}

VeSyncReply VeSyncRoutes::speech(const VeSyncRequest &r)
{
    const QString text = r.field(QStringLiteral("q")).left(500);
    const QString language = r.field(QStringLiteral("tl"));
    if (text.trimmed().isEmpty())
        return VeSyncReply::notFound();
    // The text was cut to 500 characters first, so longer texts that begin alike share one entry.
    // The language is part of the key because it changes the voice.
    const QString key = language + QLatin1Char('\n') + text;
    if (!m_speechCache.contains(key)) {
        QByteArray type;
        const QByteArray audio = VeSyncMedia::speech(text, language, &type);
        // Empties the whole cache instead of tracking age, which bounds it at 501 sounds. The
        // fallback tone is cached like real speech, so such a text keeps the tone until then.
        if (m_speechCache.size() > 500)
            m_speechCache.clear();
        m_speechCache.insert(key, {audio, type});
    }
    VeSyncReply reply;
    reply.body = m_speechCache.value(key).first;
    reply.contentType = m_speechCache.value(key).second;
    return reply;
}

VeSyncReply VeSyncRoutes::page(const QString &title, const QString &text)
{
    VeSyncReply reply;
    reply.contentType = "text/html; charset=utf-8";
    // Title and text are escaped here, so callers pass plain text. Filling the three places in one
    // arg call keeps a "%2" inside the title from being replaced in turn.
    reply.body =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1 - "
                       "%3</title></head><body><h1>%1</h1><p>%2</p></body></html>")
            .arg(title.toHtmlEscaped(), text.toHtmlEscaped(), m_edition.name().toHtmlEscaped())
            .toUtf8();
    return reply;
}

VeSyncReply VeSyncRoutes::history(const VeSyncRequest &r, const QString &kind, const QString &id)
{
    const QString uid = sessionUser(r);
    // Exams are matched by book and vocabulary estimates by "kbid", so the id in the path means
    // something different for each kind.
    const QString column = kind == QLatin1String("exams") ? "bkid" : "kbid";
    QStringList lines;
    for (const QJsonObject &row : m_state.rows(kind, uid)) {
        if (row.value(column).toString() != id)
            continue;
        lines << (kind == QLatin1String("exams") ? QStringLiteral("%1 questions, score %2, %3 s")
                                                       .arg(number(row.value("count")))
                                                       .arg(number(row.value("score")))
                                                       .arg(number(row.value("elapsed")))
                                                 : QStringLiteral("%1 right, about %2 words, %3 s")
                                                       .arg(number(row.value("finish")))
                                                       .arg(number(row.value("quantity")))
                                                       .arg(number(row.value("elapsed"))));
    }
    const QString title = kind == QLatin1String("exams") ? QStringLiteral("Exam history")
                                                         : QStringLiteral("Vocabulary estimates");
    // Tested after the rows were gathered, as the title is needed either way; without a user the
    // lines are dropped and the login hint is shown.
    if (uid.isEmpty())
        return page(title,
                    QStringLiteral("Log in to this server in the browser to see your history."));
    return page(title, lines.isEmpty() ? QStringLiteral("No results yet.") : lines.join("; "));
}

VeSyncReply VeSyncRoutes::file(const VeSyncRequest &r)
{
    VeSyncReply reply;
    QString text, language;
    if (const VeSyncFile *f = m_edition.file(r.path)) {
        reply.body = f->data;
        reply.contentType = f->contentType;
    } else if (m_edition.voice(r.path, &text, &language)) {
        // A made-up request with the two fields speech reads, so that voices in books share its
        // cache and its length limit with translate_tts.
        VeSyncRequest tts;
        tts.fields = {{"tl", language}, {"q", text}};
        // Spoken on demand: the type is that of the sound actually made, whatever
        // the file's name says.
        reply = speech(tts);
    } else {
        return VeSyncReply::notFound();
    }
    // Resumed downloads ask for the rest of a file: every such request is
    // answered with the part that exists (206, the end clamped to the last
    // byte) or refused (416), never with a cut body labelled whole.
    const QByteArray range = r.header("Range").trimmed();
    if (range.startsWith("bytes=")) {
        // Takes a single range. A list such as "bytes=0-1,5-6" does not match and is refused
        // below, while a unit other than bytes skips this block and gets the whole file.
        static const QRegularExpression form(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(range));
        const qint64 size = reply.body.size();
        qint64 from = 0, to = size - 1;
        bool ok = false;
        // For 1000 bytes, "bytes=900-" and "bytes=900-5000" both give 900 to 999, whereas
        // "bytes=1000-" and "bytes=5-2" are refused. An empty file has no valid start, so it is
        // refused as well.
        if (m.hasMatch() && !m.captured(1).isEmpty()) {
            bool endOk = true;
            from = m.captured(1).toLongLong(&ok);
            if (!m.captured(2).isEmpty())
                to = m.captured(2).toLongLong(&endOk);
            // An end past the file (or too long to read) means its last byte.
            if (!endOk || to > size - 1)
                to = size - 1;
            ok = ok && from < size && to >= from;
        } else if (m.hasMatch() && !m.captured(2).isEmpty()) {
            // The last N bytes.
            qint64 n = m.captured(2).toLongLong(&ok);
            // A count too large for qint64 asks for more than there is, so it means the whole
            // file.
            if (!ok)
                n = size;
            // "bytes=-200" of 1000 bytes starts at 800 and "bytes=-5000" at 0; "bytes=-0" names no
            // byte and is refused.
            ok = size > 0 && n > 0;
            from = qMax<qint64>(0, size - n);
        }
        if (!ok) {
            VeSyncReply refused;
            refused.status = 416;
            refused.contentType = "text/plain";
            // The total size after the star lets a client see that it already has the whole file
            // or must start again.
            refused.headers.append(
                {"Content-Range", QByteArray("bytes */") + QByteArray::number(size)});
            return refused;
        }
        reply.status = 206;
        reply.headers.append({"Content-Range", QByteArray("bytes ") + QByteArray::number(from) +
                                                   '-' + QByteArray::number(to) + '/' +
                                                   QByteArray::number(size)});
        // Both ends are inclusive, hence the + 1: 900 to 999 is 100 bytes. The header above uses
        // size as taken before this cut, so it still gives the full length.
        reply.body = reply.body.mid(int(from), int(to - from + 1));
    }
    return reply;
}
