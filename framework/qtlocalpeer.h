#pragma once

#include "qtlockedfile.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The socket and lock pair of one single-instance id. The primary instance
// holds the lock and listens; any later process sends it a message.
class QtLocalPeer : public QObject
{
    Q_OBJECT
public:
    // Longest message the primary instance accepts; a longer announcement
    // drops the connection.
    static constexpr quint32 MaxMessageSize = 64 * 1024;
    // How long a connection may take to deliver its message.
    static constexpr int ReceiveTimeoutMs = 5000;

    QtLocalPeer(QObject *parent = nullptr, const QString &appId = QString());

    bool isClient();
    bool sendMessage(const QString &message, int timeout);
    QString applicationId() const { return m_id; }
    QString socketName() const { return m_socketName; }
    QString lockFileName() const { return m_lockFile.fileName(); }

    // The socket name of an id; the letters of its prefix come from
    // prefixSource when one is given, else from the id.
    static QString socketNameFor(const QString &id, const QString &prefixSource = QString());

Q_SIGNALS:
    void messageReceived(const QString &message);
    void messageCmd(const QString &message);

public Q_SLOTS:
    void receiveConnection();

private:
    void readFrom(QLocalSocket *socket);

    QString m_id;
    QString m_socketName;
    QLocalServer *m_server = nullptr;
    QtLP_Private::QtLockedFile m_lockFile;
};
