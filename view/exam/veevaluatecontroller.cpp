/*
 * Runs a vocabulary estimate from the draw of the questions to the history row. start() resets the
 * state and looks up the book ids first, because both the entry counts and the samples are fetched
 * by them. next() then walks the merged page, and the caller reports each right answer through
 * getCurEvaluateCount(), which adds to the running estimate. saveHistory() writes the counters as
 * they stand at that moment.
 */
#include "veevaluatecontroller.h"

#include "vebooks.h"
#include "veestvocabbooks.h"
#include "veestvocabs.h"
#include "vekrecords.h"
#include "verandom.h"

#include <QtGlobal>

namespace {
// The estimate books of a kbase.
constexpr int kBooks = 4;
} // namespace

VeEvaluateController *VeEvaluateController::instance()
{
    static VeEvaluateController controller;
    return &controller;
}

VeEvaluateController::VeEvaluateController() : VeLearnItemController(nullptr)
{
    reset();
}

void VeEvaluateController::reset()
{
    bookId.clear();
    kbaseId.clear();
    // The run starts before its first question, so next() has to be called once to reach index 0.
    curIndex = -1;
    estimateCount = 0;
    passedCount = 0;
    unpassedCount = 0;
    totalCount = 0;
    page.clear();
    choicePool.clear();
    bookIdList.clear();
    sampleSizeList.clear();
    bookCountList.clear();
}

void VeEvaluateController::start(const QString &kbase, int count)
{
    reset();
    kbaseId = kbase;
    // getMoreKrecords() replaces totalCount with the number of questions really drawn;
    // requestedCount keeps the number asked for.
    totalCount = count;
    requestedCount = count;
    getBookIds();
    // Wrong options are topped up from the third book when the run itself
    // holds too few krecords.
    if (bookIdList.size() >= 3)
        bookId = bookIdList[2];
    getBookCounts();
    getMoreKrecords();
}

void VeEvaluateController::getBookIds()
{
    bookIdList = VeEstvocabBooks::instance()->estvocabBookIdsByKbaseId(kbaseId);
}

void VeEvaluateController::getBookCounts()
{
    bookCountList.clear();
    for (const QString &id : bookIdList)
        bookCountList.push_back(VeBooks::instance()->bookById(id).itemCount());
}

std::vector<int> VeEvaluateController::sampleSizesFor(int count)
{
    // The last size takes what the divisions drop, so the four always add up to n: 25 gives 2, 7,
    // 10 and 6.
    const int n = qMax(0, count);
    const int s0 = n / 10;
    const int s1 = 3 * n / 10;
    const int s2 = 4 * n / 10;
    return {s0, s1, s2, n - s0 - s1 - s2};
}

int VeEvaluateController::weight(int bookIndex, int bookCount, int sampleSize)
{
    if (bookIndex < 0 || bookIndex >= kBooks || sampleSize <= 0)
        return 0;
    // Multiplying before the single division keeps the half: 1000 entries and a sample of 6 give
    // 3000 / 12 = 250. The 64-bit product cannot overflow.
    if (bookIndex == kBooks - 1)
        return int(qint64(bookCount) * 3 / (qint64(sampleSize) * 2));
    return bookCount / sampleSize;
}

int VeEvaluateController::insertPosition(int base, int j, int pageSize)
{
    // A full first sample makes b + j one less than the page size, so the
    // first sample's last krecord stays last; a short one makes it larger than
    // the page, and such a draw goes to the end.
    const int position = VeRandom::bounded(qMax(1, base + j));
    return qBound(0, position, pageSize);
}

void VeEvaluateController::getMoreKrecords()
{
    sampleSizeList = sampleSizesFor(totalCount);
    page.clear();
    std::vector<VeKrecord> samples[kBooks];
    for (int i = 0; i < kBooks && std::size_t(i) < bookIdList.size(); ++i) {
        if (sampleSizeList[std::size_t(i)] > 0)
            VeKrecords::instance()->getKrecordsOfRandedOrder(
                bookIdList[std::size_t(i)], samples[i], sampleSizeList[std::size_t(i)], true);
    }

    page = samples[0];
    // With a first sample of 2 the base is 1, so the next item can only go to position 0 and the
    // last one stays last. Without a first sample no item is held last, and base 1 lets the draw
    // reach the end of the page.
    int base = page.empty() ? 1 : sampleSizeList[0] - 1;
    for (int i = 1; i < kBooks; ++i) {
        const std::vector<VeKrecord> &sample = samples[i];
        for (std::size_t j = 0; j < sample.size(); ++j) {
            const int position = insertPosition(base, int(j), int(page.size()));
            page.insert(page.begin() + position, sample[j]);
        }
        // The base grows with the page, so the items of the next sample are spread over all
        // samples merged so far.
        base += int(sample.size());
    }
    totalCount = int(page.size());
}

bool VeEvaluateController::next()
{
    if (curIndex + 1 < totalCount) {
        ++curIndex;
        return true;
    }
    emit allEvaluated();
    return false;
}

bool VeEvaluateController::isEvaluateFinished() const
{
    // True while the last question is still on screen. An empty run has curIndex -1 and total 0,
    // which would also match without the first test.
    return totalCount > 0 && curIndex + 1 == totalCount;
}

int VeEvaluateController::getCurEvaluateCount()
{
    // The question's own book decides the weight, as the merge has mixed the books. Each call adds
    // again, so call it once for a right answer; a book not in the list adds nothing.
    const QString book = item().bkid;
    int index = -1;
    for (std::size_t i = 0; i < bookIdList.size(); ++i) {
        if (bookIdList[i] == book) {
            index = int(i);
            break;
        }
    }
    if (index >= 0 && index < kBooks && std::size_t(index) < bookCountList.size() &&
        std::size_t(index) < sampleSizeList.size())
        estimateCount += weight(index, bookCountList[std::size_t(index)],
                                sampleSizeList[std::size_t(index)]);
    return estimateCount;
}

int VeEvaluateController::saveHistory(unsigned int elapsedSeconds)
{
    return VeEstvocabs::instance()->saveHistory(kbaseId, passedCount, estimateCount,
                                                elapsedSeconds);
}
