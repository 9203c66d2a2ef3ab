#pragma once

#include "velearnitemcontroller.h"

#include <QString>

#include <vector>

// Estimates the size of the user's vocabulary in a kbase. The kbase's four
// estimate books each give a sample of N krecords (a tenth, three tenths,
// four tenths and the rest); the samples are merged into one shuffled run of
// questions, and each right answer adds the number of book entries its
// question stands for. The evaluation sheet keeps the right and wrong counts
// here and saves the result into the estimate history.
class VeEvaluateController : public VeLearnItemController
{
    Q_OBJECT
public:
    static VeEvaluateController *instance();

    void start(const QString &kbaseId, int count);
    void reset();
    void stop() {}
    void getBookIds();
    void getBookCounts();
    void getMoreKrecords();

    // To the next question; past the last one emits allEvaluated() instead.
    bool next();
    bool isEvaluateFinished() const;
    int getTotalCount() const { return totalCount; }
    int getTotalOrg() const { return requestedCount; }
    int getPassedCount() const { return passedCount; }
    void setPassedCount(int count) { passedCount = count; }
    int getUnpassedCount() const { return unpassedCount; }
    void setUnpassedCount(int count) { unpassedCount = count; }
    // Adds the current question's weight and returns the new estimate.
    int getCurEvaluateCount();
    int estimate() const { return estimateCount; }
    // One row of the estimate history: 0, or -2 when it could not be written.
    int saveHistory(unsigned int elapsedSeconds);

    const std::vector<QString> &bookIds() const { return bookIdList; }
    const std::vector<int> &sampleSizes() const { return sampleSizeList; }
    const std::vector<int> &bookCounts() const { return bookCountList; }
    const std::vector<VeKrecord> &questions() const { return page; }

    // s0..s3 for N questions.
    static std::vector<int> sampleSizesFor(int count);
    // Entries of the book at that position that one right answer stands for:
    // c / s, for the fourth book 3c / 2s; 0 without a sample or outside the
    // four books.
    static int weight(int bookIndex, int bookCount, int sampleSize);
    // Where item j of a sample goes when b is the base of the merge: before a
    // random position below b + j, never past the end of the page.
    static int insertPosition(int base, int j, int pageSize);

signals:
    void allEvaluated();

private:
    VeEvaluateController();

    int passedCount = 0;
    int unpassedCount = 0;
    int totalCount = 0;
    int requestedCount = 0;
    int estimateCount = 0;
    std::vector<QString> bookIdList;
    std::vector<int> sampleSizeList;
    std::vector<int> bookCountList;
};
