/*
 * Answers update checks, package downloads and MD5 requests over HTTP, and can spoil each kind of
 * answer on demand. start() loads the releases into memory and gives the listener a server whose
 * single GET route leads to serve(). That method derives the target from the path, applies status
 * and redirect faults itself and leaves dropped or stalled bodies to send(). Setters and request
 * threads share the state in Private under one mutex, so a fault takes effect from the next
 * request on. stop() has to wake stalled responses before it joins the listener, which would
 * otherwise wait for them.
 */
#include "veupdateserver.h"

#include "vehttplistener.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QUrlQuery>
#include <QVersionNumber>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// One product's entry from release.json, with its notes and package bytes already read, so
// requests need no file access.
struct Release
{
    QString version;
    int importance = 2;
    QString packageName;
    qint64 size = 0;
    QString notes;
    QByteArray package;
};

// What goes wrong for one target. The defaults change nothing. Several may be set at once: status
// wins over redirect, then drop over stall.
struct Fault
{
    int status = 0;
    bool drop = false;
    // Body bytes to send before the pause. 0 pauses before the first byte, and a negative value
    // means no stall.
    int stallAfter = -1;
    QString redirect;
};

} // namespace

struct VeUpdateServer::Private
{
    Options options;
    QMap<QString, Release> releases; // by product key
    VeHttpListener listener;

    mutable std::mutex mutex; // faults, log, releases
    QList<Request> log;
    QFile logFile;
    // Keyed by Target. A target without an entry reads as a default Fault.
    QHash<int, Fault> faults;
    int md5Delay = 0;
    Md5Form md5Form = Md5Good;
    // Negative keeps each release's own package; from 0 on, a package of that size is generated
    // instead.
    qint64 packageSize = -1;
    // Overrides for members of the service answer. A null value removes the member.
    QMap<QString, QString> answerMembers;
    // Replaces the server's own base address in the package URL unless empty.
    QString packageBase;
    // Replaces the package name of every release unless empty.
    QString packageName;
    std::condition_variable stallWake;
    bool stopping = false;
    // Raised to let go of stalled responses: each one remembers the number it started with and
    // waits while it is unchanged.
    quint64 stallGeneration = 0;

    bool load(QString *error);
    const Release *releaseByPackage(const QString &name) const;
    QByteArray packageOf(const Release &release) const;
    void record(const Request &request);
    void serve(const httplib::Request &req, httplib::Response &res);
    QByteArray answerService(const httplib::Request &req);
    void send(Target target, const Fault &fault, const QByteArray &body, const char *type,
              httplib::Response &res);
};

// Replaces the loaded releases. Malformed JSON reads as an empty object and so ends in the "no
// product" error. error must not be null here, which start() ensures with a local string.
bool VeUpdateServer::Private::load(QString *error)
{
    releases.clear();
    QFile file(options.releaseDir + QStringLiteral("/release.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(file.fileName());
        return false;
    }
    const QJsonObject products =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("products")).toObject();
    for (auto it = products.begin(); it != products.end(); ++it) {
        const QJsonObject p = it.value().toObject();
        Release r;
        r.version = p.value(QLatin1String("version")).toString();
        r.importance = p.value(QLatin1String("importance")).toInt(2);
        r.packageName = p.value(QLatin1String("package")).toString();
        // JSON numbers are doubles, hence the conversion. A missing size becomes 150 * 1024 =
        // 153600 bytes.
        r.size = qint64(p.value(QLatin1String("size")).toDouble(150 * 1024));
        QFile notes(options.releaseDir + QLatin1Char('/') +
                    p.value(QLatin1String("notes")).toString());
        // Notes that cannot be read stay empty and do not fail the load.
        if (notes.open(QIODevice::ReadOnly))
            r.notes = QString::fromUtf8(notes.readAll());
        QFile package(options.packageDir + QLatin1Char('/') + r.packageName);
        // Without a package folder the path would begin at the file system root, so the folder is
        // checked first. A file found there is used whole, whatever size the JSON gives; otherwise
        // the bytes are generated.
        if (!options.packageDir.isEmpty() && package.open(QIODevice::ReadOnly))
            r.package = package.readAll();
        else
            r.package = packageBytes(r.packageName, r.size);
        releases.insert(it.key(), r);
    }
    if (releases.isEmpty()) {
        *error = QStringLiteral("no product in %1").arg(file.fileName());
        return false;
    }
    return true;
}

// The pointer refers into releases, so it holds only while the map is unchanged. With an
// overriding name set, the comparison no longer depends on the release, and the first one in
// product key order is returned.
const Release *VeUpdateServer::Private::releaseByPackage(const QString &name) const
{
    for (const Release &r : releases) {
        if ((packageName.isEmpty() ? r.packageName : packageName) == name)
            return &r;
    }
    return nullptr;
}

