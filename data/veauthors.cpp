/*
 * Hands each author record to the shared row writer for "authors", through one process-wide
 * object.
 */
#include "veauthors.h"

#include "vesqlutil.h"

VeAuthors *VeAuthors::instance()
{
    static VeAuthors authors;
    return &authors;
}

int VeAuthors::update(const QMap<QString, QVariant> &record)
{
    return VeSqlUtil::updateRow(QStringLiteral("authors"), record, QString(), QVariantList());
}
