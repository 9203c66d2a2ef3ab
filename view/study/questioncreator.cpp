/*
 * Panels are built in three steps that must stay in this order: make the panel class, copy the
 * krecord's texts and ids into it, then render it. create() runs all three for a new panel, while
 * resetQuestionBaseData() repeats the last two on an existing one. Panels held inside another
 * panel go through the first two steps only and start without a parent, so whoever receives them
 * has to take them over. The options map decides whether such inner panels are needed and carries
 * the answers given earlier.
 */
#include "questioncreator.h"

#include "blankchoicequestion.h"
#include "choicequestion.h"
#include "examchoicequestion.h"
#include "fillblankquestion.h"
#include "normalquestion.h"
#include "picturequestion.h"
#include "recitequestion.h"
#include "speakerinterface.h"
#include "vekbases.h"
#include "vekrecord.h"

#include <QMetaType>

namespace {

const QString kType = QStringLiteral("type");
const QString kPrompts = QStringLiteral("prompts");
const QString kInterferent = QStringLiteral("interferent");
const QString kMaxTryTimes = QStringLiteral("maxTryTimes");
const QString kRightAnswer = QStringLiteral("rightanswer");
const QString kUserAnswer = QStringLiteral("useranswer");

// Without the key the result is -1, which keeps "not given" apart from a given 0.
int maxTryTimes(const QVariantMap &map)
{
    return map.contains(kMaxTryTimes) ? map.value(kMaxTryTimes).toInt() : -1;
}

} // namespace

QuestionCreator *QuestionCreator::instance()
{
    static QuestionCreator creator;
    return &creator;
}

QuestionCreator::QuestionCreator()
{
    // The lookup by name keeps the registration from being repeated when the type is already known
    // to the meta-type system.
    if (QMetaType::type("QVector<VeKrecord>") == QMetaType::UnknownType)
        qRegisterMetaType<QVector<VeKrecord>>("QVector<VeKrecord>");
}

// Compares the exact stored type, so a missing key, which yields an invalid QVariant, gives false.
// An empty vector still passes and leads to an empty list of inner panels.
bool QuestionCreator::holdsKrecords(const QVariant &value)
{
    return value.userType() == qMetaTypeId<QVector<VeKrecord>>();
}

// Gives an empty panel; the caller still has to fill it with initQuestion(). Type 16 ends in the
// default branch and gives null, because an exam-choice panel needs the krecords of the options
// map and is put together in create().
QuestionBase *QuestionCreator::createQuestion(int type, VE_QUESTION_DISPLAY_TYPE display,
                                              QWidget *parent)
{
    switch (type) {
    case VE_QUESTION_TYPE_NORMAL:
        return new NormalQuestion(display, parent);
    case VE_QUESTION_TYPE_PICTURE: {
        auto *picture = new PictureQuestion(display, parent);
        // A double click on the study screen opens the krecord's detail view.
        if (display == VE_QUESTION_DISPLAY_STUDY)
            connect(picture, &PictureQuestion::imageFrameDoubleClicked, this,
                    &QuestionCreator::showNormalImageFrame);
        return picture;
    }
    case VE_QUESTION_TYPE_FILLBLANK:
        return new FillBlankQuestion(display, parent);
    case VE_QUESTION_TYPE_CHOICE:
        return new ChoiceQuestion(display, parent);
    case VE_QUESTION_TYPE_RECITE:
        return new ReciteQuestion(display, parent);
    case VE_QUESTION_TYPE_BLANKCHOICE:
        return new BlankchoiceQuestion(display, parent);
    default:
        return nullptr;
    }
}

// A krecord whose type has no panel is skipped, so the result can be shorter than the input and
// its indexes need not match. The panels have no parent: the caller must hand them on or delete
// them.
QVector<QuestionBase *> QuestionCreator::createEmbedded(const QVariant &krecords)
{
    QVector<QuestionBase *> panels;
    for (const VeKrecord &k : krecords.value<QVector<VeKrecord>>()) {
        if (QuestionBase *p = createQuestion(k.qtype, VE_QUESTION_DISPLAY_EMBEDDED, nullptr)) {
            initQuestion(k, p);
            panels.append(p);
        }
    }
    return panels;
}

