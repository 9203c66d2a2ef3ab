#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>

// How many krecords of a kbase or a book sit in one learning rank.
struct VeRankCountInfo
{
    qint32 count = 0;
    QString name; // the rank's display name
};

// Rank to count; rank -2 (difficult krecords) overlaps the others. Travels
// between threads inside a QVariant under the type name "RANK_COUNT_MAP".
typedef QMap<int, VeRankCountInfo> RANK_COUNT_MAP;

Q_DECLARE_METATYPE(RANK_COUNT_MAP)
