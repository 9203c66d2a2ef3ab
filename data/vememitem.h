#pragma once

#include <QString>
#include <QtGlobal>

// The memory row of a krecord as it is read together with the krecord. A
// krecord that has no memory row (an outer join without a match) keeps these
// defaults: level 0 and an empty key.
struct VeMemItem
{
    qint32 id = 0;
    qint32 level = 0;
    qint32 df = 0;
    QString memo;
    quint32 ts = 0;
    QString krid;
    QString krid0;
    QString krid1;
    QString krid2;
    QString krid3;

    bool operator==(const VeMemItem &other) const
    {
        return id == other.id && level == other.level && df == other.df && memo == other.memo &&
               ts == other.ts && krid == other.krid && krid0 == other.krid0 &&
               krid1 == other.krid1 && krid2 == other.krid2 && krid3 == other.krid3;
    }
    bool operator!=(const VeMemItem &other) const { return !(*this == other); }
};
