/*
 * Shows a question, its sound mark, its answer and its notes, and hides or reveals the answer on
 * demand. The first render builds the widgets for the display type, and later renders only refill
 * them, so one panel can serve many items. Clicks on the labels come in through eventFilter and
 * end in showAnswer or speak. showAnswer updates the labels first and then hands over to
 * QuestionBase, which records the state and emits the signals. Text to be recalled is always
 * placed in answerLabel, so the hiding code need not know which side of the card it is.
 */
#include "normalquestion.h"

#include "apppref.h"
#include "speakerinterface.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Put in front of the sample sentences by setNotes, since a label has no other way to receive
// rules for the classes and ids inside its text.
const char kDetailStyle[] =
    "<style type=\"text/css\">#notes_samples p{line-height:1.2em; margin-top:0px;"
    "margin-bottom:6px;} p.site{color:#909090;}</style>";

// Read from the preferences at each use, so a change of the switch counts from the next reveal.
// Without a stored value reading aloud is on.
bool autoRead()
{
    return AppPref::instance()->value(QStringLiteral("autoread"), true).toBool();
}

// setLayout gives the frame ownership of the layout and makes it the parent of the widgets inside,
// including those created without one. The frame itself has no parent until the caller places it.
QFrame *frameFor(QLayout *layout)
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::NoFrame);
    frame->setLayout(layout);
    return frame;
}

// Re-arms a label for a click: a target text toggles the answer and is not
// selectable; any other text is selectable and ignores clicks.
void armLabel(QLabel *label, QObject *filter, bool target, bool filterAnyway)
{
    // Labels are re-armed at each render, so a label that was a target for the previous item must
    // first lose its filter.
    label->removeEventFilter(filter);
    label->setCursor(Qt::ArrowCursor);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (target) {
        label->installEventFilter(filter);
        label->setCursor(Qt::PointingHandCursor);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    } else if (filterAnyway) {
        // Used for the sound mark: eventFilter has to see clicks on it even when it is not a
        // target, because they play the pronunciation.
        label->installEventFilter(filter);
    }
}

} // namespace

NormalQuestion::NormalQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_NORMAL;
}

NormalQuestion::~NormalQuestion()
{
    // Leaving a panel silences its pronunciation.
    if (displayType != VE_QUESTION_DISPLAY_EMBEDDED)
        SpeakerInterface::cancel(QString(), displayType);
}

void NormalQuestion::speak()
{
    SpeakerInterface::speak(objectId, displayType);
}

// The button is null until buildWidgets has run, and stays null in a panel built without sound.
void NormalQuestion::setSupportHotKey(bool on)
{
    QuestionBase::setSupportHotKey(on);
    if (speakerButton)
        speakerButton->setToolTip(on ? tr("hotKey: R/r") : QString());
}

void NormalQuestion::autoReadChanged(bool on)
{
    AppPref::instance()->setValue(QStringLiteral("autoread"), on, false);
}

// Needs speakerButton and soundMarkLabel to exist, which buildWidgets ensures by calling it only
// when the label was made. The auto-read switch is optional.
QLayout *NormalQuestion::buildSoundRow()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 2, 0, 2);
    row->addSpacing(4);
    row->addWidget(speakerButton);
    row->addSpacing(4);
    row->addWidget(soundMarkLabel);
    row->addStretch();
    if (autoReadSwitch) {
        row->addWidget(autoReadSwitch, 0, Qt::AlignVCenter);
        row->addSpacing(10);
    }
    return row;
}

