#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the server saw it, kept in the request log for tests.
struct VeSyncRequest
{
    QByteArray method;
    // The path without query, leading slashes and the data-building mark.
    QString path;
    // The path and query exactly as sent.
    QByteArray target;
    bool initMode = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The query items, then the decoded form fields of a POST body, in order.
    // The log keeps body fields and the raw body only while bodies are kept
    // (VeSyncServer::setKeepBodies), and at most a cap of each.
    QList<QPair<QString, QString>> fields;
    QByteArray body;
    // The length of the body as it arrived, and whether the log cut it or its fields.
    qint64 bodySize = 0;
    bool truncated = false;
    // The status the server answered with (0 for a dropped connection).
    int status = 0;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return QByteArray();
    }
    QString field(const QString &name) const
    {
        for (const auto &f : fields) {
            if (f.first == name)
                return f.second;
        }
        return QString();
    }
    bool hasField(const QString &name) const
    {
        for (const auto &f : fields) {
            if (f.first == name)
                return true;
        }
        return false;
    }
    QString cookie(const QString &name) const
    {
        const QList<QByteArray> parts = header("Cookie").split(';');
        for (const QByteArray &part : parts) {
            const int eq = part.indexOf('=');
            if (eq > 0 && part.left(eq).trimmed() == name.toLatin1())
                return QString::fromLatin1(part.mid(eq + 1).trimmed());
        }
        return QString();
    }
};

// What a route answers.
struct VeSyncReply
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    static VeSyncReply notFound()
    {
        VeSyncReply r;
        r.status = 404;
        r.contentType = "text/plain";
        return r;
    }
};
