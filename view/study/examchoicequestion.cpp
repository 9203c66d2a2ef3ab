/*
 * Shows a question with its right answer placed among wrong options, and marks and reports the
 * option picked. realQuestion and interferentPanels are handed over and then owned here; render
 * builds the widgets once, places the right option and fills the rows. Clicks, caught in
 * eventFilter, and option keys both end in slotOptionItemSelected, which emits the result, while
 * showAnswer colours the rows through setDecorateForSel. The display type decides which labels
 * exist, so many pointers can be null. optionPanels borrows its pointers and is emptied whenever
 * the questions are set.
 */
#include "examchoicequestion.h"

#include "apppref.h"
#include "imageframe.h"
#include "picturerules.h"
#include "speakerinterface.h"
#include "splitanswer.h"
#include "veclock.h"
#include "verandom.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

bool autoRead()
{
    // Reading aloud is on until the preference says otherwise.
    return AppPref::instance()->value(QStringLiteral("autoread"), true).toBool();
}

// Turns a zero-based position into its letter: 0 gives A, 2 gives C.
QString optionLetter(int i)
{
    return QString(QChar('A' + i));
}

} // namespace

ExamChoiceQuestion::ExamChoiceQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_EXAMCHOICE;
    // Copied once, at construction; a later change on the parent does not reach this panel.
    if (parent)
        setProperty("grab_key_type", parent->property("grab_key_type"));
    connect(this, &QuestionBase::optionItemSelectedByKey, this,
            &ExamChoiceQuestion::slotOptionItemSelected);
}

ExamChoiceQuestion::~ExamChoiceQuestion()
{
    SpeakerInterface::cancel(QString(), displayType);
    // optionPanels is left alone here: it points to these same objects, and deleting through it as
    // well would free them twice.
    qDeleteAll(interferentPanels);
    delete realQuestion;
}

void ExamChoiceQuestion::setRealQuestion(QuestionBase *q)
{
    // Setting the same question again must not free it.
    if (realQuestion != q)
        delete realQuestion;
    realQuestion = q;
    // The list may still point to the deleted panel. It stays empty until the next render, and
    // picks are refused meanwhile.
    optionPanels.clear();
}

void ExamChoiceQuestion::setInterferentQuestion(const QVector<QuestionBase *> &list)
{
    for (QuestionBase *panel : qAsConst(interferentPanels)) {
        // Panels that also appear in the new list stay alive; the others have no owner after this
        // and are freed.
        if (!list.contains(panel))
            delete panel;
    }
    interferentPanels = list;
    optionPanels.clear();
}

void ExamChoiceQuestion::setMaxTrytimes(int n)
{
    // A negative number means no limit, while 0 refuses even the first pick (tryLimitReached).
    // Tries made so far are forgotten.
    maxTryTimes = n;
    tryCount = 0;
}

void ExamChoiceQuestion::showRightAnswerLabel(bool visible)
{
    // These labels exist just in the study and exam displays, and not before the first render.
    for (QLabel *label : {answerDecoration, rightAnswerTip, rightAnswerLabel}) {
        if (label)
            label->setVisible(visible);
    }
}

QLabel *ExamChoiceQuestion::textLabel(int index) const
{
    if (index < 0 || index >= optionFrames.size())
        return nullptr;
    // The text labels of all rows share one object name, so the search has to start from the frame
    // of the wanted row.
    return optionFrames.at(index)->findChild<QLabel *>(QStringLiteral("choice"));
}

void ExamChoiceQuestion::autoReadChanged(bool on)
{
    AppPref::instance()->setValue(QStringLiteral("autoread"), on, false);
}

void ExamChoiceQuestion::speak()
{
    if (realQuestion)
        SpeakerInterface::speak(realQuestion->objectId, displayType);
}

void ExamChoiceQuestion::onImageFrameDoubleClicked(int curIndex)
{
    if (realQuestion)
        emit imageFrameDoubleClicked(realQuestion->bookId, realQuestion->krecordId, curIndex,
                                     false);
}