// Runs its body once, with answerLabel as the mark that it has. It is called from render and not
// from the constructor because canSpeak, which belongs to the item, decides part of the layout.
void NormalQuestion::buildWidgets()
{
    if (answerLabel)
        return;
    const bool study = displayType == VE_QUESTION_DISPLAY_STUDY;
    const bool detail = displayType == VE_QUESTION_DISPLAY_DETAIL;
    // Has to come before the layout is put together, as it may create briefNotes, which is added
    // below only if it exists.
    createPublicUI();

    answerLabel = new QLabel(this);
    answerLabel->setObjectName(QStringLiteral("a_normal"));
    answerLabel->setWordWrap(true);
    questionLabel = new QLabel(this);
    questionLabel->setObjectName(QStringLiteral("q_normal"));
    questionLabel->setWordWrap(true);
    questionLabel->installEventFilter(this);
    questionLabel->setCursor(Qt::PointingHandCursor);

    // The study screen gets the sound widgets whatever its first item is, because a later item may
    // have sound; render then only shows or hides them.
    if (study || canSpeak) {
        soundMarkLabel = new QLabel(this);
        soundMarkLabel->setObjectName(QStringLiteral("soundmark_normal"));
        soundMarkLabel->installEventFilter(this);
        speakerButton = new QToolButton(this);
        speakerButton->setObjectName(QStringLiteral("speaker"));
        speakerButton->setToolTip(tr("hotKey: R/r"));
        connect(speakerButton, &QToolButton::clicked, this, &NormalQuestion::speak);
        if (study) {
            autoReadSwitch = new QToolButton(this);
            autoReadSwitch->setObjectName(QStringLiteral("autoReadSwitch"));
            autoReadSwitch->setCheckable(true);
            autoReadSwitch->setChecked(autoRead());
            connect(autoReadSwitch, &QToolButton::toggled, this, &NormalQuestion::autoReadChanged);
        }
    }

    if (study) {
        questionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    } else if (detail) {
        answerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        questionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (soundMarkLabel)
            soundMarkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    auto *main = new QVBoxLayout;
    main->setContentsMargins(detail ? 4 : 10, 0, 0, 0);
    if (study) {
        auto *questionRow = new QHBoxLayout;
        questionRow->setContentsMargins(0, 0, 0, 0);
        questionRow->addWidget(questionLabel, 1);
        main->addLayout(questionRow);
    } else {
        main->addWidget(questionLabel);
    }
    if (soundMarkLabel)
        main->addLayout(buildSoundRow());
    main->addWidget(answerLabel);
    if (study) {
        main->addSpacing(8);
        // The layout is what finally gives briefNotes a parent, once frameFor installs it on a
        // frame.
        if (briefNotes)
            main->addWidget(briefNotes, 1);
        main->addStretch();
    }

    auto *outer = new QVBoxLayout(this);
    if (detail) {
        auto *notesLayout = new QVBoxLayout;
        notesLayout->setContentsMargins(0, 0, 0, 0);
        // No field keeps the two tip labels; setNotes finds them by object name, so the names must
        // stay the same in both places.
        auto *mnemonicsTip = new QLabel;
        mnemonicsTip->setObjectName(QStringLiteral("mnemonicsTip"));
        mnemonicsTip->setAlignment(Qt::AlignCenter);
        mnemonicLabel = new QLabel;
        mnemonicLabel->setObjectName(QStringLiteral("mnemonics"));
        mnemonicLabel->setWordWrap(true);
        mnemonicLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *illustrationTip = new QLabel;
        illustrationTip->setObjectName(QStringLiteral("illustrationTip"));
        illustrationTip->setAlignment(Qt::AlignCenter);
        samplesLabel = new QLabel;
        samplesLabel->setObjectName(QStringLiteral("illustrationText"));
        samplesLabel->setWordWrap(true);
        samplesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        notesLayout->addWidget(mnemonicsTip);
        notesLayout->addWidget(mnemonicLabel);
        notesLayout->addSpacing(16);
        notesLayout->addWidget(illustrationTip);
        notesLayout->addWidget(samplesLabel);
        notesLayout->addStretch();
        QFrame *notesText = frameFor(notesLayout);
        notesText->setObjectName(QStringLiteral("notesText"));

        auto *content = new QVBoxLayout;
        content->setContentsMargins(0, 0, 0, 0);
        content->addWidget(frameFor(main));
        content->addSpacing(16);
        content->addWidget(notesText, 1);
        content->addStretch();
        scrollArea = makeScrollArea(this, frameFor(content));
        outer->setContentsMargins(8, 8, 4, 4);
    } else {
        scrollArea = makeScrollArea(this, frameFor(main));
        outer->setContentsMargins(0, 0, 0, 0);
    }
    outer->addWidget(scrollArea);
}

void NormalQuestion::render()
{
    if (displayType == VE_QUESTION_DISPLAY_EMBEDDED)
        return;
    buildWidgets();
    const bool study = displayType == VE_QUESTION_DISPLAY_STUDY;

    QString q = question;
    QString a = answer;
    // Spacing after semicolons gives word wrap a place to break: "a;b" becomes "a; b". It comes
    // before the swap so that it applies to the answer and never to the question.
    a.replace(QLatin1Char(';'), QStringLiteral("; "));
    // In a reversed card the question goes into answerLabel, so showAnswer hides and reveals it
    // with no special case.
    if (study && targetQuestion)
        std::swap(q, a);

    questionLabel->setText(q);
    if (soundMarkLabel) {
        soundMarkLabel->setText(QLatin1Char('[') + soundMark + QLatin1Char(']'));
        // Without this an item that has no sound mark would show an empty pair of brackets.
        soundMarkLabel->setVisible(!soundMark.isEmpty());
    }
    if (speakerButton)
        speakerButton->setVisible(canSpeak);
    if (autoReadSwitch)
        autoReadSwitch->setVisible(canSpeak);
    answerLabel->setText(a);

    if (displayType == VE_QUESTION_DISPLAY_DETAIL)
        setNotes();
    if (study) {
        if (briefNotes)
            briefNotes->setText(mmethodAndFirstSample());
        // Repeated for each item because the targets can differ from one to the next.
        armLabel(answerLabel, this, targetQuestion || targetAnswer, false);
        if (soundMarkLabel)
            armLabel(soundMarkLabel, this, targetSoundMark, true);
    }
    // The panel is reused, so the scroll position of the previous item would otherwise remain.
    if (scrollArea)
        scrollArea->verticalScrollBar()->setValue(0);
}

void NormalQuestion::setNotes()
{
    // Both labels exist only in the detail view; elsewhere this does nothing.
    if (!mnemonicLabel || !samplesLabel)
        return;
    auto *mnemonicsTip = findChild<QLabel *>(QStringLiteral("mnemonicsTip"));
    auto *illustrationTip = findChild<QLabel *>(QStringLiteral("illustrationTip"));

    const QString m = mmethod();
    mnemonicLabel->setText(m);
    mnemonicLabel->setVisible(!m.isEmpty());
    if (mnemonicsTip)
        mnemonicsTip->setVisible(!m.isEmpty());

    const QString s = samples(true);
    // The style is added only to real text, so that an item without samples leaves the label
    // empty.
    samplesLabel->setText(s.isEmpty() ? s : QLatin1String(kDetailStyle) + s);
    samplesLabel->setVisible(!s.isEmpty());
    if (illustrationTip)
        illustrationTip->setVisible(!s.isEmpty());
}

void NormalQuestion::showQuestion(bool show)
{
    hideText(questionLabel, show);
}

void NormalQuestion::showSoundMark(bool show)
{
    hideText(soundMarkLabel, show);
}

void NormalQuestion::showNotes(bool show)
{
    if (briefNotes)
        briefNotes->setVisible(show);
}

// When full is set the brief notes hold mmethod() alone, otherwise the first sample is added. The
// sound mark follows the answer only if it is itself to be recalled. The base call stays last
// because it emits the signals, and their receivers should find the labels already updated.
void NormalQuestion::showAnswer(bool show, bool full)
{
    hideText(answerLabel, show);
    if (targetSoundMark)
        showSoundMark(show);
    if (show && briefNotes)
        briefNotes->setText(full ? mmethod() : mmethodAndFirstSample());
    showNotes(show);
    // Hiding never speaks, nor does a reveal outside the study screen.
    if (displayType == VE_QUESTION_DISPLAY_STUDY && show && canSpeak && autoRead())
        speak();
    QuestionBase::showAnswer(show, false);
}

bool NormalQuestion::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && object) {
        if (object == answerLabel || object == questionLabel) {
            showAnswer(!answerShown, false);
        } else if (object == soundMarkLabel) {
            if (displayType == VE_QUESTION_DISPLAY_STUDY && targetSoundMark)
                showAnswer(!answerShown, false);
            else if (speakerButton && !speakerButton->isHidden())
                speak();
        }
    }
    return QuestionBase::eventFilter(object, event);
}
