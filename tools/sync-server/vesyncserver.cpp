/*
 * Runs the HTTP side of the server and lets tests bend its replies. A GET or POST that was read
 * whole goes to Private::serve(), which builds a VeSyncRequest, looks up the faults for its path,
 * asks the routes for a reply unless a fault has answered already, logs the request and then fills
 * in the HTTP response. Three mutexes split the shared data: one for the state and routes, one for
 * the log, one for the faults; they are taken one after another and not nested. start() has to
 * load the edition and open the state before the routes exist, and stop() ends the listener before
 * it closes the state.
 */
#include "vesyncserver.h"

#include "vehttplistener.h"

#include "veclock.h"
#include "vehttpserver.h"
#include "vesyncedition.h"
#include "vesyncroutes.h"
#include "vesyncstate.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Faults set for one path. The defaults mean "no fault", and faultFor() relies on them to tell
// which settings a path really has.
struct Fault
{
    int status = 0;
    bool drop = false;
    // Body bytes sent before the stall. 0 is a real setting, a stall before the first byte, so -1
    // stands for no stall.
    int stallAfter = -1;
    QString redirect;
    QString user;
    QString password;
    bool wrongMd5 = false;
    // A flag of its own, since an override may have an empty type or body and so can't be told
    // from its values.
    bool override = false;
    int overrideStatus = 0;
    QByteArray overrideType;
    QByteArray overrideBody;
};

// Splits a query or form body into decoded pairs, keeping their order and duplicates. A name
// without '=' gets an empty value, and only the first '=' separates, so "k=a=b" gives k and "a=b".
QList<QPair<QString, QString>> parseForm(const QByteArray &text)
{
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs become spaces before percent decoding, so that an encoded plus survives:
        // "x%2By+z" turns into "x%2By z" and then "x+y z". In the other order both would end as
        // spaces.
        key.replace('+', ' ');
        value.replace('+', ' ');
        fields.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
    }
    return fields;
}

} // namespace

// What the server holds behind its header. HTTP handlers and the test's own thread both reach into
// it, so each group of members is used under the mutex declared with it.
struct VeSyncServer::Private
{
    Options options;
    VeSyncEdition edition;
    VeSyncState state;
    // Keeps references to the state and the edition, so it is declared after them and destroyed
    // before them. Null until start() has got as far as creating it.
    std::unique_ptr<VeSyncRoutes> routes;
    VeHttpListener listener;

    mutable std::mutex stateMutex; // one request at a time touches the state
    // Guards the log, keepBodies and writes to the log file.
    mutable std::mutex logMutex;
    QList<VeSyncRequest> log;
    bool keepBodies = true;
    QFile logFile;

    mutable std::mutex faultMutex;
    QHash<QString, Fault> faults;
    // Used with faultMutex. Stalled replies wait on it until their stall is released, the server
    // stops or the client goes away.
    std::condition_variable stallWake;
    std::atomic<bool> stopping{false};
    // Raised to let go of the replies now held. A reply remembers the value it started with and
    // waits only while that value stands, so a later stall is not released by an earlier call.
    quint64 stallGeneration = 0;

    // Merges the faults of the empty path with those of this path and returns a copy, so serve()
    // can go on without the lock. A path's own setting replaces the general one or adds to it, but
    // can't switch it off: with status 503 for every path and a drop on "sync/login", that path
    // gets both.
    Fault faultFor(const QString &path) const
    {
        std::lock_guard<std::mutex> lock(faultMutex);
        Fault f = faults.value(QString());
        if (faults.contains(path)) {
            const Fault &p = faults[path];
            if (p.status)
                f.status = p.status;
            f.drop |= p.drop;
            if (p.stallAfter >= 0)
                f.stallAfter = p.stallAfter;
            if (!p.redirect.isEmpty())
                f.redirect = p.redirect;
            // User and password move together, so that a path's user is not paired with the
            // general password.
            if (!p.user.isEmpty()) {
                f.user = p.user;
                f.password = p.password;
            }
            f.wrongMd5 |= p.wrongMd5;
            if (p.override) {
                f.override = true;
                f.overrideStatus = p.overrideStatus;
                f.overrideType = p.overrideType;
                f.overrideBody = p.overrideBody;
            }
        }
        return f;
    }

    // Creates an entry without faults when the path has none. Call it with faultMutex held and
    // don't keep the reference past the lock, since another insertion may move the entries.
    Fault &fault(const QString &path) { return faults[path]; }

