#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Writer of the line-based sync text: records joined by "&|", the first record
// naming the sections that follow; a section is a line of field names and one
// line of comma-separated values per row.
class VeSyncText
{
public:
    // One section. escapeMemo: write the "memo" values in the escaped form that a
    // client reads on its first sync ("&amp;", "&dot;", "&ln;").
    static QString section(const QStringList &fields, const QList<QJsonObject> &rows,
                           bool escapeMemo);
    static QString join(const QStringList &names, const QStringList &records);
    // The text of one value. The format has no quoting, so outside the escaped
    // memo form a comma or line break inside a value becomes a blank.
    static QString value(const QJsonValue &value, bool escape);
};
