#pragma once

// A small blocking HTTP client for the sync-server tests: real requests over
// 127.0.0.1 through Qt's network stack, with its cookie jar.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

struct SyncReply
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }
};

class SyncClient
{
public:
    explicit SyncClient(const QString &base) : m_base(base) {}
    void resetCookies() { m_nam.setCookieJar(new QNetworkCookieJar); }
    QNetworkAccessManager &nam() { return m_nam; }
    QUrl url(const QString &path) const { return QUrl(m_base + path); }

    SyncReply get(const QString &path, const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        QNetworkRequest request(url(path));
        for (const auto &h : headers)
            request.setRawHeader(h.first, h.second);
        return finish(m_nam.get(request));
    }
    SyncReply post(const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(url(path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return finish(m_nam.post(request, body));
    }
    static SyncReply finish(QNetworkReply *reply)
    {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            // A guard against a server that never answers, not a wait for one:
            // long enough for the sanitizer build's 100,000-row upload.
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        SyncReply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.error = reply->error();
        r.body = reply->readAll();
        r.contentType = reply->rawHeader("Content-Type");
        r.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return r;
    }
    // Form fields, each key and value percent-encoded on its own.
    static QByteArray form(const QList<QPair<QString, QString>> &fields)
    {
        QByteArrayList parts;
        for (const auto &f : fields)
            parts << QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
        return parts.join('&');
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};