void ExamChoiceQuestion::setStateProperty(QWidget *w, const char *name, const QVariant &value,
                                          bool onlyWhenChanged)
{
    if (!w)
        return;
    // A missing property reads as an invalid QVariant, so clearing a mark that is not there counts
    // as unchanged and saves a restyle.
    if (onlyWhenChanged && w->property(name) == value)
        return;
    // An invalid value removes the dynamic property, which is how marks are cleared. Qt does not
    // apply property selectors of a style sheet again by itself, hence the call that follows.
    w->setProperty(name, value);
    updateForPropertyChanged(w);
}

// ---- widgets ----

void ExamChoiceQuestion::buildWidgets()
{
    // render calls this each time; a second pass would add the answer row and the layouts twice.
    if (uiBuilt)
        return;
    createPublicUI();

    optionsLayout = new QVBoxLayout;
    optionsLayout->setContentsMargins(10, 0, 0, 0);
    // This answer row ends up below the options, because addOptionRows and render insert their
    // widgets above it.
    if (displayType == VE_QUESTION_DISPLAY_STUDY || displayType == VE_QUESTION_DISPLAY_EXAM) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addSpacing(10);
        answerDecoration = new QLabel;
        answerDecoration->setObjectName(QStringLiteral("examchoice_answer_decorate"));
        answerDecoration->setFixedSize(20, 20);
        rightAnswerTip = new QLabel(tr("right answer") + QLatin1Char(':'));
        rightAnswerTip->setObjectName(QStringLiteral("correctAnswerPanelTip"));
        rightAnswerLabel = new QLabel;
        rightAnswerLabel->setObjectName(QStringLiteral("examchoice_rightanswer"));
        rightAnswerLabel->setFixedWidth(80);
        rightAnswerLabel->setAlignment(Qt::AlignCenter);
        row->addWidget(answerDecoration);
        row->addWidget(rightAnswerTip);
        row->addWidget(rightAnswerLabel);
        row->addStretch();
        optionsLayout->addLayout(row);
        optionsLayout->addSpacing(10);
    }
    if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        optionsLayout->addSpacing(4);
        detailAnswerLabel = new QLabel;
        detailAnswerLabel->setObjectName(QStringLiteral("ChoicedetailAnswer"));
        detailAnswerLabel->setWordWrap(true);
        detailAnswerLabel->setCursor(Qt::PointingHandCursor);
        // The filter lets a press on the label toggle the answer.
        detailAnswerLabel->installEventFilter(this);
        detailAnswerLabel->hide();
        optionsLayout->addWidget(detailAnswerLabel);
        if (briefNotes)
            optionsLayout->addWidget(briefNotes, 1);
    }
    optionsLayout->addStretch();

    auto *content = new QFrame;
    content->setFrameShape(QFrame::NoFrame);
    // Until here the widgets have no parent; setLayout makes them children of content, which
    // deletes them later.
    content->setLayout(optionsLayout);
    scrollArea = makeScrollArea(this, content);
    scrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scrollArea, 1);
    uiBuilt = true;
}

