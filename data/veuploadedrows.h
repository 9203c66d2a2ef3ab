#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

// The rows one upload carried. When the server confirms the upload, only
// these rows are replaced, and only while they are as they were sent: rows
// saved or changed while the exchange was in flight wait for the next one.
class VeUploadedRows
{
public:
    // The upload JSON of the query (VeSqlUtil::dataForSync) for the user's
    // rows. Remembers, in place of the previous upload, each row's "id" and
    // its values of the columns that tell a changed row (the query must
    // select them), with the user and the database file.
    QByteArray collect(const QString &uid, const QString &query, const QVariantList &values,
                       const QStringList &columns = QStringList());
    // Deletes the remembered rows of table that are unchanged and still match
    // condition (its "?" bound to conditionValues), and forgets them. Nothing
    // is deleted when the upload was another user's or read from another
    // database file. False when a statement failed; failedSql then holds it.
    bool removeSent(const QString &uid, const QString &table, const QString &condition,
                    const QVariantList &conditionValues, QString *failedSql = nullptr);
    // Whether the row (its "id" and the remembered columns) is one the last
    // upload for the user carried, unchanged.
    bool isSent(const QString &uid, const QVariantMap &row);
    void forget();

    // The books of the user's rows of table that the server has not yet
    // confirmed (sync other than 1).
    static QSet<QString> unconfirmedBooks(const QString &table, const QString &uid);

private:
    struct Row
    {
        qlonglong id = 0;
        QStringList values; // in the order of m_columns
    };

    static QString scope(const QString &uid);
    static QString text(const QVariant &value);

    QMutex m_mutex;
    QString m_scope;
    QStringList m_columns;
    QVector<Row> m_rows;
};
