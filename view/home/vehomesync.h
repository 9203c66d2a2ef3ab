#pragma once

#include <QObject>

// The one place where the home page meets the sync controller: the panels
// connect to this relay's syncEnded(), which carries the controller's
// syncEnded() once the controller is linked in (see vehomesync.cpp).
// Creating the relay creates the sync controller, so that its own login
// receivers are connected before the home page's.
class VeHomeSync : public QObject
{
    Q_OBJECT
public:
    static VeHomeSync *instance();

signals:
    void syncEnded();

private:
    VeHomeSync();
};
