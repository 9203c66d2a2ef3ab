/*
 * Builds the option maps that question panels are filled from, with string keys for the try limit,
 * the right answer and the user's answer. examChoice() extends the map of choice(), while
 * examRecite() writes just the keys its case needs.
 */
#include "exampaneloptions.h"

#include "vekrecord.h"
#include "velearnitemcontroller.h"

namespace ExamPanelOptions {

QVariantMap choice(VeLearnItemController *controller, int maxTryTimes)
{
    QVariantMap map;
    map.insert(QStringLiteral("type"), int(VE_QUESTION_TYPE_EXAMCHOICE));
    // Without a controller the entry is still present, as an empty list.
    map.insert(QStringLiteral("interferent"),
               QVariant::fromValue(controller ? controller->randomSampling(3)
                                              : QVector<VeKrecord>()));
    map.insert(QStringLiteral("maxTryTimes"), maxTryTimes);
    return map;
}

QVariantMap examChoice(VeLearnItemController *controller, bool review, int rightPosition,
                       int userAnswer)
{
    QVariantMap map = choice(controller, review ? 0 : 1);
    map.insert(QStringLiteral("rightanswer"), rightPosition);
    map.insert(QStringLiteral("useranswer"), userAnswer);
    return map;
}

QVariantMap examRecite(bool review, int state)
{
    // Review sets no maxTryTimes; the mark lies in the pair of answers. State 2 gives 1 and 2,
    // which differ, state 1 gives 1 and 1, which agree, and other states give -1 with no right
    // answer.
    QVariantMap map;
    if (!review) {
        map.insert(QStringLiteral("maxTryTimes"), 1);
    } else if (state == 2) {
        map.insert(QStringLiteral("rightanswer"), 1);
        map.insert(QStringLiteral("useranswer"), 2);
    } else if (state == 1) {
        map.insert(QStringLiteral("rightanswer"), 1);
        map.insert(QStringLiteral("useranswer"), 1);
    } else {
        map.insert(QStringLiteral("useranswer"), -1);
    }
    return map;
}

VE_QUESTION_DISPLAY_TYPE examDisplay(int panelType)
{
    return panelType == VE_QUESTION_TYPE_EXAMCHOICE || panelType == VE_QUESTION_TYPE_RECITE
               ? VE_QUESTION_DISPLAY_EXAM
               : VE_QUESTION_DISPLAY_STUDY;
}

} // namespace ExamPanelOptions
