#pragma once

#include "veuploadedrows.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Results of finished exams in "exams". A row stays until the server has
// confirmed the upload that carried it.
class VeExams : public QObject
{
    Q_OBJECT
public:
    static VeExams *instance();

    // One row for the current user with sync 0: 0 saved, -2 the insert failed.
    int saveHistory(const QString &kbid, const QString &bkid, int count, int score,
                    unsigned elapsed);
    // Deletes the current user's rows with sync 0 that the last dataForSync
    // carried; rows saved since then stay for the next upload.
    void removeLocal();
    // The user's unconfirmed rows as upload JSON; empty when none.
    QByteArray dataForSync(const QString &uid);

private:
    VeExams() = default;
    VeUploadedRows m_sent;
};