// The service answer, the download and the MD5 all take their bytes from here, so size and
// checksums agree even when the size is overridden. Generated bytes use the release's own name,
// not the overriding one.
QByteArray VeUpdateServer::Private::packageOf(const Release &release) const
{
    if (packageSize >= 0)
        return packageBytes(release.packageName, packageSize);
    return release.package;
}

// The caller holds the mutex. Each line is flushed so that another process can follow the log
// while the server runs.
void VeUpdateServer::Private::record(const Request &request)
{
    log.append(request);
    if (logFile.isOpen()) {
        logFile.write(QStringLiteral("%1 %2 %3 %4\n")
                          .arg(QString::fromLatin1(request.method), request.path,
                               QString::fromLatin1(request.query))
                          .arg(request.status)
                          .toUtf8());
        logFile.flush();
    }
}

// Called with the mutex held, but the content providers set here run later, after serve() has
// returned. They therefore own a shared copy of the body and may lock the mutex themselves.
void VeUpdateServer::Private::send(Target target, const Fault &fault, const QByteArray &body,
                                   const char *type, httplib::Response &res)
{
    if (fault.drop) {
        // Half of the promised body, then the connection ends.
        const auto data = std::make_shared<std::string>(body.toStdString());
        // For a body of 10 bytes the header promises 10, the first call writes 5, and the second,
        // at offset 5, returns false, which ends the connection. Promising at least 2 makes even
        // an empty body fall short.
        res.set_content_provider(qMax<size_t>(data->size(), 2), type,
                                 [data](size_t offset, size_t, httplib::DataSink &sink) {
                                     const size_t half = data->size() / 2;
                                     if (offset >= half)
                                         return false;
                                     sink.write(data->data() + offset, half - offset);
                                     return true;
                                 });
        return;
    }
    if (fault.stallAfter >= 0) {
        const auto data = std::make_shared<std::string>(body.toStdString());
        const size_t first = qMin(size_t(fault.stallAfter), data->size());
        // Read under the caller's lock, so a release that comes after this point is noticed even
        // if the provider has not started yet.
        const quint64 generation = stallGeneration;
        res.set_content_provider(
            qMax<size_t>(data->size(), 1), type,
            [this, data, first, generation](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset < first) {
                    sink.write(data->data() + offset, first - offset);
                    return true;
                }
                std::unique_lock<std::mutex> lock(mutex);
                // The wait is cut into 50 ms slices because nothing notifies the condition when
                // the client goes away; is_writable() has to be polled.
                while (!stopping && stallGeneration == generation && sink.is_writable())
                    stallWake.wait_for(lock, std::chrono::milliseconds(50));
                if (stopping || !sink.is_writable())
                    return false;
                // A slow client must not hold the mutex during the write, since other requests and
                // the setters need it.
                lock.unlock();
                // An empty body was announced with length 1, so one space is sent to complete it.
                if (offset < data->size())
                    sink.write(data->data() + offset, data->size() - offset);
                else
                    sink.write(" ", 1);
                return true;
            });
        return;
    }
    Q_UNUSED(target);
    res.set_content(body.toStdString(), type);
}