// The mask holds one bit per part of the krecord: 1 question, 2 answer, 4 sound mark. A mask of 5
// therefore targets the question and the sound mark but not the answer.
void QuestionCreator::setTargetView(QuestionBase *panel, const VeKrecord &krecord)
{
    const int mask = VeKbases::instance()->targetViewScheme(krecord.kbid, krecord.mem.level);
    panel->targetQuestion = mask & 1;
    panel->targetAnswer = mask & 2;
    panel->targetSoundMark = mask & 4;
}

void QuestionCreator::setRealQuestion(QuestionBase *choicePanel, const VeKrecord &krecord)
{
    auto *choice = qobject_cast<ExamChoiceQuestion *>(choicePanel);
    QuestionBase *real = createQuestion(krecord.qtype, VE_QUESTION_DISPLAY_EMBEDDED, nullptr);
    // Either the host panel is no exam-choice panel or the krecord's type has no panel. The new
    // panel has no owner yet, so it is deleted here; deleting null does nothing.
    if (!choice || !real) {
        delete real;
        return;
    }
    choice->setRealQuestion(real);
    initQuestion(krecord, real);
    // The real question is asked, so it takes the target view although it is
    // never shown itself.
    setTargetView(real, krecord);
}

QuestionBase *QuestionCreator::create(const VeKrecord &krecord, QWidget *parent,
                                      const QVariant &options, VE_QUESTION_DISPLAY_TYPE display)
{
    // The cast turns a negative type into a very large number, so one comparison rejects both
    // ends: -1 becomes 4294967295. Types 6 to 15 pass here but get no panel from createQuestion().
    if (quint32(krecord.qtype) > VE_QUESTION_TYPE_EXAMCHOICE)
        return nullptr;

    QuestionBase *panel = nullptr;
    QVariantMap map;
    if (!options.isValid()) {
        panel = createQuestion(krecord.qtype, display, parent);
    } else {
        map = options.toMap();
        const int type = map.contains(kType) ? map.value(kType).toInt() : krecord.qtype;
        if (type == VE_QUESTION_TYPE_RECITE) {
            // The panel class follows the krecord's own qtype even though the map asked for type
            // 4. The cast below can therefore fail, and then the prompt panels, which nobody owns,
            // are deleted.
            panel = createQuestion(krecord.qtype, display, parent);
            if (panel && display == VE_QUESTION_DISPLAY_STUDY && holdsKrecords(map.value(kPrompts))) {
                const QVector<QuestionBase *> prompts = createEmbedded(map.value(kPrompts));
                if (auto *recite = qobject_cast<ReciteQuestion *>(panel))
                    recite->setPrompts(prompts);
                else
                    qDeleteAll(prompts);
            }
        } else if (type == VE_QUESTION_TYPE_EXAMCHOICE) {
            // Checked before the panel is made, so that this early return leaves nothing behind to
            // delete.
            if (!holdsKrecords(map.value(kInterferent)))
                return nullptr;
            auto *choice = new ExamChoiceQuestion(display, parent);
            connect(choice, &ExamChoiceQuestion::imageFrameDoubleClicked, this,
                    &QuestionCreator::showNormalImageFrame);
            choice->setMaxTrytimes(maxTryTimes(map));
            // The real question carries the krecord's content here. The later initQuestion() on
            // the outer panel returns at its type check, since a questionType of 16 does not equal
            // a stored qtype of 0 to 5.
            setRealQuestion(choice, krecord);
            choice->setInterferentQuestion(createEmbedded(map.value(kInterferent)));
            panel = choice;
        }
        if (panel) {
            // Both answers are set before render(), so the panel can already use them while it
            // builds its view. An absent key leaves the panel's default of -1.
            if (map.contains(kRightAnswer))
                panel->rightAnswer = map.value(kRightAnswer).toInt();
            if (map.contains(kUserAnswer))
                panel->userAnswer = map.value(kUserAnswer).toInt();
        }
    }
    if (!panel)
        return nullptr;
    initQuestion(krecord, panel);
    SpeakerInterface::clearQueue();
    panel->render();
    return panel;
}