    // The log's copy of a request: without the body and its fields unless
    // bodies are kept, and never more than a cap of either.
    static VeSyncRequest logged(const VeSyncRequest &request, int queryFields, bool keepBodies)
    {
        VeSyncRequest entry = request;
        // The first queryFields entries came from the URL and are kept whole whatever the caps;
        // those after them were decoded from the body.
        entry.fields = request.fields.mid(0, queryFields);
        entry.body.clear();
        if (!keepBodies) {
            entry.truncated = !request.body.isEmpty();
            return entry;
        }
        entry.body = request.body.left(kLoggedBodyCap);
        entry.truncated = entry.body.size() < request.body.size();
        // The decoded fields have a budget apart from the raw body, counted in characters of name
        // and value. With a cap of 1048576, a field of 600000 leaves 448576, so a following one of
        // 500000 is left out and ends the copy. Later fields are not tried even if they would fit,
        // so what is kept is an unbroken start of the list.
        qint64 budget = kLoggedBodyCap;
        for (int i = queryFields; i < request.fields.size(); ++i) {
            const auto &f = request.fields[i];
            const qint64 size = f.first.size() + f.second.size();
            if (size > budget) {
                entry.truncated = true;
                break;
            }
            budget -= size;
            entry.fields.append(f);
        }
        return entry;
    }

    // Adds one entry to the log in memory and, if a log file is open, one line to the file. The
    // flush after each line lets a reader follow the file while the server runs.
    void record(const VeSyncRequest &request, int queryFields)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        log.append(logged(request, queryFields, keepBodies));
        while (log.size() > kLogEntryCap)
            log.removeFirst();
        if (logFile.isOpen()) {
            // Form fields are left out of the file: they hold passwords.
            logFile.write(QStringLiteral("%1 %2 %3 %4\n")
                              .arg(VeClock::currentDateTimeUtc().toString(Qt::ISODate),
                                   QString::fromLatin1(request.method), request.path)
                              .arg(request.status)
                              .toUtf8());
            logFile.flush();
        }
    }

    void serve(const httplib::Request &req, const std::string &body, httplib::Response &res);
};

