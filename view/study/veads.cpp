/*
 * Holds one shared message list and a position in it; clear() resets both before it emits, so a
 * directly connected slot finds the list empty.
 */
#include "veads.h"

#include "apppref.h"

VeAds *VeAds::instance()
{
    static VeAds ads;
    return &ads;
}

VeAds::VeAds()
{
    connect(AppPref::instance(), &AppPref::currentUserChanged, this, &VeAds::clear);
}

void VeAds::clear()
{
    messages.clear();
    current = -1;
    emit currentChanged(-1);
}

void VeAds::popMsg()
{
    if (current < 0 || current >= messages.size())
        return;
    messages.removeAt(current);
    if (current >= messages.size())
        current = 0;
}