// Builds the JSON for an update check; the caller holds the mutex. An unknown product gets the
// same answer as an up-to-date one: count 0 and the client's version echoed back.
QByteArray VeUpdateServer::Private::answerService(const httplib::Request &req)
{
    const QString product = QString::fromStdString(req.get_param_value("product"));
    const QString version = QString::fromStdString(req.get_param_value("version"));
    QJsonObject answer;
    answer.insert(QStringLiteral("status"), QStringLiteral("ok"));
    auto it = releases.constFind(product);
    // Versions compare by number and not as text, so 1.10 is newer than 1.9. An equal version is
    // no update.
    if (it != releases.constEnd() &&
        QVersionNumber::fromString(it->version) > QVersionNumber::fromString(version)) {
        const QByteArray package = packageOf(*it);
        const QString base = packageBase.isEmpty()
                                 ? QStringLiteral("http://%1:%2/").arg(options.host).arg(listener.port())
                                 : packageBase;
        // Count, size and importance are sent as strings, not as JSON numbers.
        answer.insert(QStringLiteral("count"), QStringLiteral("1"));
        const QString name = packageName.isEmpty() ? it->packageName : packageName;
        answer.insert(QStringLiteral("url"),
                      base + QStringLiteral("packages/") +
                          QString::fromLatin1(QUrl::toPercentEncoding(name)));
        answer.insert(QStringLiteral("info"), it->notes);
        answer.insert(QStringLiteral("sha256"),
                      QString::fromLatin1(
                          QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()));
        answer.insert(QStringLiteral("size"), QString::number(package.size()));
        answer.insert(QStringLiteral("version"), it->version);
        answer.insert(QStringLiteral("importance"), QString::number(it->importance));
    } else {
        answer.insert(QStringLiteral("count"), QStringLiteral("0"));
        answer.insert(QStringLiteral("version"), version);
    }
    // Applied last, so an override wins over any computed member and can also add a new one. Only
    // a null string removes; an empty one that is not null is sent as it is.
    for (auto m = answerMembers.constBegin(); m != answerMembers.constEnd(); ++m) {
        if (m.value().isNull())
            answer.remove(m.key());
        else
            answer.insert(m.key(), m.value());
    }
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Runs on the server's worker threads. Looking up the fault, building the answer and logging
// happen under one lock, so a setter cannot change the state halfway through a request.
void VeUpdateServer::Private::serve(const httplib::Request &req, httplib::Response &res)
{
    Request request;
    request.method = QByteArray::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    const auto q = req.target.find('?');
    if (q != std::string::npos)
        request.query = QByteArray::fromStdString(req.target.substr(q + 1));
    static const QString packages = QStringLiteral("/packages/");
    QString name;
    if (request.path.startsWith(packages)) {
        // The server hands the path over decoded.
        name = request.path.mid(packages.size());
        // "/packages/a.bin.md5" becomes target Md5 with the name "a.bin", so that both requests
        // find the same release. A path outside the folder keeps the default target.
        request.target = name.endsWith(QLatin1String(".md5")) ? Md5 : Package;
        if (request.target == Md5)
            name.chop(4);
    }

    int delay = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const Fault fault = faults.value(request.target);
        if (fault.status) {
            res.status = fault.status;
            res.set_content("fault", "text/plain");
        } else if (!fault.redirect.isEmpty()) {
            res.status = 302;
            res.set_header("Location", fault.redirect.toStdString());
        } else if (request.target == Service) {
            send(Service, fault, answerService(req), "application/json", res);
        } else if (const Release *r = releaseByPackage(name)) {
            const QByteArray package = packageOf(*r);
            if (request.target == Package) {
                send(Package, fault, package, "application/octet-stream", res);
            } else {
                QByteArray md5 = QCryptographicHash::hash(package, QCryptographicHash::Md5).toHex();
                // Changes just the first digit to another valid one, so the text still looks like
                // an MD5 and only a comparison can reject it.
                if (md5Form == Md5Wrong)
                    md5[0] = md5[0] == '0' ? '1' : '0';
                else if (md5Form == Md5TrailingNewline)
                    md5 += '\n';
                else if (md5Form == Md5UpperCase)
                    md5 = md5.toUpper();
                delay = md5Delay;
                send(Md5, fault, md5, "text/plain", res);
            }
        } else {
            res.status = 404;
            res.set_content("not found", "text/plain");
        }
        // The library fills in the status after the handler, so a negative value here stands for a
        // normal 200. A dropped connection is logged as 0.
        request.status = fault.drop ? 0 : res.status < 0 ? 200 : res.status;
        record(request);
    }
    // Sleeps after the lock is released, so only this answer is late. The request is already in
    // the log by then.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
}

VeUpdateServer::VeUpdateServer() : VeUpdateServer(Options()) {}

// Only stores the options. Files are read in start(), so there are no releases before it.
VeUpdateServer::VeUpdateServer(const Options &options) : d(new Private)
{
    d->options = options;
}

// The route and the stalled responses use Private, so their threads have to end before it is
// destroyed.
VeUpdateServer::~VeUpdateServer()
{
    stop();
}

QString VeUpdateServer::sampleReleaseDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/resources/updates/sample");
}

// The same name and size always give the same bytes, so content can be compared without storing
// it. A size below the header length cuts the header: 10 gives "Velmora up".
QByteArray VeUpdateServer::packageBytes(const QString &name, qint64 size)
{
    // A readable header, then a byte pattern that depends on the position, so
    // that a truncated or shifted copy never matches.
    QByteArray data = "Velmora update package " + name.toUtf8() + "\n";
    data.reserve(int(qMax<qint64>(size, data.size())));
    quint32 x = 2166136261u;
    while (data.size() < size) {
        // Mixes the current length into x with unsigned arithmetic that wraps around. The bits
        // above the lowest eight then choose a letter from a to z.
        x = (x ^ quint32(data.size())) * 16777619u;
        data.append(char('a' + (x >> 8) % 26));
    }
    data.truncate(int(size));
    return data;
}