// Adds rows up to count and removes none: with four rows and a count of three nothing happens
// here, and render hides the fourth. A row's letter and option_index equal its position and stay
// fixed.
void ExamChoiceQuestion::addOptionRows(int count)
{
    // New rows go right after the last existing one (or first in the column).
    int at = 0;
    // On the first render neither rows nor area exist, so rows start at 0 and the area is later
    // put above them. With the area at 0 and three rows at 1 to 3, a fourth goes to 4.
    if (!optionFrames.isEmpty())
        at = optionsLayout->indexOf(optionFrames.last()->parentWidget()) + 1;
    else if (questionArea)
        at = optionsLayout->indexOf(questionArea) + 1;
    for (int i = optionFrames.size(); i < count; ++i) {
        auto *container = new QFrame;
        container->setObjectName(QStringLiteral("choiceFrameContainer"));
        container->setMouseTracking(true);
        container->setCursor(Qt::PointingHandCursor);
        container->installEventFilter(this);
        // eventFilter reads this back to learn which option was pressed.
        container->setProperty("option_index", i);
        auto *row = new QHBoxLayout(container);
        row->setContentsMargins(0, 0, 0, 0);
        // In these two displays markLabels runs parallel to optionFrames; in the others it stays
        // empty, so code that uses it must check its size. The object name differs because the
        // exam marks the user's choice and the evaluation marks right or wrong.
        if (displayType == VE_QUESTION_DISPLAY_EXAM ||
            displayType == VE_QUESTION_DISPLAY_EVALUATE) {
            auto *mark = new QLabel;
            mark->setObjectName(displayType == VE_QUESTION_DISPLAY_EXAM
                                    ? QStringLiteral("userSelected")
                                    : QStringLiteral("rightOrwrong"));
            row->addWidget(mark, 0, Qt::AlignVCenter);
            markLabels.append(mark);
        } else {
            row->addSpacing(20);
        }
        auto *frame = new QFrame;
        frame->setObjectName(QStringLiteral("choiceFrame"));
        frame->installEventFilter(this);
        auto *inner = new QHBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        auto *letter = new QLabel(optionLetter(i) + QStringLiteral(". "));
        letter->setObjectName(QStringLiteral("choiceIndex"));
        letter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto *text = new QLabel;
        text->setObjectName(QStringLiteral("choice"));
        text->setWordWrap(true);
        inner->addWidget(letter);
        inner->addWidget(text, 1);
        row->addWidget(frame, 1);
        row->addStretch();
        optionFrames.append(frame);
        // Moving at along keeps the rows in the order of their letters.
        optionsLayout->insertWidget(at++, container);
    }
}

// Builds the part above the options for one question type and tags it with that type, which render
// compares to see whether it can be reused. For a type other than picture or normal it returns
// null, and render stops there.
QWidget *ExamChoiceQuestion::makeQuestionArea(int type)
{
    if (type == VE_QUESTION_TYPE_PICTURE) {
        auto *pictures = new ImageFrame(this, false, false, false);
        pictures->setProperty("type", type);
        // The picture's own height hint is ignored: it gets spare height through the stretch of 1
        // that render sets, but never less than 200.
        pictures->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        pictures->setMinimumHeight(200);
        connect(pictures, &ImageFrame::imageFrameDoubleClicked, this,
                &ExamChoiceQuestion::onImageFrameDoubleClicked);
        areaPictures = pictures;
        return pictures;
    }
    if (type != VE_QUESTION_TYPE_NORMAL) {
        qDebug() << "ExamChoiceQuestion: no question area for question type" << type;
        return nullptr;
    }
    auto *area = new QFrame;
    area->setProperty("type", type);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    areaQuestionLabel = new QLabel;
    areaQuestionLabel->setObjectName(QStringLiteral("q_normal_qan"));
    areaQuestionLabel->setWordWrap(true);
    areaQuestionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    areaQuestionLabel->setCursor(Qt::PointingHandCursor);
    areaQuestionLabel->installEventFilter(this);
    column->addWidget(areaQuestionLabel);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(8);
    areaSpeaker = new QToolButton;
    areaSpeaker->setObjectName(QStringLiteral("speaker"));
    areaSpeaker->setToolTip(tr("hotKey: R/r"));
    connect(areaSpeaker, &QToolButton::clicked, this, &ExamChoiceQuestion::speak);
    areaSoundMarkLabel = new QLabel;
    areaSoundMarkLabel->setObjectName(QStringLiteral("n_normal_qan"));
    areaSoundMarkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    areaSoundMarkLabel->installEventFilter(this);
    row->addWidget(areaSpeaker);
    row->addWidget(areaSoundMarkLabel);
    row->addStretch();
    if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        areaAutoRead = new QToolButton;
        areaAutoRead->setObjectName(QStringLiteral("autoReadSwitch"));
        areaAutoRead->setCheckable(true);
        // Set before the signal is connected, so that showing the stored state does not write it
        // back.
        areaAutoRead->setChecked(autoRead());
        connect(areaAutoRead, &QToolButton::toggled, this, &ExamChoiceQuestion::autoReadChanged);
        row->addWidget(areaAutoRead, 0, Qt::AlignVCenter);
    }
    row->addSpacing(10);
    column->addLayout(row);
    return area;
}

