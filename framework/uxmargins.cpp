/*
 * Converts window margins between four numbers and one comma-separated text; parse() uses format()
 * to recognise values that are already set.
 */
#include "uxmargins.h"

#include <QStringList>

namespace UxMargins {

QString format(int top, int right, int bottom, int left)
{
    return QStringLiteral("%1,%2,%3,%4").arg(top).arg(right).arg(bottom).arg(left);
}

bool parse(const QString &text, int &top, int &right, int &bottom, int &left)
{
    if (text.isEmpty() || text == format(top, right, bottom, left))
        return false;
    // Empty parts are kept, so "1,,3,4" still has four and sets right to 0.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    top = parts.at(0).toInt();
    right = parts.at(1).toInt();
    bottom = parts.at(2).toInt();
    left = parts.at(3).toInt();
    return true;
}

} // namespace UxMargins
