/*
 * Lets the user choose the range and number of exam questions for the current book and asks for
 * the exam by signal. The book comes from AppPref: start() and each change of the current book
 * reread it and adapt the controls. Clicks and typing keep examRange and questionCount up to date,
 * and updateStartAction() must follow a change of book or count. The sheet stays open after
 * startExam until onGetKrecordsSucceed() reports success.
 */
#include "examoptionsheet.h"

#include "apppref.h"
#include "currentbookwidget.h"
#include "flowlayout.h"
#include "ui_examoptionsheet.h"
#include "uxmessagebox.h"
#include "vebooks.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Dynamic property that is true while the "learn this book first" message is open.
const char kShowInfo[] = "showInfo";
// The other ids in the group are the question counts themselves, so this one must differ from all
// of them.
constexpr int kCustomId = 1;

} // namespace

ExamOptionSheet::ExamOptionSheet(QWidget *parent)
    : VeSheet(parent), ui(new Ui_examoptionsheet)
{
    auto *wrap = new QFrame(this);
    ui->setupUi(wrap);
    setTitle(tr("Please select the examination detail"));
    startExamAction = addBottomBarAction(tr("Start exam"), QString(), false);
    connect(startExamAction, &QAction::triggered, this, &ExamOptionSheet::onStartExam);
    // Connected after onStartExam, so it runs second and leaves the action unchecked for the next
    // try.
    connect(startExamAction, &QAction::triggered, startExamAction,
            [this] { startExamAction->setChecked(false); });
    setProperty(kShowInfo, false);

    auto *flow = new FlowLayout(ui->examQuestionNumFrame, -1, -1, -1);
    for (const int n : {25, 50, 100, 150, 200}) {
        auto *button = new QRadioButton(QString::number(n), ui->examQuestionNumFrame);
        button->setFocusPolicy(Qt::NoFocus);
        flow->addWidget(button);
        counts << button;
    }
    auto *customFrame = new QFrame(ui->examQuestionNumFrame);
    customFrame->setObjectName(QStringLiteral("examCustomFrame"));
    auto *customRow = new QHBoxLayout(customFrame);
    customRow->setContentsMargins(0, 0, 0, 0);
    customRow->setSpacing(0);
    auto *custom = new QRadioButton(tr("Custom"), customFrame);
    custom->setFocusPolicy(Qt::NoFocus);
    customEdit = new QLineEdit(customFrame);
    customEdit->setObjectName(QStringLiteral("examCustomNumber"));
    customEdit->setValidator(new QIntValidator(1, 1000, customEdit));
    customEdit->setMaximumWidth(60);
    customEdit->setText(QStringLiteral("20"));
    customRow->addWidget(custom);
    customRow->addWidget(customEdit);
    flow->addWidget(customFrame);
    // Appended last, to line up with the last entry of ids below.
    counts << custom;

    // Radio buttons exclude each other by themselves only under one parent. The custom button sits
    // in its own frame, so the group is what ties it to the presets.
    countGroup = new QButtonGroup(this);
    // Paired with counts by position, so a new preset has to go into both lists at the same place.
    const int ids[] = {25, 50, 100, 150, 200, kCustomId};
    for (int i = 0; i < counts.size(); ++i)
        countGroup->addButton(counts.at(i), ids[i]);
    rangeGroup = new QButtonGroup(this);
    rangeGroup->addButton(ui->examFinishedRBtn, 0);
    rangeGroup->addButton(ui->examLearnedRBtn, 1);
    rangeGroup->addButton(ui->examAllRBtn, -1);
    counts.first()->setChecked(true);
    ui->examFinishedRBtn->setChecked(true);

    connect(customEdit, &QLineEdit::textChanged, this, &ExamOptionSheet::onCustomNumberChanged);
    connect(countGroup, &QButtonGroup::idClicked, this, &ExamOptionSheet::onSetQuestionNum);
    connect(rangeGroup, &QButtonGroup::idClicked, this, &ExamOptionSheet::onSetExamRange);
    connect(ui->currentBookWidget, &CurrentBookWidget::showBookSheet, this,
            &ExamOptionSheet::showBookSheet);
    connect(AppPref::instance(), &AppPref::currentBookChanged, this,
            &ExamOptionSheet::onCurrentBookChanged);

    ui->currentBookWidget->onHideLearnBtn();
    setCenterWidget(wrap);
    updateStartAction();
}