// Answers one request from start to end. It runs on the HTTP library's threads, possibly several
// at once, and holds stateMutex only around the routes, so a slow or stalled reply doesn't block
// other requests.
void VeSyncServer::Private::serve(const httplib::Request &req, const std::string &body,
                                  httplib::Response &res)
{
    VeSyncRequest request;
    request.method = QByteArray::fromStdString(req.method);
    request.target = QByteArray::fromStdString(req.target);
    request.body = QByteArray::fromStdString(body);
    request.bodySize = request.body.size();
    for (const auto &h : req.headers)
        request.headers.append(
            {QByteArray::fromStdString(h.first), QByteArray::fromStdString(h.second)});
    // The client may put a slash between its server address and a path that
    // begins with one: "//books/voices/..." is the same file.
    QString path = QString::fromStdString(req.path);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Marks a request for data building. "sync/x/init_mode:1" sets initMode and leaves "sync/x",
    // so routes, faults and log all see the same path with or without the mark.
    static const QString mark = QStringLiteral("/init_mode:1");
    if (path.endsWith(mark)) {
        request.initMode = true;
        path.chop(mark.size());
    }
    request.path = path;
    // The query is taken from the raw target because parseForm() does its own decoding; text
    // decoded earlier could already hold extra '&' or '='.
    const int query = request.target.indexOf('?');
    if (query >= 0)
        request.fields = parseForm(request.target.mid(query + 1));
    // Remembers where the query fields end, so that the log can leave out those of the body
    // appended next.
    const int queryFields = request.fields.size();
    if (request.method == "POST")
        request.fields += parseForm(request.body);

    // Faults are tried in a fixed order: override, authentication, status, redirect. The first
    // that answers wins and the routes are not run, so the state stays untouched. Right
    // credentials don't answer, they let the request go on to the later checks.
    const Fault f = faultFor(path);
    VeSyncReply reply;
    bool answered = false;
    if (f.override) {
        reply.status = f.overrideStatus;
        reply.contentType = f.overrideType;
        reply.body = f.overrideBody;
        answered = true;
    }
    if (!answered && !f.user.isEmpty()) {
        const QByteArray expected =
            "Basic " + (f.user + QLatin1Char(':') + f.password).toUtf8().toBase64();
        if (request.header("Authorization") != expected) {
            reply.status = 401;
            reply.contentType = "text/plain";
            reply.headers.append(
                qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"velmora\"")));
            answered = true;
        }
    }
    if (!answered && f.status) {
        reply.status = f.status;
        reply.contentType = "text/plain";
        answered = true;
    }
    if (!answered && !f.redirect.isEmpty()) {
        reply.status = 302;
        reply.contentType = "text/plain";
        // A target that begins with "http" is used as it is. Any other is taken as a path below
        // this server, with or without a leading slash: "/a/b" and "a/b" give the same address.
        const QString target =
            f.redirect.startsWith(QLatin1String("http"))
                ? f.redirect
                : QStringLiteral("http://%1:%2/%3")
                      .arg(options.host)
                      .arg(listener.port())
                      .arg(f.redirect.startsWith(QLatin1Char('/')) ? f.redirect.mid(1)
                                                                   : f.redirect);
        reply.headers.append({"Location", target.toUtf8()});
        answered = true;
    }
    if (!answered) {
        std::lock_guard<std::mutex> lock(stateMutex);
        reply = routes->handle(request);
        // One more character makes the checksum text too long to match. Replies other than 200 are
        // left alone, as they carry no checksum.
        if (f.wrongMd5 && path.endsWith(QLatin1String(".md5")) && reply.status == 200)
            reply.body += '0';
    }

    // The log shows 0 for a dropped reply, since the client never gets a complete answer. Drop and
    // stall act only on replies from the routes; one made by another fault is sent normally.
    request.status = (f.drop && !answered) ? 0 : reply.status;
    record(request, queryFields);

    res.status = reply.status;
    for (const auto &h : reply.headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    const std::string type = reply.contentType.toStdString();
    if (f.drop && !answered) {
        // Headers promise a body that never comes: the client sees the
        // connection end in the middle of the reply.
        const size_t length = size_t(qMax(1, reply.body.size()));
        // Returning false from the provider makes the library give up the reply. At least one byte
        // is promised, because an empty body would be complete at once and leave nothing to break
        // off.
        res.set_content_provider(length, type,
                                 [](size_t, size_t, httplib::DataSink &) { return false; });
        return;
    }
    if (f.stallAfter >= 0 && !answered) {
        // The provider runs after serve() has returned, so the body is held by a shared pointer
        // that the lambda keeps alive.
        const auto body = std::make_shared<std::string>(reply.body.toStdString());
        const size_t first = qMin(size_t(f.stallAfter), body->size());
        quint64 generation;
        {
            std::lock_guard<std::mutex> lock(faultMutex);
            generation = stallGeneration;
        }
        // The library calls the provider again with a growing offset until the promised length is
        // sent. With a body of 10 bytes and a stall after 4, the first call sends 4, the second
        // waits and, once released, sends the other 6. If the stall point is at or past the end of
        // a body that isn't empty, the first call sends everything and nothing stalls.
        res.set_content_provider(
            qMax<size_t>(body->size(), 1), type,
            [this, body, first, generation](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset < first) {
                    sink.write(body->data() + offset, first - offset);
                    return true;
                }
                // The wait wakes every 100 ms even without a signal, because a client that hangs
                // up doesn't notify stallWake; is_writable() is how that gets noticed.
                std::unique_lock<std::mutex> lock(faultMutex);
                while (!stopping && stallGeneration == generation && sink.is_writable())
                    stallWake.wait_for(lock, std::chrono::milliseconds(100));
                if (stopping || !sink.is_writable())
                    return false;
                // Unlocked before writing, so that a slow client can't hold up every call that
                // needs the faults.
                lock.unlock();
                // An empty body was announced with a length of 1, so a single space is sent to
                // fulfil it.
                if (offset < body->size())
                    sink.write(body->data() + offset, body->size() - offset);
                else
                    sink.write(" ", 1);
                return true;
            });
        return;
    }
    res.set_content(reply.body.toStdString(), type);
}

// The path is fixed at build time, so the default edition is found only where the source tree is
// still in place.
QString VeSyncServer::sampleEditionDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/resources/editions/sample");
}

VeSyncServer::VeSyncServer() : VeSyncServer(Options()) {}

// Only stores the options. Files, state and port are not touched before start().
VeSyncServer::VeSyncServer(const Options &options) : d(new Private)
{
    d->options = options;
}