// Needs realQuestion, which render has checked, and an area already made. swapped must be up to
// date too, as it decides which side of the question is shown.
void ExamChoiceQuestion::fillQuestionArea()
{
    const QuestionBase *q = realQuestion;
    if (areaPictures && q->questionType == VE_QUESTION_TYPE_PICTURE) {
        const QVector<int> numbers = PictureRules::numbers(q->pictures);
        int first = 0;
        // In study the clock picks the first picture: a millisecond part of 567 with four pictures
        // gives 567 % 4 = 3. Other displays start with the first. The check for an empty list also
        // avoids a division by zero.
        if (displayType == VE_QUESTION_DISPLAY_STUDY && !numbers.isEmpty())
            first = int(VeClock::currentMSecsSinceEpoch() % 1000) % numbers.size();
        areaPictures->setImages(q->bookId, q->objectId, numbers, first);
        return;
    }
    if (!areaQuestionLabel)
        return;
    areaQuestionLabel->setText(swapped ? q->answer : q->question);
    if (detailAnswerLabel) {
        // Holds the side not being asked, so it stays hidden until showAnswer.
        detailAnswerLabel->hide();
        QString other = swapped ? q->question : q->answer;
        // The blank gives the word wrap a place to break: "a;b" becomes "a; b".
        other.replace(QLatin1Char(';'), QStringLiteral("; "));
        detailAnswerLabel->setText(other);
    }
    // Speaker, switch and sound mark appear together when there is something to play or to read,
    // and vanish together otherwise.
    const bool soundRow = q->canSpeak || !q->soundMark.isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(areaSpeaker.data()),
                       static_cast<QWidget *>(areaAutoRead.data()),
                       static_cast<QWidget *>(areaSoundMarkLabel.data())}) {
        if (w)
            w->setVisible(soundRow);
    }
    if (soundRow) {
        areaSoundMarkLabel->setText(q->soundMark.isEmpty()
                                        ? QString()
                                        : QLatin1Char('[') + q->soundMark + QLatin1Char(']'));
        // With targetSoundMark the label acts as a button that toggles the answer, so selecting
        // its text is turned off; the else branch must undo this, because the label is reused for
        // the next question.
        if (q->targetSoundMark) {
            areaSoundMarkLabel->setCursor(Qt::PointingHandCursor);
            areaSoundMarkLabel->setTextInteractionFlags(Qt::NoTextInteraction);
        } else {
            areaSoundMarkLabel->setCursor(Qt::ArrowCursor);
            areaSoundMarkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }
}

void ExamChoiceQuestion::render()
{
    // Without a real question or a wrong option it returns before touching anything, so the old
    // display stays.
    if (!realQuestion || interferentPanels.isEmpty())
        return;
    tryCount = 0;
    // A pick the user made earlier counts as the last selection again, so showAnswer can mark it.
    lastSelection = userAnswer;
    const bool picture = realQuestion->questionType == VE_QUESTION_TYPE_PICTURE;
    // Swapping asks for the question by showing the answer: the answers go to the top and the
    // questions become the options. Picture questions are never swapped.
    swapped = picture ? false : realQuestion->targetQuestion;

    optionPanels = interferentPanels;
    const int n = interferentPanels.size();
    // With -1 the place comes from VeRandom on each render. A fixed place outside 0 to n falls
    // back to 0: with three wrong options, 2 puts the right one third, and 7 puts it first.
    if (rightAnswer == -1)
        rightPosition = VeRandom::bounded(n + 1);
    else
        rightPosition = rightAnswer < 0 || rightAnswer > n ? 0 : rightAnswer;
    optionPanels.insert(rightPosition, realQuestion);

    buildWidgets();
    addOptionRows(optionPanels.size());

    const int type = realQuestion->questionType;
    // Between two questions of the same type the area is kept and just filled anew; another type
    // needs other widgets, so it is replaced.
    if (!questionArea || questionArea->property("type").toInt() != type) {
        if (questionArea) {
            optionsLayout->removeWidget(questionArea);
            delete questionArea;
            questionArea = nullptr;
        }
        questionArea = makeQuestionArea(type);
        if (!questionArea)
            return;
        // Index 0 keeps the area above the rows already inserted.
        optionsLayout->insertWidget(0, questionArea, picture ? 1 : 0);
    }
    fillQuestionArea();

    if (!picture && briefNotes) {
        briefNotes->clear();
        briefNotes->hide();
        // The text is set while the notes are hidden; showAnswer decides when they appear.
        briefNotes->setText(realQuestion->mmethodAndFirstSample());
    }

    // Runs over all rows ever made, not just the current options, so that rows left from a longer
    // question are hidden together with their marks.
    for (int i = 0; i < optionFrames.size(); ++i) {
        QLabel *mark = i < markLabels.size() ? markLabels.at(i) : nullptr;
        if (i < optionPanels.size()) {
            const QuestionBase *option = optionPanels.at(i);
            textLabel(i)->setText(splitAnswer(swapped ? option->question : option->answer, -1, true));
            optionFrames.at(i)->show();
            if (mark)
                mark->show();
        } else {
            optionFrames.at(i)->hide();
            if (mark)
                mark->hide();
        }
    }
    questionArea->show();
    // A reused panel may still be scrolled down from the question before.
    scrollArea->verticalScrollBar()->setValue(0);
}

