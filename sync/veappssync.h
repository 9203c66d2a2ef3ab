#pragma once

#include "vedatasync.h"

// Type 3: the book-app catalogue and the apps' pictures, two zip archives
// each fetched only when its MD5 file on the server differs from the stored
// copy. The catalogue is written whole in one transaction, or not at all.
class VeAppsSync : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeAppsSync(int type = SYNC_APPS, QObject *parent = nullptr);

    void doSync() override;
    void restart() override;
    bool changedData() const override { return m_appsChanged; }
    int state() const { return m_state; }

private:
    void getAppsInfoMd5();
    void treatAppsInfoMd5();
    void getAppsInfo();
    void treatAppsInfo();
    void getAppsImgMd5();
    void treatAppsImgMd5();
    void getAppsImg();
    void treatAppsImg();
    void finish();
    QString filePath(const char *name, const char *suffix) const;

    int m_state = 0;
    bool m_appsChanged = false;
};
