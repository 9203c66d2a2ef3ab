#include "veuploadedrows.h"

#include "vedatabase.h"
#include "vesqlutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Well below SQLite's limit on bound values in one statement.
const int kIdsPerStatement = 500;

} // namespace

QByteArray VeUploadedRows::collect(const QString &query, const QVariantList &values)
{
    const QByteArray json = VeSqlUtil::dataForSync(query, values);
    QVector<qlonglong> ids;
    const QJsonArray rows = QJsonDocument::fromJson(json).array();
    for (const QJsonValue &row : rows) {
        const QJsonValue id = row.toObject().value(QStringLiteral("id"));
        if (id.isDouble())
            ids.append(static_cast<qlonglong>(id.toDouble()));
    }
    QMutexLocker lock(&m_mutex);
    m_ids = ids;
    return json;
}

bool VeUploadedRows::removeSent(const QString &table, const QString &condition,
                                const QVariantList &conditionValues, QString *failedSql)
{
    QVector<qlonglong> ids;
    {
        QMutexLocker lock(&m_mutex);
        ids.swap(m_ids);
    }
    bool ok = true;
    for (int start = 0; start < ids.size(); start += kIdsPerStatement) {
        const int count = qMin(kIdsPerStatement, ids.size() - start);
        QStringList marks;
        for (int i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 AND id IN (%3)")
                                .arg(table, condition, marks.join(QLatin1Char(',')));
        QSqlQuery query(VeDatabase::database());
        query.prepare(sql);
        for (const QVariant &value : conditionValues)
            query.addBindValue(value);
        for (int i = 0; i < count; ++i)
            query.addBindValue(ids.at(start + i));
        if (!query.exec()) {
            ok = false;
            if (failedSql)
                *failedSql = sql;
        }
    }
    return ok;
}
