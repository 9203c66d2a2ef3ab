#pragma once

#include <QList>
#include <QString>

// One named rank of a kbase and the memory levels (1 to 15) it covers.
struct VeRank
{
    int rank = 0;
    QString name;
    QList<int> levels;
};
