#pragma once

#include "vedatasync.h"

// Type 7: one exchange of memory records and study statistics. The upload
// carries the user's unconfirmed rows; the reply (the "&|" sync text) carries
// every row changed on the server since the last sync time, and the new time.
// A reply is applied whole, in one transaction, or not at all.
class VeMemSync : public VeDataSync
{
    Q_OBJECT
public:
    explicit VeMemSync(int type = SYNC_MEMS, QObject *parent = nullptr);

    void doSync() override;
    void restart() override;

    int step() const { return m_step; }

    // The form body of the upload for a user (header first).
    QByteArray uploadBody(const QString &uid) const;
    // Applies a reply text in one transaction: 1 applied, 0 the reply had no
    // memory section or a table refused it (nothing kept), -1 the server
    // says the login expired.
    int applyReply(const QByteArray &reply, const QString &uid);

private:
    void commitMems();
    void treatMems();

    int m_step = 0;
};
