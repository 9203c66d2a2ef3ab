#pragma once

#include "vesyncrequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class VeSyncEdition;
class VeSyncState;

// The rows a user syncs: memory records and statistics (the "&|" sync text of
// sync/dynamicData) and the extended user data (favourites, used books, the
// current book, exam and estimate results). Runs under the server's lock.
class VeSyncUserData
{
public:
    VeSyncUserData(VeSyncState &state, const VeSyncEdition &edition);

    // Merges the upload and answers every row changed after last_sync_time.
    QByteArray dynamicData(const QString &uid, const VeSyncRequest &request);
    QJsonObject extendInfo(const QString &uid, const VeSyncRequest &request);
    // Memory rows and all-time statistics for a generated account.
    void seedMems(const QString &uid, int count);
    // The book an account starts with, as if its client had chosen it.
    void seedCurrentBook(const QString &uid, const QString &bookId);

    // A JSON number or a number written as text (uploads carry both).
    static qint64 number(const QJsonValue &value);

private:
    void mergeMems(const QString &uid, const QByteArray &json, quint32 revision);
    void mergeStats(const QString &uid, const QString &kind, bool perKbase, int period,
                    const QByteArray &json, quint32 revision);

    VeSyncState &m_state;
    const VeSyncEdition &m_edition;
};
