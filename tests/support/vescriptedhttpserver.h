#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A tiny HTTP/1.1 server on 127.0.0.1 for replies the stand-in sync server
// does not give (Content-Range that starts elsewhere, 416, 301/307 and
// redirections to other schemes, a reply held back until the test says so).
// It runs on the test's own thread; a handler answers every request.
struct VeScriptedRequest
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
};

struct VeScriptedReply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The connection ends after this many body bytes (-1: the whole body).
    int dropAfter = -1;
    // The body stops after this many bytes until release() (-1: not held).
    int holdAfter = -1;
};

class VeScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<VeScriptedReply(const VeScriptedRequest &)>;

    explicit VeScriptedHttpServer(QObject *parent = nullptr);
    ~VeScriptedHttpServer() override;

    bool listen();
    QString baseUrl() const;
    quint16 port() const { return m_server.serverPort(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QList<VeScriptedRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Sends the rest of every held body.
    void release();

private:
    void onConnection();
    void onReadyRead(QTcpSocket *socket);

    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    QTcpServer m_server;
    Handler m_handler;
    QList<VeScriptedRequest> m_requests;
    QList<Held> m_held;
};
