#pragma once

#include <QString>

// One entry of the dictionary's search history as read from dict_histories.
struct VeHisRecItem
{
    int id = 0;
    QString uid;
    int kbid = 0;
    QString search_string;
    QString answer;
};