ExamOptionSheet::~ExamOptionSheet()
{
    delete ui;
}

CurrentBookWidget *ExamOptionSheet::currentBook() const
{
    return ui->currentBookWidget;
}

void ExamOptionSheet::start(const QString &kbase)
{
    kbaseId = kbase;
    // The current book decides: this call replaces kbaseId with the book's own.
    onCurrentBookChanged();
    show();
}

void ExamOptionSheet::onOK()
{
    VeSheet::onOK();
}

void ExamOptionSheet::onCurrentBookChanged()
{
    ui->currentBookWidget->onCurrentBookChanged();
    const VeBook book = VeBooks::instance()->bookById(AppPref::instance()->currentBookId());
    bookId = book._id;
    kbaseId = book.kbid;
    bookQuestionType = book.qtype;

    // Recite passages are asked all at once, in book order.
    const bool recite = bookQuestionType == VE_QUESTION_TYPE_RECITE;
    // Checking the button from code emits no idClicked, so examRange is set by hand. Switching to
    // another kind of book enables the controls again but leaves this range selected.
    if (recite) {
        ui->examAllRBtn->setChecked(true);
        examRange = -1;
    }
    ui->examFinishedRBtn->setEnabled(!recite);
    ui->examLearnedRBtn->setEnabled(!recite);
    for (QRadioButton *button : qAsConst(counts))
        button->setEnabled(!recite);
    customEdit->setEnabled(!recite);
    updateStartAction();
}

void ExamOptionSheet::updateStartAction()
{
    // A custom count left empty would draw nothing and blame the book.
    startExamAction->setEnabled(!bookId.isEmpty() && questionCount > 0);
}

// Answers the request made by onStartExam(): success closes the sheet, failure explains why and
// leaves it open for another choice.
void ExamOptionSheet::onGetKrecordsSucceed(bool ok)
{
    if (ok) {
        onOK();
        return;
    }
    // Repeated failures while the message is open do not stack further boxes; onMsgClicked()
    // clears the flag.
    if (property(kShowInfo).toBool())
        return;
    setProperty(kShowInfo, true);
    UxMessageBox *box = UxMessageBox::info(tr("You should learn this book first."), QString());
    box->setObjectName(QStringLiteral("finishStudy"));
    connect(box, &UxMessageBox::clicked, this, &ExamOptionSheet::onMsgClicked);
}

void ExamOptionSheet::onStartExam()
{
    emit startExam(bookId, kbaseId, examRange, questionCount, VE_QUESTION_TYPE(bookQuestionType));
}

void ExamOptionSheet::onSetExamRange(int id)
{
    examRange = id;
}

// A preset's id is its count, so id 100 means 100 questions. The custom id reads the field
// instead, where "20" gives 20 and an empty text gives 0, which disables the start.
void ExamOptionSheet::onSetQuestionNum(int id)
{
    questionCount = id == kCustomId ? customEdit->text().toInt() : id;
    updateStartAction();
}

void ExamOptionSheet::onCustomNumberChanged(const QString &text)
{
    // Typing while a preset is checked must not change the count; the text is read when Custom is
    // clicked.
    if (countGroup->checkedId() != kCustomId)
        return;
    questionCount = text.toInt();
    updateStartAction();
}

void ExamOptionSheet::onMsgClicked(int button)
{
    VeSheet::onMsgClicked(button);
    // There is a sender only when a signal led here, so a direct call leaves the flag alone.
    if (sender())
        setProperty(kShowInfo, false);
}