// Refills a panel without making a new one, so the panel's class and display type stay as they
// are. For a panel other than exam-choice, initQuestion() copies nothing if the new krecord has
// another qtype; a host that moves between types needs a new panel from create().
bool QuestionCreator::resetQuestionBaseData(QuestionBase *panel, const VeKrecord &krecord,
                                            const QVariant &options)
{
    if (!panel)
        return false;
    const QVariantMap map = options.toMap();
    if (panel->questionType == VE_QUESTION_TYPE_EXAMCHOICE) {
        auto *choice = qobject_cast<ExamChoiceQuestion *>(panel);
        if (choice && holdsKrecords(map.value(kInterferent))) {
            // Makes a fresh real question instead of refilling the old one, because the next
            // krecord may have another type and so need another panel class.
            setRealQuestion(choice, krecord);
            choice->setMaxTrytimes(maxTryTimes(map));
            choice->setInterferentQuestion(createEmbedded(map.value(kInterferent)));
        }
    } else {
        initQuestion(krecord, panel);
        if (panel->questionType == VE_QUESTION_TYPE_RECITE &&
            panel->displayType == VE_QUESTION_DISPLAY_STUDY && holdsKrecords(map.value(kPrompts))) {
            // The prompt panels are made only after the cast has succeeded, so none are left
            // without a receiver.
            if (auto *recite = qobject_cast<ReciteQuestion *>(panel))
                recite->setPrompts(createEmbedded(map.value(kPrompts)));
        }
    }
    // The panel still carries the answers of the krecord it showed before. They are cleared first,
    // so that a map without these keys does not leave old answers on the new question.
    panel->rightAnswer = -1;
    panel->userAnswer = -1;
    if (options.isValid()) {
        if (map.contains(kRightAnswer))
            panel->rightAnswer = map.value(kRightAnswer).toInt();
        if (map.contains(kUserAnswer))
            panel->userAnswer = map.value(kUserAnswer).toInt();
    }
    SpeakerInterface::clearQueue();
    panel->render();
    return true;
}

void QuestionCreator::initQuestion(const VeKrecord &krecord, QuestionBase *panel)
{
    // A panel takes only krecords of its own type; on a mismatch it keeps its fields untouched and
    // the caller is not told.
    if (!panel || panel->questionType != krecord.qtype)
        return;
    panel->answer = krecord.answer.trimmed();
    panel->question = krecord.question.trimmed();
    panel->notes = krecord.notes.trimmed();
    panel->soundMark = krecord.notes1.trimmed();
    panel->pictures = krecord.notes1.trimmed();
    panel->kbaseId = krecord.kbid;
    panel->krecordId = krecord.id;
    panel->objectId = krecord._id;
    panel->refId = krecord.ref_id;
    panel->bookId = krecord.bkid;
    panel->order = krecord.ord;
    panel->canSpeak = canSpeaker(krecord.kbid);
    // Only study panels get their target flags here. An embedded panel keeps them all false unless
    // setRealQuestion() sets them.
    if (panel->displayType == VE_QUESTION_DISPLAY_STUDY)
        setTargetView(panel, krecord);
}

bool QuestionCreator::canSpeaker(const QString &kbaseId)
{
    // A krecord without a kbase counts as pronounceable, whereas an id that finds no kbase, seen
    // by the empty _id below, does not.
    if (kbaseId.isEmpty())
        return true;
    // Read from the kbase list each time, so that a kbase that arrived by a
    // later sync is pronounced without a restart.
    const VeKbase kbase = VeKbases::instance()->kbaseById(kbaseId);
    return !kbase._id.isEmpty() && kbase.pronounced != 0;
}
