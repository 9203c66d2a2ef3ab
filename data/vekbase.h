#pragma once

#include "verank.h"

#include <QList>
#include <QString>

// The level ranges an exam can cover.
enum VE_RANK_SCOPE {
    VE_RANK_SCOPE_FINISHED = 0, // first level of rank 4 to 15
    VE_RANK_SCOPE_ALL = 1,      // 1 to 15
    VE_RANK_SCOPE_LEARNED = 2,  // first level of rank 1 to 15
};

// One kbase as the kbase list caches it, with its settings parsed. A plain
// value: readers get their own copy.
struct VeKbase
{
    QString _id;
    QString name;
    int type = 0;
    int has_guide = 0;
    int pronounced = 0;
    int read_aided = 0;
    QString dict_bkid;
    int new_weight = 10;
    int review_weight = 5;
    int finish_weight = 20;
    QString lang_code;
    QList<VeRank> ranks;
    QList<QString> answer_prefixes;
    QList<QList<int>> review_schemes;
    QList<QList<int>> downgrade_schemes;
    // One view mask per level at index level + 1 (index 0 is the kbase's
    // default); -1 means the level has none.
    QList<int> target_view_schemes;
};
