/*
 * Shows the pictures of a record in an ImageFrame, with the name as the answer on the study
 * screen. render builds the widgets once through InitUI, then parses the picture list and passes
 * the numbers to the frame. Only the detail and study displays get a frame, and without one render
 * does nothing. The event filter handles clicks on the name, its width, and the sharing of the
 * mouse wheel between the frame and the scroll bar.
 */
#include "picturequestion.h"

#include "apppref.h"
#include "imageframe.h"
#include "picturerules.h"
#include "veclock.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

PictureQuestion::PictureQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_PICTURE;
}

PictureQuestion::~PictureQuestion() = default;

void PictureQuestion::InitUI()
{
    if (uiBuilt)
        return;
    // Set for every display type, so an embedded panel, which gets no frame, does not try again at
    // each render.
    uiBuilt = true;
    createPublicUI();

    if (displayType == VE_QUESTION_DISPLAY_DETAIL) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        frame = new ImageFrame(this, true, true, true);
        frame->setForSinglePage(true);
        box->addWidget(frame, 0);
        setLayout(box);
    } else if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        frame = new ImageFrame(this, false, false, false);
        // Ignored makes the layout disregard the frame's preferred height, so a large picture
        // cannot stretch the panel. The minimum of 250 still holds, and the scroll area takes over
        // when there is less room.
        frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        frame->setMinimumHeight(250);
        frame->wheelNavigation = true;
        connect(frame, &ImageFrame::imageFrameDoubleClicked, this,
                &PictureQuestion::onImageFrameDoubleClicked);

        auto *inner = new QVBoxLayout;
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(frame, 2);
        studyName = new QLabel;
        studyName->setObjectName(QStringLiteral("picture_name"));
        studyName->installEventFilter(this);
        studyName->setWordWrap(true);
        studyName->setAlignment(Qt::AlignHCenter);
        studyName->setCursor(Qt::PointingHandCursor);
        inner->addWidget(studyName, 0, Qt::AlignHCenter);

        auto *content = new QFrame;
        content->setFrameStyle(QFrame::NoFrame);
        content->setLayout(inner);
        scroll = makeScrollArea(this, content);
        // Its show and hide events switch wheelNavigation in eventFilter.
        scroll->verticalScrollBar()->installEventFilter(this);

        auto *outer = new QVBoxLayout;
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scroll, 0);
        setLayout(outer);
    }

    if (AppPref::instance()->value(QStringLiteral("detail_krecord_sheet"), QVariant()).toBool()) {
        // QuestionBase reads this property when Space is pressed; the value picture is not one of
        // its special cases, so Space still toggles the answer.
        setProperty("grab_key_type", QStringLiteral("picture"));
        setProperty("sender_object", QVariant::fromValue(static_cast<QWidget *>(frame)));
    }
}

void PictureQuestion::render()
{
    InitUI();
    if (!frame)
        return;
    const QVector<PictureRules::Entry> entries = PictureRules::parseList(pictures);
    QVector<int> numbers;
    for (const PictureRules::Entry &e : entries)
        numbers.append(e.number);

    if (displayType == VE_QUESTION_DISPLAY_DETAIL) {
        QSize largest(0, 0);
        for (const PictureRules::Entry &e : entries) {
            if (e.hasSize)
                largest = largest.expandedTo(QSize(e.width, e.height));
        }
        frame->setNameAndNotes(answer, notes);
        frame->setImages(bookId, objectId, numbers, 0);
        frame->setImagePanelHintSize(largest);
    } else {
        frame->setNameAndNotes(answer, notes);
        // The clock picks the starting picture: with 5 pictures and a time ending in 457 ms, 457 %
        // 5 starts at index 2. The empty case is split off because a remainder by zero is
        // undefined.
        const int first =
            numbers.isEmpty() ? 0 : int(VeClock::currentMSecsSinceEpoch() % 1000) % numbers.size();
        frame->setImages(bookId, objectId, numbers, first);
        // studyName and scroll exist here, since InitUI creates a frame only for the detail view,
        // handled above, or together with them.
        studyName->setText(answer);
        scroll->verticalScrollBar()->setValue(0);
    }
}

// The picture is the question and the frame receives the notes itself, so there is nothing to
// switch here or in showNotes.
void PictureQuestion::showQuestion(bool) {}

void PictureQuestion::showNotes(bool) {}

void PictureQuestion::showAnswer(bool show, bool)
{
    hideText(studyName, show);
    QuestionBase::showAnswer(show);
}

void PictureQuestion::switchToSub(int index)
{
    if (frame)
        frame->switchToSub(index);
}

void PictureQuestion::onImageFrameDoubleClicked(int curIndex)
{
    emit imageFrameDoubleClicked(bookId, krecordId, curIndex, false);
}

bool PictureQuestion::eventFilter(QObject *watched, QEvent *event)
{
    if (studyName && watched == studyName) {
        if (event->type() == QEvent::Resize && displayType == VE_QUESTION_DISPLAY_STUDY) {
            // setGeometry causes another Resize of the label, so the filter is off while it runs.
            // In a panel 600 wide, a name 200 wide is moved to x 5 and widened to 590.
            studyName->removeEventFilter(this);
            if (studyName->width() < width() - 10) {
                const QRect g = studyName->geometry();
                studyName->setGeometry(5, g.y(), width() - 10, g.height());
            }
            studyName->installEventFilter(this);
        } else if (event->type() == QEvent::MouseButtonPress) {
            showAnswer(!answerShown, false);
        }
    } else if (scroll && frame && watched == scroll->verticalScrollBar()) {
        // With the scroll bar visible the wheel is left to scrolling; once it is hidden, the frame
        // may use the wheel again.
        if (event->type() == QEvent::Show)
            frame->wheelNavigation = false;
        else if (event->type() == QEvent::Hide)
            frame->wheelNavigation = true;
    }
    return QuestionBase::eventFilter(watched, event);
}
