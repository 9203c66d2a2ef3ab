/*
 * Keeps one running instance per id: isRunning creates the peer on its first call, asks it whether
 * another process is primary and, if so, sends that process this one's arguments. Messages
 * reaching the primary come out as signals and can also bring the activation window to the front.
 * Call isRunning before setActivationWindow, which has nothing to connect to without a peer.
 */
#include "qtsingleapplication.h"

#include "qtlocalpeer.h"
#include "ve.h"
#include "vepref.h"

#include <QWidget>

QtSingleApplication::QtSingleApplication(const QString &, int &argc, char **argv)
    : VeApplication(argc, argv)
{
}

QtSingleApplication::~QtSingleApplication() = default;

QString QtSingleApplication::resolvedId(const QString &id)
{
    if (!id.isEmpty())
        return id;
    VeApplication *app = VeApplication::veInstance();
    if (app && app->pref())
        return app->pref()->serviceProductKey();
    return QString();
}

void QtSingleApplication::sysInit(const QString &id)
{
    m_peer = new QtLocalPeer(this, id);
    connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::messageReceived);
    connect(m_peer, &QtLocalPeer::messageCmd, this, &QtSingleApplication::messageCmd);
}

bool QtSingleApplication::isRunning(const QString &id)
{
    const QString appId = resolvedId(id);
    if (appId.isEmpty())
        return false;
    // The peer is made once and kept, so a later call with another id still asks the peer of the
    // first id.
    if (!m_peer)
        sysInit(appId);
    const bool client = m_peer->isClient();
    if (client)
        sendMessage(appId + QStringLiteral("---") + arguments().join(QLatin1Char(',')), 5000);
    return client;
}

bool QtSingleApplication::sendMessage(const QString &message, int timeout)
{
    if (!m_peer)
        return false;
    return m_peer->sendMessage(message, timeout);
}

bool QtSingleApplication::sendMessage(const QString &message)
{
    return sendMessage(message, 5000);
}

void QtSingleApplication::setActivationWindow(QWidget *window, bool activateOnMessage)
{
    m_activationWindow = window;
    if (!m_peer)
        return;
    // The unique connection keeps repeated calls from raising the window several times for one
    // message.
    if (activateOnMessage)
        connect(m_peer, &QtLocalPeer::messageReceived, this, &QtSingleApplication::activateWindow,
                Qt::UniqueConnection);
    else
        disconnect(m_peer, &QtLocalPeer::messageReceived, this,
                   &QtSingleApplication::activateWindow);
}

void QtSingleApplication::activateWindow()
{
    if (!m_activationWindow)
        return;
    // Clearing just the minimised bit keeps a maximised window maximised.
    m_activationWindow->setWindowState(m_activationWindow->windowState() & ~Qt::WindowMinimized);
    m_activationWindow->raise();
    m_activationWindow->activateWindow();
    Ve::bringWidgetToTop(m_activationWindow);
}
