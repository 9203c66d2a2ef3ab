#pragma once

// What the tests that read the sample edition share: the stand-in sync server
// serving it on a free port, a client for it, the demo account, and logging in
// the way the login sheet does.

#include "syncserverclient.h"
#include "vesyncedition.h"
#include "vesyncserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

class SampleSyncTest : public QObject
{
protected:
    // Starts the server and the client; m_client stays empty if the server fails.
    void startSample()
    {
        m_server.reset(new VeSyncServer);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_client.reset(new SyncClient(m_server->baseUrl()));
    }
    void stopSample()
    {
        m_client.reset();
        m_server->stop();
    }

    static QJsonObject object(const QByteArray &body)
    {
        return QJsonDocument::fromJson(body).object();
    }
    static bool login(SyncClient &client, const QString &email, const QString &password)
    {
        const QByteArray body = SyncClient::form({{"LoginForm[appKey]", "velmora"},
                                                  {"LoginForm[email]", email},
                                                  {"LoginForm[password]", password},
                                                  {"yt0", ""}});
        return object(client.post("sync/login", body).body).value("rtv").toBool();
    }
    bool login(const QString &email, const QString &password)
    {
        return login(*m_client, email, password);
    }
    // The id of the edition's book KEY.
    QString bookId(const QString &key) const
    {
        return VeSyncEdition::objectId(m_server->edition().created(), "book:" + key);
    }

    std::unique_ptr<VeSyncServer> m_server;
    std::unique_ptr<SyncClient> m_client;
    VeSyncAccount m_demo;
};
