/*
 * Keeps the table that ties a kbase to four book ids: update writes the rows of a server list, and
 * the lookup reads them back as one flat list. Neither keeps state between calls, so a lookup
 * gives what the table holds at that moment.
 */
#include "veestvocabbooks.h"

#include "vedatabase.h"
#include "vesqlutil.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

VeEstvocabBooks *VeEstvocabBooks::instance()
{
    static VeEstvocabBooks books;
    return &books;
}

std::vector<QString> VeEstvocabBooks::estvocabBookIdsByKbaseId(const QString &kbid)
{
    std::vector<QString> ids;
    const QString sql = QStringLiteral("SELECT book1_id, book2_id, book3_id, book4_id"
                                       " FROM estvocabbooks WHERE kbid = ? ORDER BY id");
    QSqlQuery query(VeDatabase::database());
    query.prepare(sql);
    query.addBindValue(kbid);
    if (!query.exec()) {
        qWarning().noquote() << "VeEstvocabBooks::estvocabBookIdsByKbaseId"
                             << query.lastError().text() << ","
                             << QStringLiteral("\"%1\"").arg(sql);
        return ids;
    }
    while (query.next()) {
        // Ids are appended in column order with no marker between rows, so two rows give eight
        // entries and indexes 4 to 7 belong to the second.
        for (int column = 0; column < 4; ++column)
            ids.push_back(query.value(column).toString());
    }
    return ids;
}

int VeEstvocabBooks::update(const QVariant &list)
{
    const QVariantList elements = list.toList();
    int failed = 0;
    for (const QVariant &element : elements) {
        const QMap<QString, QVariant> record = element.toMap();
        QString kbid = VeSqlUtil::mongoId(record.value(QStringLiteral("kbid")));
        // A null string would bind as SQL NULL, and kbid = NULL matches no row; empty text can
        // match.
        if (kbid.isNull())
            kbid = QLatin1String("");
        if (VeSqlUtil::updateRow(QStringLiteral("estvocabbooks"), record,
                                 QStringLiteral("kbid = ?"), {kbid}) != 0)
            ++failed;
    }
    if (failed != 0) {
        qDebug().noquote() << "VeEstvocabBooks::update errorNum = " << failed
                           << ", total =" << elements.size();
    }
    return failed;
}