VeSyncServer::~VeSyncServer()
{
    stop();
}

// Brings the server up in order of dependence: edition, state, routes, demo accounts, log file and
// last the listener, so that no request arrives before the routes can answer it. Returns true at
// once if already started; on failure it returns false and puts the reason in error, if given.
bool VeSyncServer::start(QString *error)
{
    if (d->listener.isStarted())
        return true;
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    QString why;
    // A blank edition is assigned first, so that a start after a stop doesn't load on top of the
    // earlier data.
    d->edition = VeSyncEdition();
    if (!d->edition.load(d->options.editionDir, &why))
        return fail(why);
    if (!d->state.open(d->options.statePath.isEmpty() ? QStringLiteral(":memory:")
                                                      : d->options.statePath,
                       &why))
        return fail(why);
    d->routes.reset(new VeSyncRoutes(d->state, d->edition));
    if (!d->routes->ensureAccounts(&why))
        return fail(QStringLiteral("cannot create the demo accounts: %1").arg(why));
    if (!d->options.logPath.isEmpty()) {
        d->logFile.setFileName(d->options.logPath);
        if (!d->logFile.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(QStringLiteral("cannot write %1").arg(d->options.logPath));
    }

    d->keepBodies = d->options.keepBodies;

    // A former stop() left this set, and every stalled reply would then be cut off at once.
    d->stopping = false;
    VeHttpServer::Limits limits;
    // Values out of range are raised to the smallest usable one: a negative keep-alive becomes 0,
    // a deadline or read timeout of 0 becomes 1 ms.
    limits.keepAlive = std::chrono::seconds(qMax(0, d->options.keepAliveSeconds));
    limits.requestDeadline = std::chrono::milliseconds(qMax(1, d->options.requestDeadlineMs));
    limits.readTimeout = std::chrono::milliseconds(qMax(1, d->options.readTimeoutMs));
    std::unique_ptr<VeHttpServer> http(new VeHttpServer(limits));
    http->set_keep_alive_timeout(d->options.keepAliveSeconds);
    const size_t maxBody = 64 * 1024 * 1024;
    http->set_payload_max_length(maxBody);
    // Byte ranges are cut by the routes, which know the file and clamp the
    // range to it; the HTTP layer would label a range past the end as served.
    http->setupRequest = [](httplib::Request &req) { req.ranges.clear(); };
    http->Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        d->serve(req, std::string(), res);
    });
    // Bodies are read as they come, not through the library's form parser,
    // which refuses form bodies of more than a few kilobytes.
    http->Post(".*", [this, maxBody](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) {
        std::string body;
        bool tooLarge = false;
        bool read;
        // The library hands out multipart bodies only through this pair of callbacks. The parts
        // are read and thrown away, so serve() sees an empty body and no body fields.
        if (req.is_multipart_form_data()) {
            read = reader([](const httplib::MultipartFormData &) { return true; },
                          [](const char *, size_t) { return true; });
        } else {
            read = reader([&body, &tooLarge, maxBody](const char *data, size_t length) {
                // Checked before appending, so the buffer never grows past the limit: exactly 64
                // MiB is accepted, one byte more gives 413.
                if (body.size() + length > maxBody) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
        }
        // The rest of the body may still be on its way, and on a kept connection it would be read
        // as the next request, hence the close. Such a request doesn't reach serve(), so it is not
        // logged and meets no faults.
        if (!read) {
            res.status = tooLarge ? 413 : 400;
            res.set_header("Connection", "close");
            return;
        }
        d->serve(req, body, res);
    });
    if (!d->listener.start(std::move(http), d->options.host, d->options.port, &why))
        return fail(why);
    return true;
}

// Ends the server; does nothing if it isn't started. The options and the log in memory stay, so
// requests() still works afterwards.
void VeSyncServer::stop()
{
    if (!d->listener.isStarted())
        return;
    {
        // Set under the mutex so that a stalled reply can't check the flag, miss the change and
        // then sleep through the notification. This comes before the listener stops, so that held
        // replies can finish.
        std::lock_guard<std::mutex> lock(d->faultMutex);
        d->stopping = true;
    }
    d->stallWake.notify_all();
    d->listener.stop();
    // Closed only after the listener has stopped, because running requests still use the state.
    d->state.close();
    d->logFile.close();
}

bool VeSyncServer::isRunning() const
{
    return d->listener.isRunning();
}

quint16 VeSyncServer::port() const
{
    return d->listener.port();
}

// Ends with a slash, so a path in the form the log uses can be appended directly. The port is
// known only once the server has started.
QString VeSyncServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2/").arg(d->options.host).arg(d->listener.port());
}

