/*
 * Remembers which rows an upload carried, so that after the server's reply just those rows can be
 * deleted if they are still unchanged. collect() runs the query and stores ids, compared values
 * and a scope of user and database file; removeSent() consumes them and isSent() only looks. The
 * mutex guards the remembered state and is not held while queries run.
 */
#include "veuploadedrows.h"

#include "vedatabase.h"
#include "vejson.h"
#include "vesqlutil.h"
#include "vesqlutil_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlQuery>

#include <cmath>

// Contains a newline even for an empty user, so it never equals the empty m_scope left after
// clearing.
QString VeUploadedRows::scope(const QString &uid)
{
    return uid + QLatin1Char('\n') + VeDatabase::instance()->fileName();
}

// Values are compared as the database's text form of them: the upload JSON
// has NULL as "" and every number as a double.
QString VeUploadedRows::text(const QVariant &value)
{
    if (value.isNull())
        return QLatin1String("");
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    // A whole number loses its double form, so 5.0 and 5 both become "5". The limit lies below
    // 2^53, where doubles still hold whole numbers exactly. Strings are left alone: "05" stays
    // "05".
    if (isNumber && value.userType() != QMetaType::QString && std::floor(number) == number &&
        std::fabs(number) < 9.0e15)
        return QString::number(static_cast<qlonglong>(number));
    return value.toString();
}

QByteArray VeUploadedRows::collect(const QString &uid, const QString &query,
                                   const QVariantList &values, const QStringList &columns)
{
    const QByteArray json = VeSqlUtil::dataForSync(query, values);
    QVector<Row> rows;
    for (const QJsonValue &element : VeJson::parse(json).array()) {
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        // Such a row is still part of the returned JSON, but cannot be deleted later.
        if (!id.isDouble())
            continue;
        Row row;
        row.id = static_cast<qlonglong>(id.toDouble());
        for (const QString &column : columns)
            row.values << text(object.value(column).toVariant());
        rows.append(row);
    }
    QMutexLocker lock(&m_mutex);
    m_rows = rows;
    m_columns = columns;
    m_scope = scope(uid);
    return json;
}

bool VeUploadedRows::removeSent(const QString &uid, const QString &table, const QString &condition,
                                const QVariantList &conditionValues, QString *failedSql)
{
    QVector<Row> rows;
    QStringList columns;
    {
        QMutexLocker lock(&m_mutex);
        // Local ids are only meaningful in the file and for the user they
        // were read for.
        if (m_scope == scope(uid)) {
            rows.swap(m_rows);
            columns = m_columns;
        }
        // Forgotten even when the scope differs, so a second call for the same upload deletes
        // nothing.
        m_rows.clear();
        m_scope.clear();
    }
    if (rows.isEmpty())
        return true;

    // condition is inserted without parentheses and must be a plain AND chain; a top-level OR
    // would bypass the id test.
    QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 AND id = ?").arg(table, condition);
    // A row sent with ts 1700 is compared as "1700"; if it has since become 1760, the DELETE
    // matches nothing and the row stays.
    for (const QString &column : columns)
        sql += QStringLiteral(" AND CAST(IFNULL(%1, '') AS TEXT) = ?").arg(column);
    QSqlQuery query(VeDatabase::database());
    if (!query.prepare(sql)) {
        if (failedSql)
            *failedSql = sql;
        return false;
    }
    bool ok = true;
    // A failed row does not stop the others. Values are bound in placeholder order: condition, id,
    // columns.
    for (const Row &row : rows) {
        for (const QVariant &value : conditionValues)
            query.addBindValue(value);
        query.addBindValue(row.id);
        for (const QString &value : row.values)
            query.addBindValue(value);
        if (!query.exec()) {
            ok = false;
            if (failedSql)
                *failedSql = sql;
        }
    }
    return ok;
}

bool VeUploadedRows::isSent(const QString &uid, const QVariantMap &row)
{
    QMutexLocker lock(&m_mutex);
    if (m_scope != scope(uid))
        return false;
    const qlonglong id = row.value(QStringLiteral("id")).toLongLong();
    for (const Row &sent : qAsConst(m_rows)) {
        if (sent.id != id)
            continue;
        for (int i = 0; i < m_columns.size(); ++i) {
            // A column missing from row compares as "", the same as NULL.
            if (text(row.value(m_columns.at(i))) != sent.values.at(i))
                return false;
        }
        return true;
    }
    return false;
}

void VeUploadedRows::forget()
{
    QMutexLocker lock(&m_mutex);
    m_rows.clear();
    m_scope.clear();
}

QSet<QString> VeUploadedRows::unconfirmedBooks(const QString &table, const QString &uid)
{
    QSet<QString> books;
    QSqlQuery query(VeDatabase::database());
    query.prepare(
        QStringLiteral("SELECT bkid FROM %1 WHERE uid = ? AND IFNULL(sync, 0) <> 1").arg(table));
    // A null QString would be bound as SQL NULL, which equals no uid.
    query.addBindValue(VeSqlUtilPrivate::nonNull(uid));
    if (query.exec()) {
        while (query.next())
            books.insert(query.value(0).toString());
    }
    return books;
}
