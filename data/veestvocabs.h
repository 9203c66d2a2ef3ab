#pragma once

#include "veuploadedrows.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Results of vocabulary evaluations in "estvocabs". A row stays until the
// server has confirmed the upload that carried it.
class VeEstvocabs : public QObject
{
    Q_OBJECT
public:
    static VeEstvocabs *instance();

    // One row for the current user with sync 0: 0 saved, -2 the insert failed.
    int saveHistory(const QString &kbid, int finish, int quantity, unsigned elapsed);
    // Deletes the current user's rows with sync 0 that the last dataForSync
    // carried; rows saved since then stay for the next upload.
    void removeLocal();
    // The user's unconfirmed rows as upload JSON; empty when none.
    QByteArray dataForSync(const QString &uid);

private:
    VeEstvocabs() = default;
    VeUploadedRows m_sent;
};
