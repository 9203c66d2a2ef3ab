#pragma once

#include "vekrecord.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

// Common base of the controllers that walk through a page of krecords (the
// study, exam and evaluation controllers): the page, the current position and
// the wrong answers of multiple-choice questions.
class VeLearnItemController : public QObject
{
    Q_OBJECT
public:
    explicit VeLearnItemController(QObject *parent = nullptr);

    // The 1-based position on screen, for display.
    int getCurIndex() const { return curIndex + 1; }
    QString getCurKbaseId() const { return kbaseId; }
    // A copy of the page krecord, or a default krecord outside the page.
    VeKrecord item(int index) const;
    VeKrecord item() const { return item(curIndex); }
    // Up to n krecords whose answer and question differ from the current
    // item's, for the wrong options of a choice question.
    QVector<VeKrecord> randomSampling(int n);

    // What two answers are compared by when choosing wrong options: every
    // cleaned meaning, sorted and each once, so the same meanings in another
    // order count as the same answer. A text without meanings is its own key.
    static QString answerKey(const QString &text);

protected:
    bool inPage(int index) const { return index >= 0 && std::size_t(index) < page.size(); }

    QString bookId;
    int curIndex = -1;
    QString kbaseId;
    std::vector<VeKrecord> page;
    std::vector<VeKrecord> choicePool;
    bool changed = false;
};
