#pragma once

#include "vedatasyncbase.h"

class VeSession;

// A sync job with a session of its own, which follows redirections, and the
// server's MD5 text of the archive being fetched.
class VeDataSync : public VeDataSyncBase
{
    Q_OBJECT
public:
    explicit VeDataSync(SYNC_TYPE type, QObject *parent = nullptr);
    ~VeDataSync() override;

    void cancelSync() override;
    void restart() override;

    VeSession *session() const { return m_session; }
    // A download path on a static-file server chosen by the path when the
    // server list asks for load balancing; else the path for the server domain.
    QString url(const QString &path) const;

    // Kept from the MD5 step until the archive has been applied; the archive
    // is unpacked only when it has this MD5.
    QByteArray md5() const { return m_md5; }
    void setMd5(const QByteArray &md5);

protected:
    VeSession *m_session = nullptr;
    QByteArray m_md5;
};
