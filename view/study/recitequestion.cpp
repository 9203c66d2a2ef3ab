/*
 * Shows one passage to be learned by heart, laid out for the detail, study or exam display.
 * render() builds the widgets on its first run and then fills them from answer, order and bookId,
 * so one panel can be rendered again for another passage. In the study layout the label and the
 * prompter hold the same text: a click on the label toggles the whole answer through eventFilter()
 * and showAnswer(), while the button reveals the prompter step by step. Widgets a layout does not
 * use stay null, hence the null tests.
 */
#include "recitequestion.h"

#include "reciteprompter.h"
#include "vebooks.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *namedLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    return label;
}

// A layout asks a widget for heightForWidth() only if its size policy carries this flag; without
// it the wrapped lines of the prompter would not count in its height. sizePolicy() returns a copy,
// so the changed policy has to be set again.
void setHeightForWidth(QWidget *w)
{
    QSizePolicy policy = w->sizePolicy();
    policy.setHeightForWidth(true);
    w->setSizePolicy(policy);
}

} // namespace

ReciteQuestion::ReciteQuestion(VE_QUESTION_DISPLAY_TYPE display, QWidget *parent)
    : QuestionBase(display, parent)
{
    questionType = VE_QUESTION_TYPE_RECITE;
}

ReciteQuestion::~ReciteQuestion()
{
    qDeleteAll(prompts);
    // The prompter was made without a parent; a layout made it a child.
    if (prompter && !prompter->parent())
        delete prompter;
}

// A panel found in both lists survives: with A, B before and B, C now, A is deleted, B stays and C
// is added. A panel may stand in the list only once, as the destructor deletes every entry. The
// new prompts become visible at the next render().
void ReciteQuestion::setPrompts(const QVector<QuestionBase *> &newPrompts)
{
    for (QuestionBase *panel : qAsConst(prompts)) {
        if (panel && !newPrompts.contains(panel))
            delete panel;
    }
    prompts = newPrompts;
}

QLayout *ReciteQuestion::buildNameRow()
{
    bookNameLabel = namedLabel("reciteBookName");
    authorLabel = namedLabel("reciteAuthorName");
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(bookNameLabel);
    row->addWidget(authorLabel, 0, Qt::AlignVCenter);
    row->addStretch();
    return row;
}