// A second call while started returns true without reloading. The listener comes last, so the
// releases and the log are ready before the first request, and loading needs no lock.
bool VeUpdateServer::start(QString *error)
{
    if (d->listener.isStarted())
        return true;
    QString why;
    if (!d->load(&why)) {
        if (error)
            *error = why;
        return false;
    }
    if (!d->options.logPath.isEmpty()) {
        d->logFile.setFileName(d->options.logPath);
        // Append keeps the lines of earlier runs.
        if (!d->logFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
            if (error)
                *error = QStringLiteral("cannot write %1").arg(d->options.logPath);
            return false;
        }
    }
    // Still true after an earlier stop(), and would then end every stalled response early.
    d->stopping = false;
    std::unique_ptr<httplib::Server> http(new httplib::Server);
    // Limits how long an idle connection can occupy a worker thread.
    http->set_keep_alive_timeout(1);
    http->set_read_timeout(5, 0);
    // Matches every path, so serve() alone decides what is not found.
    http->Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
        d->serve(req, res);
    });
    return d->listener.start(std::move(http), d->options.host, d->options.port, error);
}

// The flag is set under the mutex so that a waiting response cannot miss it, and the lock is
// released before the join because running handlers need it to finish. The log closes last, when
// no handler can write to it any more.
void VeUpdateServer::stop()
{
    if (!d->listener.isStarted())
        return;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->stallWake.notify_all();
    d->listener.stop();
    d->logFile.close();
}

bool VeUpdateServer::isRunning() const
{
    return d->listener.isRunning();
}

quint16 VeUpdateServer::port() const
{
    return d->listener.port();
}

// Meaningful only while started, since the port is 0 otherwise.
QString VeUpdateServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2/").arg(d->options.host).arg(d->listener.port());
}

QString VeUpdateServer::serviceUrl() const
{
    return baseUrl() + QStringLiteral("ols");
}

// Returns a copy, so the caller can walk it while new requests are logged.
QList<VeUpdateServer::Request> VeUpdateServer::requests() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->log;
}

// Filters the copy from requests(). Taking the lock here as well would deadlock, as std::mutex is
// not recursive.
QList<VeUpdateServer::Request> VeUpdateServer::requests(Target target) const
{
    QList<Request> list;
    for (const Request &r : requests()) {
        if (r.target == target)
            list.append(r);
    }
    return list;
}

void VeUpdateServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->log.clear();
}

// Other faults of the target stay set. A status of 0 turns this one off.
void VeUpdateServer::setStatusFault(Target target, int status)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults[target].status = status;
}

// Stays in force for every request to the target until clearFaults().
void VeUpdateServer::setDropConnection(Target target)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults[target].drop = true;
}

void VeUpdateServer::setStall(Target target, int bytesFirst)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults[target].stallAfter = bytesFirst;
}

// The new generation frees responses that are paused now, and resetting stallAfter keeps later
// ones from pausing. Other faults remain.
void VeUpdateServer::releaseStalls()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        ++d->stallGeneration;
        for (Fault &f : d->faults)
            f.stallAfter = -1;
    }
    d->stallWake.notify_all();
}

// An empty location turns the redirect off.
void VeUpdateServer::setRedirect(Target target, const QString &location)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->faults[target].redirect = location;
}

void VeUpdateServer::setMd5Delay(int milliseconds)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->md5Delay = milliseconds;
}

void VeUpdateServer::setMd5Form(Md5Form form)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->md5Form = form;
}

void VeUpdateServer::setPackageSize(qint64 size)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->packageSize = size;
}

void VeUpdateServer::setAnswerMember(const QString &name, const QString &value)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->answerMembers.insert(name, value);
}

// Must end with a slash, because "packages/" is appended directly.
void VeUpdateServer::setPackageBase(const QString &base)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->packageBase = base;
}

// Restores normal answers and also frees paused responses. The request log and the loaded releases
// are kept.
void VeUpdateServer::clearFaults()
{
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->faults.clear();
        d->md5Delay = 0;
        d->md5Form = Md5Good;
        d->packageSize = -1;
        d->answerMembers.clear();
        d->packageBase.clear();
        d->packageName.clear();
        ++d->stallGeneration;
    }
    d->stallWake.notify_all();
}

// Gives the bytes a download would deliver now, including a size override. Empty for an unknown
// key or before start().
QByteArray VeUpdateServer::package(const QString &productKey) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->releases.constFind(productKey);
    return it == d->releases.constEnd() ? QByteArray() : d->packageOf(*it);
}

// The name from release.json, even while setPackageName() overrides it.
QString VeUpdateServer::packageName(const QString &productKey) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->releases.value(productKey).packageName;
}

// Changes both the URL in the answer and the name looked up, so requests for the original name get
// a 404 meanwhile. An empty name restores the originals.
void VeUpdateServer::setPackageName(const QString &name)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->packageName = name;
}
