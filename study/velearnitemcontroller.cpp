/*
 * Picks the wrong options of a choice question from krecords of one kbase, gathered once into
 * `choicePool` and reused while it is not empty. `answerKey` decides which krecords are too close
 * to the current item to serve.
 */
#include "velearnitemcontroller.h"

#include "splitanswer.h"
#include "vekrecords.h"
#include "verandom.h"

#include <QSet>

VeLearnItemController::VeLearnItemController(QObject *parent) : QObject(parent) {}

VeKrecord VeLearnItemController::item(int index) const
{
    return inPage(index) ? page[std::size_t(index)] : VeKrecord();
}

QString VeLearnItemController::answerKey(const QString &text)
{
    QStringList meanings;
    for (const QString &piece : splitAnswer_internal(text)) {
        const QString cleaned = cleanAnswerMeaning(piece.trimmed());
        if (!cleaned.isEmpty())
            meanings.append(cleaned);
    }
    // The meanings b, a, b become a, b here and in the sort below, so they give the same key as a,
    // b.
    meanings.removeDuplicates();
    if (meanings.isEmpty())
        return text;
    meanings.sort();
    // A separator no meaning can hold, so ["a, b"] and ["a", "b"] differ.
    return meanings.join(QChar(0xFFFF));
}

QVector<VeKrecord> VeLearnItemController::randomSampling(int n)
{
    QVector<VeKrecord> result;
    if (!inPage(curIndex))
        return result;
    const VeKrecord current = page[std::size_t(curIndex)];

    if (choicePool.empty()) {
        const QString kbase = kbaseId.isEmpty() ? current.kbid : kbaseId;
        for (const VeKrecord &k : page) {
            if (k.kbid == kbase)
                choicePool.push_back(k);
        }
        // With 19 krecords or fewer the page alone gives too little choice, so the store is asked
        // for more of this kbase.
        if (choicePool.size() <= 19 && !kbase.isEmpty() && kbase != VeKrecord::noId()) {
            std::vector<int> ids;
            ids.reserve(choicePool.size());
            for (const VeKrecord &k : choicePool)
                ids.push_back(k.id);
            VeKrecords::instance()->prepareChoiceItems(bookId, kbase, ids, choicePool);
        }
    }
    // The pool normally holds the current item too, so it must be larger than n: asking for 3 from
    // a pool of 3 gives an empty result.
    if (n <= 0 || choicePool.size() <= std::size_t(n))
        return result;

    QSet<QString> usedIds{current.ref_id, current._id};
    const QString answer = answerKey(current.answer);
    const QString question = answerKey(current.question);

    auto tryCandidate = [&](const VeKrecord &k) {
        if (usedIds.contains(k.ref_id) || usedIds.contains(k._id))
            return;
        if (answerKey(k.answer) == answer || answerKey(k.question) == question)
            return;
        usedIds.insert(k.ref_id);
        usedIds.insert(k._id);
        result.append(k);
    };

    const int poolSize = int(choicePool.size());
    // Draws may hit the same krecord again, which `usedIds` rejects. The limit of 200 ends the
    // loop when few krecords qualify, and the sweep below then finds those the draws missed.
    for (int draw = 0; draw < 200 && result.size() < n; ++draw)
        tryCandidate(choicePool[std::size_t(VeRandom::bounded(poolSize))]);
    for (int i = 0; i < poolSize && result.size() < n; ++i)
        tryCandidate(choicePool[std::size_t(i)]);
    return result;
}
