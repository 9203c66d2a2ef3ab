/*
 * Holds one exam as parallel lists with an entry for each question, all indexed by curIndex.
 * start() resets, stores the settings and draws the page; next(), previous() and moveTo() change
 * the index, and the setters write to the question it points at. The passed and unpassed counts
 * are recounted from the states, the score is computed from those counts, and saveHistory() writes
 * the stored score, so getCurExamCount() has to run before it.
 */
#include "veexamcontroller.h"

#include "veexams.h"
#include "vekrecords.h"
#include "verandom.h"

#include <algorithm>

VeExamController *VeExamController::instance()
{
    static VeExamController *controller = new VeExamController;
    return controller;
}

VeExamController::VeExamController() : VeLearnItemController(nullptr)
{
    reset();
}

VeExamController::~VeExamController() = default;

void VeExamController::start(const QString &book, const QString &kbase, int range, int count,
                             VE_QUESTION_TYPE type)
{
    // The reset comes first because it clears the ids and the total, and because getMoreKrecords()
    // appends to the lists without emptying them.
    reset();
    bookId = book;
    kbaseId = kbase;
    examRange = range;
    totalCount = count;
    examType = type;
    getMoreKrecords();
}

void VeExamController::getMoreKrecords()
{
    if (totalCount > 0)
        VeKrecords::instance()->getKrecordsByLevelKbase(bookId, kbaseId, examRange, totalCount,
                                                        page);
    // The draw may bring fewer questions than requested. From here totalCount is the real number,
    // so the lists match the page and the score is taken out of the questions shown.
    totalCount = int(page.size());
    for (int i = 0; i < totalCount; ++i) {
        states.append(0);
        userAnswers.append(-1);
        rightPositions.append(VeRandom::bounded(4));
    }
}

void VeExamController::reset()
{
    bookId.clear();
    kbaseId.clear();
    curIndex = 0;
    examScore = 0;
    passedCount = 0;
    unpassedCount = 0;
    totalCount = 0;
    states.clear();
    rightPositions.clear();
    userAnswers.clear();
    choiceTexts.clear();
    page.clear();
    choicePool.clear();
}

void VeExamController::stop() {}

bool VeExamController::next()
{
    // At the last question the index stays where it is and the signal is emitted, again on each
    // further call.
    if (curIndex + 1 < totalCount) {
        ++curIndex;
        return true;
    }
    emit lastExam();
    return false;
}

bool VeExamController::previous()
{
    if (curIndex > 0) {
        --curIndex;
        return true;
    }
    emit firstExam();
    return false;
}

bool VeExamController::moveTo(int index)
{
    if (index == curIndex || !inPage(index))
        return false;
    curIndex = index;
    return true;
}

bool VeExamController::isExamFinished() const
{
    // An exam without questions has index 0 and last index -1, so it never counts as finished.
    return curIndex == totalCount - 1;
}

int VeExamController::countStates(int state) const
{
    return int(std::count(states.cbegin(), states.cend(), state));
}

void VeExamController::setPassedCount()
{
    // Only the state is set here; the counts follow from it, so marking the same question right
    // twice still counts it once.
    if (inExam(curIndex))
        states[curIndex] = 1;
    // A question first marked wrong and then right moves between the counts.
    passedCount = countStates(1);
    unpassedCount = countStates(2);
}

void VeExamController::setUnpassedCount()
{
    if (inExam(curIndex))
        states[curIndex] = 2;
    passedCount = countStates(1);
    unpassedCount = countStates(2);
}

int VeExamController::getPassedCount()
{
    // The refreshed field is also what getCurExamCount() reads.
    passedCount = countStates(1);
    return passedCount;
}

int VeExamController::getUnpassedCount()
{
    unpassedCount = countStates(2);
    return unpassedCount;
}

int VeExamController::getCurQuestionState() const
{
    return inExam(curIndex) ? states.at(curIndex) : 0;
}

int VeExamController::getCurRightAnswer() const
{
    return inExam(curIndex) ? rightPositions.at(curIndex) : -1;
}

int VeExamController::getCurUserAnswer() const
{
    return inExam(curIndex) ? userAnswers.at(curIndex) : -1;
}

void VeExamController::setCurUserAnswer(int answer)
{
    if (inExam(curIndex))
        userAnswers[curIndex] = answer;
}

QStringList VeExamController::getCurChoices() const
{
    // The map has entries only for questions whose options were stored; the others give an empty
    // list.
    return choiceTexts.value(curIndex);
}

void VeExamController::setCurChoices(const QStringList &texts)
{
    if (inExam(curIndex))
        choiceTexts.insert(curIndex, texts);
}

int VeExamController::score(int passed, int total)
{
    if (total <= 0)
        return 0;
    // This also caps a passed count above the total. Below it the division rounds down, so 199 of
    // 200 gives 99 and 100 is kept for a full score.
    if (passed >= total)
        return 100;
    // Whole numbers: a float product loses the last percent (69 of 115 is
    // exactly 60, and 0.8695652f * 69 comes out as 59.99).
    return int(qint64(qMax(0, passed)) * 100 / total);
}

int VeExamController::getCurExamCount()
{
    examScore = score(passedCount, totalCount);
    return examScore;
}

int VeExamController::saveHistory(unsigned int elapsedSeconds)
{
    return VeExams::instance()->saveHistory(kbaseId, bookId, totalCount, examScore,
                                            elapsedSeconds);
}
