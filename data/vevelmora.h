#pragma once

#include <QObject>
#include <QString>

// One edition's row of the table "velmora".
struct VelmoraData
{
    int id = 0;
    QString name;
    QString kbid;
    QString app_key;
    QString bkid;
    QString bookapp_id;
    int version = 0;
};

// The running edition's row, read once it is found and kept for the run.
class VeVelmora : public QObject
{
    Q_OBJECT
public:
    static VeVelmora *instance();

    VelmoraData *velmora();
    QString rootAppId();
    QString defaultKbaseId();
    void getData();

private:
    VeVelmora() = default;
    VelmoraData m_data;
};
