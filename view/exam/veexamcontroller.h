#pragma once

#include "questiontype.h"
#include "velearnitemcontroller.h"

#include <QMap>
#include <QStringList>
#include <QVector>

// The one exam the program runs at a time: the questions drawn from the
// user's memory records of a book, for each question its state (0 not
// answered, 1 right, 2 wrong), the position of the right option, the user's
// answer and the option texts as first shown, the current question, the
// score and the history row of a finished exam. GUI thread only.
class VeExamController : public VeLearnItemController
{
    Q_OBJECT
public:
    static VeExamController *instance();
    ~VeExamController() override;

    // range: 0 finished and known krecords, 1 every learned one, -1 all.
    void start(const QString &bookId, const QString &kbaseId, int range, int count,
               VE_QUESTION_TYPE type);
    void getMoreKrecords();
    void reset();
    void stop();

    int getKrecordsSize() const { return int(page.size()); }
    int getTotalCount() const { return totalCount; }
    bool next();
    bool previous();
    bool moveTo(int index);
    // The current question is the last one.
    bool isExamFinished() const;

    void setPassedCount();
    void setUnpassedCount();
    int getPassedCount();
    int getUnpassedCount();
    int getCurQuestionState() const;
    QVector<int> getQuestionStates() const { return states; }
    int getCurRightAnswer() const;
    int getCurUserAnswer() const;
    void setCurUserAnswer(int answer);
    QStringList getCurChoices() const;
    void setCurChoices(const QStringList &texts);
    // Computes, stores and returns the score of the last counts.
    int getCurExamCount();
    // Writes the exam history row with the last score: 0, or -2 when the row
    // could not be written.
    int saveHistory(unsigned int elapsedSeconds);

    // The score of passed right answers out of total questions: whole
    // percent, rounded down, 100 when all are right, 0 without questions.
    static int score(int passed, int total);

    int range() const { return examRange; }
    QString getBookId() const { return bookId; }
    VE_QUESTION_TYPE questionType() const { return examType; }

signals:
    void firstExam();
    void lastExam();

private:
    VeExamController();
    bool inExam(int index) const { return index >= 0 && index < states.size(); }
    int countStates(int state) const;

    int examRange = 0;
    int passedCount = 0;
    int unpassedCount = 0;
    int totalCount = 0;
    int examScore = 0;
    VE_QUESTION_TYPE examType = VE_QUESTION_TYPE_NORMAL;
    QVector<int> states;
    QVector<int> rightPositions;
    QVector<int> userAnswers;
    QMap<int, QStringList> choiceTexts;
};
