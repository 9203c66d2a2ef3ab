/*
 * Decides which page position is shown next and moves positions between the active, failed, passed
 * and skipped lists as answers come in. next() makes a position current and pass() files it; once
 * it is passed or skipped, stateChanged() reports it, checks for the end of the page and refills
 * the window. A failed position stays in failedList until then, and next() offers it again by its
 * reshowTime.
 */
#include "velearnalgorithm.h"

#include "veclock.h"
#include "vesqlutil.h"

#include <algorithm>

const int FAILED_SCHEDULE[3] = {5, 15, 30};

namespace {

bool contains(const std::vector<int> &list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

void appendOnce(std::vector<int> &list, int value)
{
    if (!contains(list, value))
        list.push_back(value);
}

void removeAll(std::vector<int> &list, int value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

// Clock for the reshow times; learnTime comes from learnNow(), a different source, so the two must
// not be compared.
uint VeLearnAlgorithm::machineNow()
{
    return uint(VeClock::currentSecsSinceEpoch());
}

uint VeLearnAlgorithm::learnNow()
{
    return uint(VeSqlUtil::adjustedNowUtc().toSecsSinceEpoch());
}

void VeLearnAlgorithm::setSize(unsigned int n)
{
    items.assign(n, MEMORIZE_ITEM());
    size = n;
}

void VeLearnAlgorithm::init()
{
    activeList.clear();
    failedList.clear();
    passedList.clear();
    skippedList.clear();
    nextNew = -1;
    current = -1;
    lastReinter = -1;
    windowSize = std::min(size, 20u);
    for (unsigned int i = 0; i < windowSize; ++i)
        activeList.push_back(int(i));
    nextNew = int(windowSize);
    emit addItem(0, int(windowSize));
}

int VeLearnAlgorithm::addNewItem(int index)
{
    if (index == -1) {
        // Failed positions take up room in the window: 15 active and 5 failed of 20 leave no slot
        // for a new item.
        if (activeList.size() + failedList.size() >= windowSize || nextNew >= int(size))
            return -1;
        const int added = nextNew;
        emit addItem(added, 1);
        activeList.push_back(added);
        ++nextNew;
        return added;
    }
    if (index < 0 || unsigned(index) >= size)
        return -1;
    emit addItem(index, 1);
    activeList.push_back(index);
    return index;
}

int VeLearnAlgorithm::next()
{
    if (!activeList.empty()) {
        // The item just shown leaves the queue, and so do failed ones, which come back through
        // failedList below.
        if (activeList.front() == current)
            activeList.erase(activeList.begin());
        activeList.erase(std::remove_if(activeList.begin(), activeList.end(),
                                        [this](int p) { return contains(failedList, p); }),
                         activeList.end());
    }

    int chosen = -1;
    const uint now = machineNow();
    for (int p : failedList) {
        if (p == current)
            continue;
        // Strictly later: an item failed at second 100 with a 5 second wait is due from 106 on.
        // The first due entry in list order wins, not the longest overdue.
        if (qint64(items[p].reshowTime) < qint64(now)) {
            activeList.insert(activeList.begin(), p);
            chosen = p;
            break;
        }
    }
    if (chosen < 0) {
        // The only thing left may be the item just failed: show it at once
        // rather than leaving the screen empty for five seconds.
        if (!failedList.empty() && allStudied())
            chosen = failedList.front();
        else if (!activeList.empty())
            chosen = activeList.front();
    }
    if (chosen >= 0)
        current = chosen;
    return current;
}

void VeLearnAlgorithm::pass(int code)
{
    switch (code) {
    case 1:
    case 2:
        passIt(code);
        break;
    case 0:
        failIt();
        break;
    case -1:
        skipIt();
        break;
    default:
        break;
    }
}

void VeLearnAlgorithm::moveTo(int index)
{
    if (index >= 0 && unsigned(index) < size)
        current = index;
}

void VeLearnAlgorithm::failIt()
{
    if (current < 0 || unsigned(current) >= size)
        return;
    MEMORIZE_ITEM &item = items[current];
    ++item.failCount;
    item.reshowTime = int(machineNow() + FAILED_SCHEDULE[0]);
    // Right answers count from the latest failure, so another mistake starts the waits over.
    item.repassCount = 0;
    appendOnce(failedList, current);
    removeAll(passedList, current);
    item.learnTime = learnNow();
}

void VeLearnAlgorithm::passIt(int code)
{
    if (current < 0 || unsigned(current) >= size)
        return;
    MEMORIZE_ITEM &item = items[current];
    if (item.failCount > 0) {
        if (code == 2) {
            item.repassCount = 3;
        } else {
            // First right answer: n is 1, back after 15 seconds; second: n is 2, 30 seconds; the
            // third falls through and passes. After stop() the count starts from -1, which gives n
            // 0 and 5 seconds.
            const int n = ++item.repassCount;
            if (n <= 2) {
                if (allStudied()) {
                    // The item is still in failedList, so stop() reports it with code 0. `item`
                    // must not be used after the signal, whose receiver may have replaced the
                    // items.
                    emit finishStudy();
                    return;
                }
                item.reshowTime = int(machineNow() + FAILED_SCHEDULE[std::max(n, 0)]);
                return;
            }
        }
    }
    item.learnTime = learnNow();
    appendOnce(passedList, current);
    removeAll(failedList, current);
    stateChanged(code);
}

void VeLearnAlgorithm::skipIt()
{
    if (current < 0 || unsigned(current) >= size)
        return;
    appendOnce(skippedList, current);
    removeAll(passedList, current);
    removeAll(failedList, current);
    if (lastReinter == current)
        lastReinter = -1;
    stateChanged(-1);
}

void VeLearnAlgorithm::stateChanged(int code)
{
    if (code == 1 || code == 2)
        emit passed(uint(current), code, items[current].failCount);
    emit removeItem(current);
    // The page is done when passed and skipped positions make it up: with 18 of 20 passed, the
    // other 2 must be the skipped ones.
    if (size - passedList.size() == skippedList.size() && failedList.empty())
        emit finishStudy();
    // The receiver of finishStudy() may have loaded the next page, which has
    // no current item yet: what follows then leaves it as it is.
    removeAll(activeList, current);
    while (addNewItem(-1) != -1) {
    }
    if (activeList.size() + failedList.size() <= 9)
        reinter();
}

void VeLearnAlgorithm::reinter()
{
    std::size_t i = 0;
    if (passedList.size() > std::size_t(unsigned(lastReinter)))
        i = std::size_t(unsigned(lastReinter));
    for (; i < passedList.size(); ++i) {
        const int b = passedList[i];
        if (b == lastReinter || b < 0 || unsigned(b) >= size || contains(activeList, b))
            continue;
        // Announced again with addItem, because removeItem went out when it passed; one item comes
        // back per call.
        addNewItem(b);
        lastReinter = b;
        return;
    }
}

void VeLearnAlgorithm::stop()
{
    // A copy, as receivers of passed() run inside the loop.
    const std::vector<int> failed = failedList;
    for (int p : failed) {
        items[p].repassCount = -1;
        emit passed(uint(p), 0, items[p].failCount);
    }
}

bool VeLearnAlgorithm::allStudied() const
{
    if (nextNew < int(size))
        return false;
    if (passedList.size() + failedList.size() + skippedList.size() < size)
        return false;
    // A failed item without a right answer since its last failure keeps the page open.
    for (int p : failedList) {
        if (items[p].repassCount == 0)
            return false;
    }
    return true;
}
