/*
 * Turns JSON rows into comma- and line-separated sync text. section() writes a header line and one
 * line per row, passing each field through value(), and join() puts the list of names in front of
 * the finished records. As nothing is quoted, value() alone keeps separators out of the data.
 */
#include "vesynctext.h"

QString VeSyncText::value(const QJsonValue &v, bool escape)
{
    QString text;
    if (v.isDouble()) {
        const double d = v.toDouble();
        text = d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    } else if (v.isBool()) {
        text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (v.isObject()) {
        const QJsonObject o = v.toObject();
        // {"$id": "a1"} gives "a1" and {"sec": 5} gives "5"; an object with neither ends as empty
        // text.
        text = o.contains(QStringLiteral("$id")) ? o.value(QStringLiteral("$id")).toString()
                                                 : value(o.value(QStringLiteral("sec")), false);
    } else {
        text = v.toString();
    }
    if (escape) {
        // The ampersand must go first, or the "&" of "&dot;" would be escaped again: "a,b&c"
        // becomes "a&dot;b&amp;c".
        text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        text.replace(QLatin1Char(','), QStringLiteral("&dot;"));
        text.replace(QLatin1Char('\n'), QStringLiteral("&ln;"));
        text.remove(QLatin1Char('\r'));
        return text;
    }
    text.replace(QLatin1Char(','), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // "&|" would split the reply itself.
    text.replace(QStringLiteral("&|"), QStringLiteral("& |"));
    return text;
}

QString VeSyncText::section(const QStringList &fields, const QList<QJsonObject> &rows,
                            bool escapeMemo)
{
    QStringList lines{fields.join(QLatin1Char(','))};
    for (const QJsonObject &row : rows) {
        QStringList values;
        for (const QString &f : fields)
            values << value(row.value(f), escapeMemo && f == QLatin1String("memo"));
        lines << values.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

QString VeSyncText::join(const QStringList &names, const QStringList &records)
{
    return (QStringList{names.join(QLatin1Char(','))} + records).join(QStringLiteral("&|"));
}
