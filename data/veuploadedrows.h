#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariantList>
#include <QVector>

// The local ids of the rows one upload carried. Tables whose rows are deleted
// once the server confirms an upload delete only these, so that rows saved
// while the exchange was in flight wait for the next one.
class VeUploadedRows
{
public:
    // The upload JSON of the query (VeSqlUtil::dataForSync); remembers the
    // "id" member of every row it holds, in place of the previous upload's.
    QByteArray collect(const QString &query, const QVariantList &values);
    // Deletes the remembered rows of table that still match condition (its
    // "?" bound to conditionValues) and forgets them. False when a statement
    // failed; failedSql then holds it.
    bool removeSent(const QString &table, const QString &condition,
                    const QVariantList &conditionValues, QString *failedSql = nullptr);

private:
    QMutex m_mutex;
    QVector<qlonglong> m_ids;
};