// ---- answer and decorations ----

void ExamChoiceQuestion::showAnswer(bool show, bool full)
{
    const bool picture =
        realQuestion && realQuestion->questionType == VE_QUESTION_TYPE_PICTURE;
    // In evaluation the last pick is marked and a wrong one also reveals the right row; -1 clears
    // the marks.
    if (displayType == VE_QUESTION_DISPLAY_EVALUATE)
        setDecorateForSel(show ? lastSelection : -1, show);

    if ((displayType == VE_QUESTION_DISPLAY_STUDY || displayType == VE_QUESTION_DISPLAY_EXAM) &&
        answerDecoration) {
        if (show) {
            rightAnswerLabel->setText(optionLetter(rightPosition));
            // Without a pick the right row is coloured. With one, the picked row is, and an exam
            // reveals the right row beside it, while study tells the right one by its letter
            // above.
            if (lastSelection == -1)
                setDecorateForSel(rightPosition, false);
            else
                setDecorateForSel(lastSelection, displayType == VE_QUESTION_DISPLAY_EXAM);
        } else {
            rightAnswerLabel->setText(QString());
            setDecorateForSel(-1, false);
            // Hiding the answer also forgets the pick, so showing it again colours the right row.
            lastSelection = -1;
        }
        // The user's own choice in an exam stays marked whether the answer is shown or hidden.
        if (displayType == VE_QUESTION_DISPLAY_EXAM)
            setDecorateForUserSel(true);
        if (picture) {
            if (detailAnswerLabel)
                detailAnswerLabel->hide();
            if (briefNotes)
                briefNotes->hide();
        } else {
            // For a swapped question the other side stays hidden even when the answer is shown.
            if (detailAnswerLabel)
                detailAnswerLabel->setVisible(show && !swapped);
            if (briefNotes && realQuestion) {
                briefNotes->setText(full ? realQuestion->mmethod()
                                         : realQuestion->mmethodAndFirstSample());
                briefNotes->setVisible(show);
            }
        }
    }

    // The second argument follows show just for a question whose sound mark is itself asked for;
    // otherwise it is true.
    if (areaSoundMarkLabel && realQuestion)
        hideText(areaSoundMarkLabel, realQuestion->targetSoundMark ? show : true);

    // Spoken when the answer appears in study, never when it is hidden, and just if the question
    // has sound and the preference is on.
    if (displayType == VE_QUESTION_DISPLAY_STUDY && show && realQuestion &&
        realQuestion->canSpeak && autoRead())
        speak();
    QuestionBase::showAnswer(show, false);
}

