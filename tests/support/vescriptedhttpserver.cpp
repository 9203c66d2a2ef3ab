/*
 * Serves one scripted reply per connection, driven by socket signals on the thread's event loop.
 * Arriving bytes gather per socket until a request is complete; it is then recorded and passed to
 * the handler, whose reply is sent whole, cut short or held. Held sockets wait in a list with
 * their unsent bytes until release() or the destructor. A handler must be set before the request
 * arrives, or the reply is an empty 200.
 */
#include "vescriptedhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>

// The first match wins. A missing header and one with an empty value both give an empty array;
// headerCount() tells them apart.
QByteArray VeScriptedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

int VeScriptedRequest::headerCount(const QByteArray &name) const
{
    int n = 0;
    for (const auto &h : headers)
        n += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return n;
}

VeScriptedHttpServer::VeScriptedHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &VeScriptedHttpServer::onConnection);
}

VeScriptedHttpServer::~VeScriptedHttpServer()
{
    for (const Held &held : qAsConst(m_held)) {
        if (held.socket)
            held.socket->abort();
    }
}

bool VeScriptedHttpServer::listen()
{
    // Port 0 lets the system pick a free port, so port() and baseUrl() are of use only after this
    // succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString VeScriptedHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port());
}

void VeScriptedHttpServer::release()
{
    const QList<Held> held = m_held;
    m_held.clear();
    for (const Held &h : held) {
        // The pointer is null once the client has hung up and deleteLater has run.
        if (!h.socket)
            continue;
        h.socket->write(h.rest);
        h.socket->disconnectFromHost();
    }
}

void VeScriptedHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void VeScriptedHttpServer::onReadyRead(QTcpSocket *socket)
{
    // A request may come in several pieces; the socket's "buffer" property carries the earlier
    // ones over to the next readyRead.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buffer", buffer);
        return;
    }
    VeScriptedRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    int length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toInt();
    }
    // The 4 is the blank-line separator: with end at 100 and a Content-Length of 5, the request is
    // complete at 109 bytes.
    if (buffer.size() < end + 4 + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    request.body = buffer.mid(end + 4, length);
    socket->setProperty("buffer", QByteArray());
    m_requests.append(request);

    const VeScriptedReply reply = m_handler ? m_handler(request) : VeScriptedReply();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    bool hasType = false;
    for (const auto &h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
        hasType |= h.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    if (!hasType)
        head += "Content-Type: application/octet-stream\r\n";
    // The length is that of the full body even when the reply is cut: a 10-byte body with
    // dropAfter 4 lets the client see 4 of 10 bytes and then the end.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.dropAfter >= 0) {
        socket->write(reply.body.left(reply.dropAfter));
        // abort() throws away unsent bytes, so they are pushed out first. This branch comes before
        // the hold, so dropAfter wins when both are set.
        socket->flush();
        socket->abort();
        return;
    }
    if (reply.holdAfter >= 0) {
        socket->write(reply.body.left(reply.holdAfter));
        m_held.append(Held{socket, reply.body.mid(reply.holdAfter)});
        return;
    }
    socket->write(reply.body);
    socket->disconnectFromHost();
}