// uiBuilt turns later calls from render() away, so the widgets are made once and afterwards only
// their contents change.
void ReciteQuestion::buildWidgets()
{
    if (uiBuilt)
        return;
    auto *outer = new QVBoxLayout(this);

    if (displayType == VE_QUESTION_DISPLAY_DETAIL) {
        indexLabel = namedLabel("reciteLabel");
        reciteLabel = namedLabel("reciteLabel");
        reciteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reciteLabel->setWordWrap(true);
        reciteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(10, 0, 0, 0);
        row->addWidget(indexLabel, 0, Qt::AlignTop);
        row->addWidget(reciteLabel, 1);
        notesView = new QTextEdit(this);
        notesView->setObjectName(QStringLiteral("reciteNotes"));
        notesView->setReadOnly(true);
        notesView->setFrameShape(QFrame::NoFrame);
        outer->setContentsMargins(4, 4, 4, 4);
        outer->addSpacing(20);
        outer->addLayout(row);
        outer->addWidget(notesView, 1000);
        outer->addStretch();
    } else if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        createPublicUI();
        promptGrid = new QGridLayout;
        promptGrid->setContentsMargins(0, 0, 0, 0);
        // Rows 0 and 1 hold up to two prompt passages and row 2 the passage itself, with numbers
        // in column 0 and text in column 1. render() finds the prompt labels again by these
        // positions, so both places must change together.
        for (int row = 0; row < 2; ++row) {
            QLabel *number = namedLabel("recitePromptLabel");
            number->setAlignment(Qt::AlignRight);
            QLabel *text = namedLabel("recitePromptLabel");
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            promptGrid->addWidget(number, row, 0, Qt::AlignRight | Qt::AlignTop);
            promptGrid->addWidget(text, row, 1);
        }
        indexLabel = namedLabel("reciteLabel");
        indexLabel->setAlignment(Qt::AlignRight);
        reciteLabel = namedLabel("reciteLabel");
        reciteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reciteLabel->setWordWrap(true);
        reciteLabel->installEventFilter(this);
        reciteLabel->setCursor(Qt::PointingHandCursor);
        promptGrid->addWidget(indexLabel, 2, 0, Qt::AlignRight | Qt::AlignTop);
        promptGrid->addWidget(reciteLabel, 2, 1);
        promptGrid->setColumnStretch(0, 0);
        promptGrid->setColumnStretch(1, 100);

        showPromptButton = new QToolButton;
        showPromptButton->setObjectName(QStringLiteral("showPromptBtn"));
        // With auto-repeat a button held down keeps emitting clicked, so the prompter goes on
        // revealing one step after another.
        showPromptButton->setAutoRepeat(true);
        connect(showPromptButton, &QToolButton::clicked, this, &ReciteQuestion::onShowRecitePromt);
        prompter = new RecitePrompter;
        setHeightForWidth(prompter);
        auto *promptRow = new QHBoxLayout;
        promptRow->addWidget(showPromptButton, 0, Qt::AlignTop);
        promptRow->addWidget(prompter, 1, Qt::AlignTop);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->addLayout(promptGrid);
        column->addLayout(promptRow);
        column->addStretch();
        auto *container = new QFrame;
        container->setObjectName(QStringLiteral("reciteContainer"));
        container->setFrameShape(QFrame::NoFrame);
        container->setLayout(column);
        scrollArea = makeScrollArea(this, container);

        outer->setContentsMargins(10, 0, 0, 0);
        outer->setSpacing(0);
        outer->addLayout(buildNameRow());
        outer->addSpacing(16);
        outer->addWidget(scrollArea, 1);
    } else if (displayType == VE_QUESTION_DISPLAY_EXAM) {
        rightOrWrongLabel = namedLabel("rightOrwrong");
        indexLabel = namedLabel("recite_exam_index");
        prompter = new RecitePrompter;
        prompter->setObjectName(QStringLiteral("recite_exam_prompter"));
        prompter->cellHitsEnabled = false;
        setHeightForWidth(prompter);
        auto *promptRow = new QHBoxLayout;
        promptRow->setContentsMargins(0, 0, 0, 0);
        promptRow->addWidget(rightOrWrongLabel);
        promptRow->addSpacing(4);
        promptRow->addWidget(indexLabel, 0, Qt::AlignVCenter);
        promptRow->addSpacing(6);
        promptRow->addWidget(prompter, 1, Qt::AlignVCenter);
        promptRow->addSpacing(10);

        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->addSpacing(20);
        column->addLayout(buildNameRow());
        column->addSpacing(16);
        column->addLayout(promptRow);
        column->addStretch();
        auto *content = new QFrame;
        content->setFrameShape(QFrame::NoFrame);
        content->setLayout(column);
        scrollArea = makeScrollArea(this, content);
        outer->setContentsMargins(10, 0, 0, 0);
        outer->addWidget(scrollArea);
    }
    uiBuilt = true;
}

void ReciteQuestion::showBookLine()
{
    const VeBook book = VeBooks::instance()->bookById(bookId);
    bookNameLabel->setText(book.full_name.isEmpty() ? book.name : book.full_name);
    authorLabel->setText(tr("Author: ") + book.nick);
}

// The embedded type gets no widgets at all. For the others buildWidgets() comes first, because
// each branch uses the widgets it makes.
void ReciteQuestion::render()
{
    if (displayType == VE_QUESTION_DISPLAY_EMBEDDED)
        return;
    buildWidgets();
    if (displayType == VE_QUESTION_DISPLAY_DETAIL) {
        setNotes();
        indexLabel->setText(QStringLiteral("%1.").arg(order));
    } else if (displayType == VE_QUESTION_DISPLAY_EXAM) {
        showBookLine();
        prompter->setPrompt(answer);
        indexLabel->setText(QString::number(order));
    } else if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        for (int row = 0; row < 2; ++row) {
            auto *number = qobject_cast<QLabel *>(promptGrid->itemAtPosition(row, 0)->widget());
            auto *text = qobject_cast<QLabel *>(promptGrid->itemAtPosition(row, 1)->widget());
            // A missing or null prompt hides its row, so text left from an earlier passage is not
            // seen. With a single prompt of order 4, row 0 shows "4." and row 1 is hidden.
            QuestionBase *panel = row < prompts.size() ? prompts.at(row) : nullptr;
            if (panel) {
                number->setText(QStringLiteral("%1.").arg(panel->order));
                text->setText(panel->answer);
            }
            number->setVisible(panel);
            text->setVisible(panel);
        }
        indexLabel->setText(QStringLiteral("%1.").arg(order));
        showBookLine();
        prompter->setPrompt(answer);
        // The scroll area is reused, so the position left from the previous passage has to be
        // reset.
        scrollArea->verticalScrollBar()->setValue(0);
    }
    if (reciteLabel)
        reciteLabel->setText(answer);
}

