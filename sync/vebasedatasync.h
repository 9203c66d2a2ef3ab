#pragma once

#include "vedatasync.h"

// The path of the edition's base data; the client id follows it.
extern const char GETBASEDATA_URL[];

// Type 1: the edition's base data (the shared tables every user database of
// the edition starts with), fetched with one GET and written in one
// transaction, or not at all.
class VeBaseDataSync : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeBaseDataSync(int type = SYNC_BASE_DATA, QObject *parent = nullptr);

    void doSync() override;
    void restart() override;

    int step() const { return m_step; }
    QString path() const;

private:
    void getBaseData();
    void treatBaseData();

    int m_step = 0;
};
