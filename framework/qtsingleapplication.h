#pragma once

#include "veapplication.h"

#include <QPointer>
#include <QWidget>

class QtLocalPeer;
class QWidget;

// The application object of both programs: runs at most once per user and id.
class QtSingleApplication : public VeApplication
{
    Q_OBJECT
public:
    QtSingleApplication(const QString &id, int &argc, char **argv);
    ~QtSingleApplication() override;

    // Becomes the primary instance for the id (the service product key when
    // empty), or sends "<id>---<arguments joined by ','>" to the one running.
    bool isRunning(const QString &id = QString());
    void setActivationWindow(QWidget *window, bool activateOnMessage = true);
    QWidget *activationWindow() const { return m_activationWindow; }
    QtLocalPeer *peer() const { return m_peer; }

    static QString resolvedId(const QString &id);

public Q_SLOTS:
    bool sendMessage(const QString &message, int timeout);
    bool sendMessage(const QString &message);
    void activateWindow();

Q_SIGNALS:
    void messageReceived(const QString &message);
    void messageCmd(const QString &message);

private:
    void sysInit(const QString &id);

    QtLocalPeer *m_peer = nullptr;
    QPointer<QWidget> m_activationWindow;
};