// Clearing first matters when the new notes are empty, since the previous ones would otherwise
// stay on screen.
void ReciteQuestion::setNotes()
{
    if (!notesView)
        return;
    notesView->clear();
    const QString extended = extendNotes();
    if (!extended.isEmpty())
        notesView->setHtml(extended);
}

// The second argument is ignored and the base class gets false. In the exam, show drives both the
// prompter and the mark. In study, hiding the answer also covers the prompter again, while showing
// it leaves the prompter as far revealed as it was.
void ReciteQuestion::showAnswer(bool show, bool)
{
    if (displayType == VE_QUESTION_DISPLAY_EXAM) {
        if (prompter)
            prompter->showAllPrompt(show);
        setDecorateForEaxm(show);
    } else if (displayType == VE_QUESTION_DISPLAY_STUDY) {
        setDecorateForCur(show);
        hideText(reciteLabel, show);
        if (!show && prompter)
            prompter->showAllPrompt(false);
    }
    QuestionBase::showAnswer(show, false);
}

// The mark has three states: false for wrong, true for right, and an invalid QVariant, which
// removes the property, for no mark. While the answer is shown and rightAnswer is 1, a userAnswer
// of 1 gives true, and 0 or -1 gives false; -1 stays unmarked only if rightAnswer is -1 too.
void ReciteQuestion::setDecorateForEaxm(bool show)
{
    if (!rightOrWrongLabel)
        return;
    QVariant value;
    if (show) {
        if (userAnswer != rightAnswer)
            value = false;
        else if (userAnswer != -1)
            value = true;
    }
    rightOrWrongLabel->setProperty("cursel_correct", value);
    updateForPropertyChanged(rightOrWrongLabel);
}

void ReciteQuestion::setDecorateForCur(bool show)
{
    if (!reciteLabel)
        return;
    reciteLabel->setProperty("answershown", show);
    updateForPropertyChanged(reciteLabel);
}

void ReciteQuestion::onShowRecitePromt()
{
    if (prompter)
        prompter->showSomePrompt();
}

// setGeometry() below can send the label a Resize event at once, which would call this method
// again through eventFilter(), so the filter is off until the end.
void ReciteQuestion::narrowReciteLabel()
{
    // The clickable area shrinks to the text, so that a click beside a short
    // passage does not toggle the answer.
    reciteLabel->removeEventFilter(this);
    int flags = int(reciteLabel->alignment());
    if (reciteLabel->wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect measured = QFontMetrics(reciteLabel->font())
                               .boundingRect(QRect(0, 0, reciteLabel->width(), QWIDGETSIZE_MAX),
                                             flags, reciteLabel->text());
    // A difference of up to 4 pixels is left alone: at a label width of 400, a text 398 wide
    // changes nothing, while one 120 wide narrows the label to 120. The label is never widened
    // here.
    if (measured.width() < reciteLabel->width() - 4) {
        const QRect g = reciteLabel->geometry();
        reciteLabel->setGeometry(g.left(), g.top(), measured.width(), g.height());
    }
    reciteLabel->installEventFilter(this);
}

// Any mouse button toggles the answer. The events are watched, not consumed: each one still goes
// to the base class filter. On a Resize the label already has its new geometry, so the measurement
// uses the current width.
bool ReciteQuestion::eventFilter(QObject *object, QEvent *event)
{
    if (reciteLabel && object == reciteLabel) {
        if (event->type() == QEvent::Resize)
            narrowReciteLabel();
        else if (event->type() == QEvent::MouseButtonPress)
            showAnswer(!answerShown, false);
    }
    return QuestionBase::eventFilter(object, event);
}
