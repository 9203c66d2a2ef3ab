#pragma once

#include "questiontype.h"

#include <QObject>
#include <QVariant>
#include <QVector>

struct VeKrecord;
class QuestionBase;
class QWidget;

// The one place where question panels are made. A host hands it a krecord, a
// parent, an options map and a display type; the factory picks the panel
// class, builds the panels held inside it (the real question and the
// distractors of a multiple-choice panel, the prompt lines of a recite
// panel), copies the krecord into it and renders it. Hosts that move one
// panel from krecord to krecord ask it to refill and render the panel again.
//
// Options map keys: "type" (the question type to make instead of the
// krecord's; with a map only 4 and 16 give a panel), "prompts" and
// "interferent" (QVector<VeKrecord>), "maxTryTimes", "rightanswer",
// "useranswer" (int).
class QuestionCreator : public QObject
{
    Q_OBJECT
public:
    static QuestionCreator *instance();

    QuestionBase *create(const VeKrecord &krecord, QWidget *parent, const QVariant &options,
                         VE_QUESTION_DISPLAY_TYPE display);
    bool resetQuestionBaseData(QuestionBase *panel, const VeKrecord &krecord,
                               const QVariant &options);
    QuestionBase *createQuestion(int type, VE_QUESTION_DISPLAY_TYPE display, QWidget *parent);
    void initQuestion(const VeKrecord &krecord, QuestionBase *panel);
    bool canSpeaker(const QString &kbaseId);

signals:
    void showNormalImageFrame(const QString &bookId, int krecordId, int firstShow, bool toNext);

private:
    QuestionCreator();

    // Panels of display type 0 for each krecord whose type has a panel.
    QVector<QuestionBase *> createEmbedded(const QVariant &krecords);
    // Makes, fills and hands over the real question of a multiple-choice panel.
    void setRealQuestion(QuestionBase *choicePanel, const VeKrecord &krecord);
    static void setTargetView(QuestionBase *panel, const VeKrecord &krecord);
    static bool holdsKrecords(const QVariant &value);
};
