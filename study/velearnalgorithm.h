#pragma once

#include "memorize_item.h"

#include <QObject>

#include <vector>

// Seconds after which a failed item comes back, by the number of right
// answers given since its last failure.
extern const int FAILED_SCHEDULE[3];

// Schedules the positions of one study page: a window of at most 20 items in
// flight, failed items shown again after 5, 15 and 30 seconds, and passed
// items brought back for another look when the window runs low. It knows page
// positions only; its owner maps them to krecords.
//
// Signals are delivered directly: a receiver of finishStudy() may start the
// next page before the emitting call returns.
class VeLearnAlgorithm : public QObject
{
    Q_OBJECT
public:
    VeLearnAlgorithm() = default;

    // One default result per position; init() must follow.
    void setSize(unsigned int n);
    void init();
    // The position to show now, which becomes current; `current` unchanged
    // (possibly -1) when there is nothing to show.
    int next();
    // Answer codes: 1 right, 0 wrong, -1 skipped, 2 level set by hand.
    void pass(int code);
    void moveTo(int index);
    // Reports the items still failed with code 0.
    void stop();
    bool allStudied() const;

    // One result per page position, completed by the owner.
    std::vector<MEMORIZE_ITEM> items;

    const std::vector<int> &activeItems() const { return activeList; }
    const std::vector<int> &failedItems() const { return failedList; }
    const std::vector<int> &passedItems() const { return passedList; }
    const std::vector<int> &skippedItems() const { return skippedList; }
    int currentIndex() const { return current; }
    unsigned int pageSize() const { return size; }

signals:
    void finishStudy();
    void removeItem(int index);
    void passed(uint index, int passed, int noTimes);
    void addItem(int index, int count);

private:
    void passIt(int code);
    void failIt();
    void skipIt();
    void stateChanged(int code);
    int addNewItem(int index);
    void reinter();

    static uint machineNow();
    static uint learnNow();

    std::vector<int> activeList;
    std::vector<int> failedList;
    std::vector<int> passedList;
    std::vector<int> skippedList;
    int nextNew = -1;
    int current = -1;
    unsigned int size = 0;
    int lastReinter = -1;
    unsigned int windowSize = 0;
};
