// The online-service library that both programs load at run time. It asks the
// update service over HTTP: GET <service URL>?product=..&version=..&third=..,
// answered with a JSON object whose members fill the answer record.
//
// Results: 0 success, 1 no usable service address, 2 the service could not be
// reached in time, 3 the service answered with an HTTP error, 4 the answer is
// not a JSON object.

#include "onlineupdate/shared/ns2__getupdateinforesponse.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <mutex>

namespace {

constexpr time_t kConnectSeconds = 5;
constexpr time_t kReadSeconds = 10;

std::mutex s_mutex;
QUrl s_url;

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// https anywhere; plain http only to this machine.
bool acceptable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

std::string member(const QJsonObject &object, const char *name)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isDouble())
        return QString::number(value.toDouble(), 'f', 0).toStdString();
    return value.toString().toStdString();
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int dornolsop_init(const char *url)
{
    const QUrl parsed(QString::fromUtf8(url ? url : ""), QUrl::StrictMode);
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!acceptable(parsed)) {
        s_url = QUrl();
        return 1;
    }
    s_url = parsed;
    return 0;
}

__attribute__((visibility("default"))) int
dornolsop__getUpdateInfo(std::string productKey, std::string version, std::string third,
                         ns2__getUpdateInfoResponse &answer)
{
    QUrl url;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        url = s_url;
    }
    if (url.isEmpty())
        return 1;

    // Each value is percent-encoded on its own, so none can add a field.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    const std::pair<const char *, const std::string *> fields[] = {
        {"product", &productKey}, {"version", &version}, {"third", &third}};
    for (const auto &field : fields) {
        if (!query.isEmpty())
            query += '&';
        query += field.first;
        query += '=';
        query += QUrl::toPercentEncoding(QString::fromStdString(*field.second));
    }

    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    std::string host = url.host(QUrl::FullyEncoded).toStdString();
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]"; // an IPv6 address
    const std::string origin = (tls ? "https://" : "http://") + host + ":" +
                               std::to_string(url.port(tls ? 443 : 80));
    httplib::Client client(origin);
    client.set_connection_timeout(kConnectSeconds, 0);
    client.set_read_timeout(kReadSeconds, 0);
    client.set_write_timeout(kConnectSeconds, 0);
    client.set_keep_alive(false);
    if (tls)
        client.enable_server_certificate_verification(true);

    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty())
        target = QStringLiteral("/");
    const std::string path = target.toStdString() + "?" + query.toStdString();
    const httplib::Result result = client.Get(path.c_str());
    if (!result)
        return 2;
    if (result->status < 200 || result->status >= 300)
        return 3;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(result->body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 4;
    const QJsonObject object = doc.object();
    answer.status = member(object, "status");
    answer.count = member(object, "count");
    answer.url = member(object, "url");
    answer.info = member(object, "info");
    answer.sha256 = member(object, "sha256");
    answer.size = member(object, "size");
    answer.version = member(object, "version");
    answer.importance = member(object, "importance");
    return 0;
}

} // extern "C"