// Colours the rows for a pick: true marks right, false marks wrong, and no value leaves a row
// plain. With the right option at 2 and index 0 in an exam, row 0 gets false and row 2 true. An
// index of -1 matches no row.
void ExamChoiceQuestion::setDecorateForSel(int index, bool revealRight)
{
    if (displayType == VE_QUESTION_DISPLAY_STUDY || displayType == VE_QUESTION_DISPLAY_EXAM) {
        setStateProperty(rightAnswerLabel, "correct", index == rightPosition);
        for (int i = 0; i < optionFrames.size(); ++i) {
            QVariant value;
            // Tested first, so the right row gets true whichever row was picked.
            if (revealRight && i == rightPosition)
                value = true;
            else if (i == index)
                value = index == rightPosition;
            setStateProperty(optionFrames.at(i), "cursel_correct", value);
        }
        QVariant decoration;
        // With no pick there is nothing to judge, so the icon stays plain although the right row
        // may be coloured.
        if (lastSelection != -1 && index != -1)
            decoration = index == rightPosition;
        setStateProperty(answerDecoration, "cursel_correct", decoration);
    } else if (displayType == VE_QUESTION_DISPLAY_EVALUATE) {
        for (int i = 0; i < optionFrames.size(); ++i) {
            const QVariant mark = i == index ? QVariant(index == rightPosition) : QVariant();
            if (i < markLabels.size())
                setStateProperty(markLabels.at(i), "cursel_correct", mark, true);
            // Here the pick is shown by its mark, and the frame is used just to point out the
            // right row after a wrong or missing pick. With index 0 and the right option at 2,
            // mark 0 gets false and frame 2 true.
            const QVariant frame = revealRight && index != rightPosition && i == rightPosition
                                       ? QVariant(true)
                                       : QVariant();
            setStateProperty(optionFrames.at(i), "cursel_correct", frame, true);
        }
    }
}

void ExamChoiceQuestion::setDecorateForUserSel(bool decorate)
{
    for (int i = 0; i < markLabels.size(); ++i) {
        // Sets one mark and clears the others in the same pass, so a changed choice leaves no old
        // mark behind.
        setStateProperty(markLabels.at(i), "selected",
                         decorate && i == userAnswer ? QVariant(true) : QVariant());
    }
}

bool ExamChoiceQuestion::tryLimitReached() const
{
    // With a limit of 1 the first pick is accepted at a count of 0, and the second is refused at
    // 1.
    return maxTryTimes >= 0 && tryCount >= maxTryTimes;
}

void ExamChoiceQuestion::slotOptionItemSelected(int sel)
{
    // The option keys exist whether or not their option is on screen.
    if (sel < 0 || sel >= optionPanels.size())
        return;
    if (tryLimitReached())
        return;
    // Stored before the signals go out, so that a slot which calls showAnswer at once finds the
    // new pick.
    lastSelection = sel;
    if (displayType == VE_QUESTION_DISPLAY_EXAM) {
        // Changing the choice is possible while tries remain; the latest one counts.
        userAnswer = sel;
        setDecorateForUserSel(true);
    }
    emit optionItemSelected(sel);
    // The first signal tells which option was picked, this one whether it was right.
    emit manualInputFinish(sel == rightPosition);
    ++tryCount;
}

bool ExamChoiceQuestion::eventFilter(QObject *object, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // The container spans the whole row, so hovering and pressing work beside the text too. Rows
    // are told apart by option_index, as they share one object name.
    if (widget && widget->objectName() == QLatin1String("choiceFrameContainer")) {
        switch (event->type()) {
        case QEvent::Enter:
            setStateProperty(widget, "hover", true);
            break;
        case QEvent::Leave:
            setStateProperty(widget, "hover", false);
            break;
        case QEvent::MouseButtonPress:
            if (!tryLimitReached())
                slotOptionItemSelected(widget->property("option_index").toInt());
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::MouseButtonPress && widget) {
        // A press on the question or on the detailed answer flips between shown and hidden.
        if (widget == areaQuestionLabel || widget == detailAnswerLabel) {
            showAnswer(!answerShown, false);
        } else if (widget == areaSoundMarkLabel && realQuestion) {
            // If the sound mark is what is asked for, a press reveals it; otherwise it plays the
            // sound.
            if (realQuestion->targetSoundMark)
                showAnswer(!answerShown, false);
            else if (realQuestion->canSpeak || !realQuestion->soundMark.isEmpty())
                speak();
        }
    }
    // The event is passed on even when handled above, so the base class decides whether it goes on
    // to the widget.
    return QuestionBase::eventFilter(object, event);
}
