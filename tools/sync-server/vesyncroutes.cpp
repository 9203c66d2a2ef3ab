#include "vesyncroutes.h"

#include "veclock.h"
#include "vesyncedition.h"
#include "vesyncmedia.h"
#include "vesyncstate.h"
#include "vesynctext.h"

#include <QJsonArray>

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <cstring>

namespace {

const char kCookie[] = "VSID";

QByteArray cookieHeader(const QString &token, qint64 maxAge)
{
    return QStringLiteral("%1=%2; Path=/; Max-Age=%3; HttpOnly")
        .arg(QLatin1String(kCookie), token)
        .arg(maxAge)
        .toLatin1();
}

QJsonArray parseArray(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QJsonObject errorObject(const QString &member, const QString &text)
{
    QJsonObject error;
    error.insert(member, QJsonArray{text});
    return error;
}

const QStringList &memFields()
{
    static const QStringList f{"_id", "ts",   "uid",   "krid",  "kbid",  "level", "krid0",
                               "df",  "memo", "krid1", "krid2", "krid3", "nrt"};
    return f;
}

const QStringList &statCounters()
{
    static const QStringList f{"time", "score", "new", "rvw", "fin"};
    return f;
}

QStringList statFields(bool perKbase, int period)
{
    QStringList f{"_id", "uid", "ts0"};
    f << statCounters();
    for (const QString &c : statCounters())
        f << QStringLiteral("offset_") + c;
    if (perKbase)
        f << "kbid";
    if (period == 0)
        f << "ts";
    return f;
}

qint64 number(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().toLongLong();
    return qint64(v.toDouble());
}

const QString kPrefKeys[] = {"skin_id",   "review_order",    "review_pattern",
                             "easyread",  "show_new_answer", "def_qtype",
                             "pause_yes", "pause_no",        "ts"};

} // namespace

VeSyncRoutes::VeSyncRoutes(VeSyncState &state, const VeSyncEdition &edition)
    : m_state(state), m_edition(edition)
{
}

VeSyncReply VeSyncRoutes::json(const QJsonObject &object)
{
    VeSyncReply reply;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

VeSyncReply VeSyncRoutes::expired()
{
    return json(QJsonObject{{"error", -1}});
}

VeSyncReply VeSyncRoutes::handle(const VeSyncRequest &r)
{
    const QString &p = r.path;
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
    QJsonObject prefs{
        {"skin_id", 0},      {"review_order", 0},    {"review_pattern", 0},
        {"easyread", 19},    {"show_new_answer", 0}, {"def_qtype", 0},
        {"pause_yes", 1000}, {"pause_no", -1},       {"ts", qint64(m_edition.created())}};
    QJsonArray schedules;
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
                       {"grpid", 4},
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
    const QString uid = VeSyncEdition::objectId(quint32(VeClock::currentSecsSinceEpoch()),
                                                VeSyncState::randomToken(8));
    if (!m_state.addUser(uid, email, password, newUserRecord(uid, email, username), error))
        return QString();
    return uid;
}

bool VeSyncRoutes::ensureAccounts(QString *error)
{
    for (const VeSyncAccount &a : m_edition.accounts()) {
        if (m_state.hasEmail(a.email))
            continue;
        // Demo accounts get ids made from the edition, so they stay put across restarts.
        const QString uid =
            VeSyncEdition::objectId(m_edition.created(), QStringLiteral("user:") + a.email);
        if (!m_state.addUser(uid, a.email, a.password, newUserRecord(uid, a.email, a.username),
                             error))
            return false;
        if (a.mems > 0)
            seedMems(uid, a.mems);
    }
    return true;
}

// Memory rows and all-time statistics for a generated account, spread over the
// levels so that every rank has members.
void VeSyncRoutes::seedMems(const QString &uid, int count)
{
    const quint32 created = m_edition.created();
    const quint32 revision = m_state.nextRevision();
    QHash<QString, QJsonObject> perKbase;
    QJsonObject total{{"uid", uid}, {"ts0", qint64(created)}, {"ts", qint64(created)}};
    int made = 0;
    m_state.begin();
    for (const QString &bookId : m_edition.bookIds()) {
        for (const QJsonValue &v : m_edition.krecordsOfBook(bookId)) {
            if (made >= count)
                break;
            const QJsonObject k = v.toObject();
            const QString krid = k.value("ref_id").toString();
            if (!m_state.row("mem", uid, krid).isEmpty())
                continue;
            const int level = 1 + made % 15;
            const QString kbid = k.value("kbid").toString();
            m_state.putRow(
                "mem", uid, krid,
                QJsonObject{{"_id", VeSyncEdition::objectId(created, "mem:" + uid + krid)},
                            {"ts", qint64(created) + made},
                            {"uid", uid},
                            {"krid", krid},
                            {"kbid", kbid},
                            {"level", level},
                            {"krid0", k.value("_id")},
                            {"df", made % 4},
                            {"memo", ""},
                            {"krid1", k.value("_id")},
                            {"krid2", ""},
                            {"krid3", ""},
                            {"nrt", qint64(created) + 3600 * (1 + made % 72)}},
                revision);
            QJsonObject &s = perKbase[kbid];
            for (QJsonObject *o : {&s, &total}) {
                o->insert("time", number(o->value("time")) + 20);
                o->insert("new", number(o->value("new")) + 1);
                o->insert("score", number(o->value("score")) + 30);
            }
            ++made;
        }
    }
    auto store = [&](const QString &kind, const QString &key, QJsonObject row) {
        row.insert("_id", VeSyncEdition::objectId(created, kind + uid + key));
        row.insert("uid", uid);
        row.insert("ts0", qint64(created));
        row.insert("ts", qint64(created));
        for (const QString &c : statCounters()) {
            row.insert(c, number(row.value(c)));
            row.insert(QStringLiteral("offset_") + c, 0);
        }
        m_state.putRow(kind, uid, key, row, revision);
    };
    if (made > 0)
        store("ms0", QString(), total);
    for (auto it = perKbase.begin(); it != perKbase.end(); ++it) {
        QJsonObject row = it.value();
        row.insert("kbid", it.key());
        store("kms0", it.key(), row);
    }
    m_state.commit();
}

QString VeSyncRoutes::sessionUser(const VeSyncRequest &r)
{
    return m_state.sessionUser(r.cookie(QLatin1String(kCookie)), VeClock::currentSecsSinceEpoch());
}

QString VeSyncRoutes::checkCodeCookie(const VeSyncRequest &r, VeSyncReply &reply)
{
    QString token = r.cookie(QLatin1String(kCookie));
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{16,64}$"));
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
    return !expected.isEmpty() && code.trimmed() == expected;
}

VeSyncReply VeSyncRoutes::login(const VeSyncRequest &r)
{
    const QString email = r.field(QStringLiteral("LoginForm[email]"));
    const QString password = r.field(QStringLiteral("LoginForm[password]"));
    const QString code = r.field(QStringLiteral("LoginForm[verifycode]"));
    const int failures = m_state.failedLogins(email);
    const bool needCode = m_checkCodeRequired || failures >= kFailuresBeforeCheckCode;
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
    if (!checkCodeMatches(r, code))
        error.insert("verifycode", QJsonArray{"The check code is wrong."});
    if (!error.isEmpty())
        return json(QJsonObject{{"rtv", false}, {"error", error}});
    QString failure;
    if (addUser(email, password, username, &failure).isEmpty())
        return json(QJsonObject{
            {"rtv", false}, {"error", errorObject("email", QStringLiteral("Sign-up failed."))}});
    return json(QJsonObject{{"rtv", true}});
}

VeSyncReply VeSyncRoutes::captchaRefresh(const VeSyncRequest &r)
{
    VeSyncReply reply;
    const QString token = checkCodeCookie(r, reply);
    QString code;
    for (int i = 0; i < 4; ++i)
        code += QChar(QLatin1Char('0' + char(QRandomGenerator::system()->bounded(10))));
    m_state.setCaptcha(token, code);
    m_lastCheckCode = code;
    const VeSyncReply body = json(QJsonObject{
        {"url", QStringLiteral("sync/captcha/image/%1.png").arg(VeSyncState::randomToken(6))}});
    reply.body = body.body;
    return reply;
}

VeSyncReply VeSyncRoutes::captchaImage(const VeSyncRequest &r)
{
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
    if (!sent.isEmpty()) {
        QJsonObject record = m_state.userRecord(uid);
        QJsonObject prefs = record.value("prefs").toObject();
        if (number(sent.value("ts")) >= number(prefs.value("ts"))) {
            for (const QString &key : kPrefKeys) {
                if (sent.contains(key))
                    prefs.insert(key, qint64(number(sent.value(key))));
            }
            record.insert("prefs", prefs);
            m_state.setUserRecord(uid, record);
        }
    }
    return json(QJsonObject{{"user", publicUserRecord(uid)},
                            {"serverTime", VeClock::currentSecsSinceEpoch()}});
}

// Memory records and statistics ---------------------------------------------
//
// The merge rule: an uploaded memory row replaces the stored one of the same
// krid unless the stored one was learnt later (its ts is newer). An uploaded
// statistics row adds its offsets (the increments the client made since the
// last confirmation) to the stored totals; a row the server has not seen yet is
// taken with its totals. Every row that was uploaded gets a new revision, so the
// reply carries it back confirmed even when the stored copy won.

void VeSyncRoutes::mergeMems(const QString &uid, const QByteArray &jsonText, quint32 revision)
{
    for (const QJsonValue &v : QJsonDocument::fromJson(jsonText).array()) {
        QJsonObject row = v.toObject();
        const QString krid = row.value("krid").toString();
        if (krid.isEmpty())
            continue;
        row.remove("id");
        row.remove("sync");
        row.insert("uid", uid);
        const QJsonObject stored = m_state.row("mem", uid, krid);
        if (!stored.isEmpty() && number(stored.value("ts")) > number(row.value("ts"))) {
            m_state.putRow("mem", uid, krid, stored, revision);
            continue;
        }
        if (!stored.value("_id").toString().isEmpty())
            row.insert("_id", stored.value("_id"));
        else if (row.value("_id").toString().isEmpty())
            row.insert("_id", VeSyncEdition::objectId(revision, uid + krid));
        m_state.putRow("mem", uid, krid, row, revision);
    }
}

void VeSyncRoutes::mergeStats(const QString &uid, const QString &kind, bool perKbase, int period,
                              const QByteArray &jsonText, quint32 revision)
{
    for (const QJsonValue &v : QJsonDocument::fromJson(jsonText).array()) {
        const QJsonObject sent = v.toObject();
        const QString kbid = perKbase ? sent.value("kbid").toString() : QString();
        if (perKbase && kbid.isEmpty())
            continue;
        // All-time rows are one per user (and kbase); the others one per period start.
        const QString key =
            period == 0 ? kbid
                        : kbid + QLatin1Char('/') + QString::number(number(sent.value("ts0")));
        QJsonObject row = m_state.row(kind, uid, key);
        if (row.isEmpty()) {
            row.insert("_id", sent.value("_id").toString());
            row.insert("ts0", number(sent.value("ts0")));
            for (const QString &c : statCounters())
                row.insert(c, number(sent.value(c)));
        } else {
            for (const QString &c : statCounters())
                row.insert(c, number(row.value(c)) +
                                  number(sent.value(QStringLiteral("offset_") + c)));
        }
        row.insert("uid", uid);
        if (perKbase)
            row.insert("kbid", kbid);
        if (period == 0)
            row.insert("ts", qMax(number(row.value("ts")), number(sent.value("ts"))));
        for (const QString &c : statCounters())
            row.insert(QStringLiteral("offset_") + c, 0);
        m_state.putRow(kind, uid, key, row, revision);
    }
}

VeSyncReply VeSyncRoutes::dynamicData(const VeSyncRequest &r)
{
    const QString uid = sessionUser(r);
    if (uid.isEmpty())
        return expired();
    const quint32 since = quint32(r.field(QStringLiteral("last_sync_time")).toULongLong());
    // A client that has never synced reads the first-sync form, with escaped memos.
    const bool firstSync = since == 0;
    m_state.begin();
    const quint32 revision = m_state.nextRevision();
    mergeMems(uid, r.field(QStringLiteral("mems")).toUtf8(), revision);
    for (int p = 0; p <= 4; ++p) {
        mergeStats(uid, QStringLiteral("ms%1").arg(p), false, p,
                   r.field(QStringLiteral("memstats[%1]").arg(p)).toUtf8(), revision);
        mergeStats(uid, QStringLiteral("kms%1").arg(p), true, p,
                   r.field(QStringLiteral("kbasememstats[%1]").arg(p)).toUtf8(), revision);
    }
    m_state.commit();

    QStringList names{QStringLiteral("mem")};
    QStringList records{
        VeSyncText::section(memFields(), m_state.rowsSince("mem", uid, since), firstSync)};
    for (int perKbase = 0; perKbase < 2; ++perKbase) {
        for (int p = 0; p <= 4; ++p) {
            const QString kind = QStringLiteral("%1%2").arg(perKbase ? "kms" : "ms").arg(p);
            names << kind;
            records << VeSyncText::section(statFields(perKbase, p),
                                           m_state.rowsSince(kind, uid, since), false);
        }
    }
    names << QStringLiteral("sync_ts");
    records << QString::number(revision);
    VeSyncReply reply;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = VeSyncText::join(names, records).toUtf8();
    return reply;
}

// Extended user data ----------------------------------------------------------

VeSyncReply VeSyncRoutes::userExtendInfo(const VeSyncRequest &r)
{
    const QString uid = sessionUser(r);
    if (uid.isEmpty())
        return expired();
    m_state.begin();
    const quint32 revision = m_state.nextRevision();
    auto rowsOf = [&r](const char *field) {
        return parseArray(r.field(QString::fromLatin1(field)));
    };
    auto clean = [&uid](QJsonObject row) {
        row.remove("id");
        row.remove("sync");
        row.insert("uid", uid);
        return row;
    };
    // Favourites: a row sent with sync 2 was removed on the client.
    for (const QJsonValue &v : rowsOf("favbooks")) {
        const QJsonObject row = v.toObject();
        const QString bkid = row.value("bkid").toString();
        if (bkid.isEmpty())
            continue;
        if (number(row.value("sync")) == 2)
            m_state.deleteRow("favbooks", uid, bkid);
        else
            m_state.putRow("favbooks", uid, bkid, clean(row), revision);
    }
    for (const QJsonValue &v : rowsOf("usedbooks")) {
        const QJsonObject row = v.toObject();
        const QString bkid = row.value("bkid").toString();
        const QJsonObject stored = m_state.row("usedbooks", uid, bkid);
        if (!bkid.isEmpty() && number(row.value("ts")) >= number(stored.value("ts")))
            m_state.putRow("usedbooks", uid, bkid, clean(row), revision);
    }
    for (const char *kind : {"exams", "estvocabs"}) {
        for (const QJsonValue &v : rowsOf(kind)) {
            QJsonObject row = clean(v.toObject());
            QString key = row.value("_id").toString();
            if (key.isEmpty())
                key = VeSyncState::randomToken(12);
            m_state.putRow(QString::fromLatin1(kind), uid, key, row, revision);
        }
    }
    const QJsonObject current = rowsOf("currentbook").at(0).toObject();
    if (!current.value("bkid").toString().isEmpty())
        m_state.putRow("currentbook", uid, current.value("veid").toString(), clean(current),
                       revision);
    m_state.commit();

    QJsonObject reply;
    auto list = [](const QList<QJsonObject> &rows) {
        QJsonArray a;
        for (const QJsonObject &o : rows)
            a.append(o);
        return a;
    };
    // The lists are sent whole: the client writes them over its own rows.
    reply.insert("favbooks", list(m_state.rows("favbooks", uid)));
    reply.insert("usedbooks", list(m_state.rows("usedbooks", uid)));
    const QString veid = m_edition.velmoraRow().value("_id").toString();
    const QJsonObject currentBook = m_state.row("currentbook", uid, veid);
    if (!currentBook.isEmpty())
        reply.insert("currentBook", currentBook);
    auto newer = [](const QJsonArray &rows, quint32 ts) {
        QJsonArray a;
        for (const QJsonValue &v : rows) {
            if (quint32(number(v.toObject().value("ts"))) > ts)
                a.append(v);
        }
        return a;
    };
    const struct
    {
        const char *name;
        QJsonArray rows;
    } tables[] = {{"kbases", m_edition.kbases()},
                  {"hardranks", m_edition.hardranks()},
                  {"estvocabbooks", m_edition.estvocabbooks()}};
    for (const auto &t : tables) {
        const QJsonArray changed = newer(
            t.rows,
            quint32(r.field(QStringLiteral("%1[ts]").arg(QLatin1String(t.name))).toULongLong()));
        if (!changed.isEmpty())
            reply.insert(QLatin1String(t.name), changed);
    }
    reply.insert("sync_ts", qint64(revision));
    return json(reply);
}

// Edition data ------------------------------------------------------------------

VeSyncReply VeSyncRoutes::baseData(const QString &clientId)
{
    if (clientId != QString::number(m_edition.clientId()))
        return VeSyncReply::notFound();
    return json(m_edition.baseData());
}

VeSyncReply VeSyncRoutes::krecordAdded(const VeSyncRequest &r, const QString &clientId)
{
    if (clientId != QString::number(m_edition.clientId()))
        return VeSyncReply::notFound();
    const QJsonArray all = m_edition.krecordsOfBook(r.field(QStringLiteral("data[BookId]")));
    const int begin = qMax(0, r.field(QStringLiteral("data[begIndex]")).toInt());
    const int limit = r.field(QStringLiteral("data[limit]")).toInt();
    QJsonArray slice;
    for (int i = begin; i < all.size() && (limit <= 0 || i < begin + limit); ++i)
        slice.append(all[i]);
    VeSyncReply reply;
    reply.body = QJsonDocument(slice).toJson(QJsonDocument::Compact);
    return reply;
}

VeSyncReply VeSyncRoutes::speech(const VeSyncRequest &r)
{
    const QString text = r.field(QStringLiteral("q")).left(500);
    const QString language = r.field(QStringLiteral("tl"));
    if (text.trimmed().isEmpty())
        return VeSyncReply::notFound();
    const QString key = language + QLatin1Char('\n') + text;
    if (!m_speechCache.contains(key)) {
        QByteArray type;
        const QByteArray audio = VeSyncMedia::speech(text, language, &type);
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
        VeSyncRequest tts;
        tts.fields = {{"tl", language}, {"q", text}};
        reply = speech(tts);
        reply.contentType = "audio/mpeg";
    } else {
        return VeSyncReply::notFound();
    }
    // Resumed downloads ask for the rest of a file.
    const QByteArray range = r.header("Range").trimmed();
    static const QRegularExpression form(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(range));
    if (m.hasMatch()) {
        const qint64 size = reply.body.size();
        const qint64 from = m.captured(1).toLongLong();
        const qint64 to = m.captured(2).isEmpty() ? size - 1 : m.captured(2).toLongLong();
        if (from >= size || to < from) {
            VeSyncReply refused;
            refused.status = 416;
            refused.contentType = "text/plain";
            refused.headers.append(
                {"Content-Range", QByteArray("bytes */") + QByteArray::number(size)});
            return refused;
        }
        // The HTTP layer cuts the body to the requested range and writes
        // Content-Range itself; the route only says that the range is served.
        reply.status = 206;
    }
    return reply;
}
