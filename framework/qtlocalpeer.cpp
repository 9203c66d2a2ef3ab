/*
 * Lets the first instance of a program hold a lock and listen on a local socket, while later ones
 * send it a message and wait for the answer. The constructor derives the names of socket and lock
 * file from the id. isClient takes the lock and starts to listen, or reports that another process
 * holds it; sendMessage calls it first, so it can itself make the caller the listening instance.
 * Received bytes gather in a property of each socket until a length-prefixed frame is complete,
 * which is then acknowledged and emitted.
 */
#include "qtlocalpeer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace {
const char kAck[] = "ack";
// Holds the bytes received so far. An invalid value means the message was completed or refused,
// which is how the timeout knows to leave the socket alone.
const char kBufferProperty[] = "_ve_peer_buffer";
} // namespace

// Both sides must compute the same name. Id "My-App 2" without a prefix source gives the letters
// "MyApp"; the checksum covers the whole id, and the user id keeps users apart, 1000 being written
// as 3e8.
QString QtLocalPeer::socketNameFor(const QString &id, const QString &prefixSource)
{
    const QString prefix = prefixSource.isEmpty() ? id : prefixSource;
    QString letters;
    for (const QChar c : qAsConst(prefix)) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            letters.append(c);
    }
    letters.truncate(6);
    const QByteArray idBytes = id.toUtf8();
    const quint16 crc = qChecksum(idBytes.constData(), uint(idBytes.size()));
    return QStringLiteral("qtsingleapp-") + letters + QLatin1Char('-') +
           QString::number(crc, 16) + QLatin1Char('-') + QString::number(::getuid(), 16);
}

QtLocalPeer::QtLocalPeer(QObject *parent, const QString &appId) : QObject(parent), m_id(appId)
{
    // Without an id the program file stands for it: its full path is the id
    // (and gives the checksum), its file name the letters of the prefix.
    QString prefixSource;
    if (m_id.isEmpty()) {
        m_id = QCoreApplication::applicationFilePath();
        prefixSource = QFileInfo(m_id).fileName();
    }
    m_socketName = socketNameFor(m_id, prefixSource);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_lockFile.setFileName(QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') +
                           m_socketName + QStringLiteral("-lockfile"));
    // The file is only opened here; the lock is taken in isClient.
    m_lockFile.open(QIODevice::ReadWrite);
}

bool QtLocalPeer::isClient()
{
    // This process already holds the lock and has been through the listen step, so a repeated call
    // must not try it again.
    if (m_lockFile.isLocked())
        return false;
    if (!m_lockFile.lock(QtLP_Private::QtLockedFile::WriteLock, false))
        return true;

    bool listening = m_server->listen(m_socketName);
    if (!listening && m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A socket left behind by an instance that crashed: we hold the lock,
        // so nobody listens on it any more.
        QLocalServer::removeServer(m_socketName);
        listening = m_server->listen(m_socketName);
    }
    // The result stays false even then: the lock makes this the first instance, though messages
    // cannot reach it.
    if (!listening)
        qWarning("QtSingleCoreApplication: listen on local socket failed, %s",
                 qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &QtLocalPeer::receiveConnection,
            Qt::UniqueConnection);
    return false;
}

bool QtLocalPeer::sendMessage(const QString &message, int timeout)
{
    if (!isClient())
        return false;

    QLocalSocket socket;
    bool connected = false;
    // The first instance takes the lock before it listens, so a client started at the same moment
    // may find no socket yet and tries once more after 250 ms. A timeout of 5000 gives each
    // attempt 2500 ms.
    for (int i = 0; i < 2; ++i) {
        socket.connectToServer(m_socketName);
        connected = socket.waitForConnected(timeout / 2);
        if (connected || i > 0)
            break;
        QThread::msleep(250);
    }
    if (!connected)
        return false;

    const QByteArray text = message.toUtf8();
    QByteArray frame;
    {
        QDataStream ds(&frame, QIODevice::WriteOnly);
        ds.setVersion(QDataStream::Qt_4_8);
        // Writes a four-byte big-endian length and then the bytes, the layout readFrom parses:
        // "hi" becomes 00 00 00 02 68 69.
        ds.writeBytes(text.constData(), uint(text.size()));
    }
    socket.write(frame);
    const bool written = socket.waitForBytesWritten(timeout);
    bool answered = socket.waitForReadyRead(timeout);
    QByteArray ack = socket.read(3);
    // The answer may arrive in pieces. Each wait has the full timeout, so the whole call can last
    // longer than timeout.
    while (answered && ack.size() < 3 && socket.waitForReadyRead(timeout))
        ack += socket.read(3 - ack.size());
    return written && answered && ack == kAck;
}

void QtLocalPeer::receiveConnection()
{
    // Every connection is read as its bytes arrive, so a slow or silent client
    // never blocks the event loop; each one has a bounded time to finish.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (guard)
                readFrom(guard);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ReceiveTimeoutMs, socket, [guard] {
            if (guard && guard->property(kBufferProperty).isValid()) {
                qDebug("QtLocalPeer: Message reception failed \"timed out\"");
                guard->abort();
                guard->deleteLater();
            }
        });
        socket->setProperty(kBufferProperty, QByteArray());
        // Bytes that arrived before readyRead was connected may bring no further signal, so they
        // are read at once.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void QtLocalPeer::readFrom(QLocalSocket *socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray();
    buffer += socket->readAll();
    if (buffer.size() < 4) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // The uchar casts stop a byte of 0x80 or more from being sign-extended where char is signed.
    // Bytes 00 00 01 02 give 258.
    const quint32 length = (quint32(uchar(buffer[0])) << 24) | (quint32(uchar(buffer[1])) << 16) |
                           (quint32(uchar(buffer[2])) << 8) | quint32(uchar(buffer[3]));
    // Has to be tested before the size limit, which would refuse this marker as too long.
    if (length == 0xffffffffu) {
        buffer.resize(4); // a null byte array: an empty message
    } else if (length > MaxMessageSize) {
        qDebug("QtLocalPeer: Message reception failed \"message too long\"");
        socket->setProperty(kBufferProperty, QVariant());
        socket->abort();
        socket->deleteLater();
        return;
    } else if (quint32(buffer.size() - 4) < length) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    // Bytes beyond the announced length are dropped, and the text ends at the first zero byte.
    QByteArray bytes = (length == 0xffffffffu) ? QByteArray() : buffer.mid(4, int(length));
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromUtf8(bytes);

    // Cleared first, so the pending timer does not treat the finished connection as timed out. The
    // answer is written before the signals, so the sender need not wait for the slots to finish.
    socket->setProperty(kBufferProperty, QVariant());
    socket->write(kAck, 3);
    socket->flush();
    socket->disconnectFromServer();
    emit messageCmd(text);
    emit messageReceived(text);
}
