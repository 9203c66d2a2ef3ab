#pragma once

#include <QNetworkAccessManager>

// The program's one network access manager. Every VeSession sends through it,
// so its cookie jar carries the server login for all of them. Made on first
// use on the GUI thread; released once at exit.
class NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    static NetworkAccessManager *instance();
    static void release();

public slots:
    void loadSettings();

private:
    NetworkAccessManager();
    ~NetworkAccessManager() override;
};