const VeSyncEdition &VeSyncServer::edition() const
{
    return d->edition;
}

// Returns a copy, so requests that arrive later don't change a list the caller is going through.
QList<VeSyncRequest> VeSyncServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    return d->log;
}

// Takes no lock itself: requests() does, and locking logMutex twice on one thread would deadlock.
QList<VeSyncRequest> VeSyncServer::requests(const QString &path) const
{
    QList<VeSyncRequest> result;
    for (const VeSyncRequest &r : requests()) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

void VeSyncServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    d->log.clear();
}

void VeSyncServer::setKeepBodies(bool keep)
{
    std::lock_guard<std::mutex> lock(d->logMutex);
    d->keepBodies = keep;
}

// A status of 0 takes back this path's own status fault; one set for every path still applies.
void VeSyncServer::setStatusFault(const QString &path, int status)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    d->fault(path).status = status;
}

void VeSyncServer::setDropConnection(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    d->fault(path).drop = true;
}

void VeSyncServer::setStallBody(const QString &path, int bytesFirst)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    // A negative count would read as "no stall", so it is raised to 0.
    d->fault(path).stallAfter = qMax(0, bytesFirst);
}

// Lets held replies go on to their end and switches the stall off on every path, so that later
// requests don't stall either. Other faults stay.
void VeSyncServer::releaseStalls()
{
    {
        std::lock_guard<std::mutex> lock(d->faultMutex);
        ++d->stallGeneration;
        for (Fault &f : d->faults)
            f.stallAfter = -1;
    }
    d->stallWake.notify_all();
}

void VeSyncServer::setRedirect(const QString &path, const QString &target)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    d->fault(path).redirect = target;
}

void VeSyncServer::setBasicAuth(const QString &path, const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    d->fault(path).user = user;
    d->fault(path).password = password;
}

void VeSyncServer::setWrongMd5(const QString &path)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    d->fault(path).wrongMd5 = true;
}

void VeSyncServer::setReplyOverride(const QString &path, int status, const QByteArray &contentType,
                                    const QByteArray &body)
{
    std::lock_guard<std::mutex> lock(d->faultMutex);
    Fault &f = d->fault(path);
    f.override = true;
    f.overrideStatus = status;
    f.overrideType = contentType;
    f.overrideBody = body;
}

// Removes what was set for exactly this path; the empty path stands for the general entry and
// leaves the others alone. The generation is shared by all paths, so held replies of other paths
// go on as well.
void VeSyncServer::clearFault(const QString &path)
{
    {
        std::lock_guard<std::mutex> lock(d->faultMutex);
        d->faults.remove(path);
        ++d->stallGeneration;
    }
    d->stallWake.notify_all();
}

void VeSyncServer::clearFaults()
{
    {
        std::lock_guard<std::mutex> lock(d->faultMutex);
        d->faults.clear();
        ++d->stallGeneration;
    }
    d->stallWake.notify_all();
}

void VeSyncServer::expireSessions()
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    d->state.expireAllSessions();
}

// The setting lives in the routes, which start() creates anew: a call before start() has no
// effect, and a restart goes back to the default.
void VeSyncServer::setCheckCodeRequired(bool required)
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    if (d->routes)
        d->routes->setCheckCodeRequired(required);
}

QString VeSyncServer::lastCheckCode() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->routes ? d->routes->lastCheckCode() : QString();
}

// Works only once start() has created the routes; before that the id is empty.
QString VeSyncServer::addUser(const QString &email, const QString &password,
                              const QString &username, QString *error)
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->routes ? d->routes->addUser(email, password, username, error) : QString();
}

QString VeSyncServer::userIdByEmail(const QString &email) const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->state.userIdByEmail(email);
}

QList<QJsonObject> VeSyncServer::rows(const QString &kind, const QString &uid) const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->state.rows(kind, uid);
}

int VeSyncServer::sessionCount() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->state.sessionCount();
}

int VeSyncServer::checkCodeCount() const
{
    std::lock_guard<std::mutex> lock(d->stateMutex);
    return d->state.captchaCount();
}
