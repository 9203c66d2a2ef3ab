/*
 * Offers four ways to study a book and reports the choice by signals. start() reads the book's
 * counts, fills the labels, restores the user's last mode and shows the sheet; after that each
 * click on an option or edit of the number goes through setStartButtonState(), which decides
 * whether the start action is usable. The mode numbers do not follow the order of the options:
 * options 1, 2, 3 and 4 stand for modes 2, 0, 1 and 3, and start() and checkedMode() must keep the
 * same mapping.
 */
#include "studyoptionsheet.h"

#include "apppref.h"
#include "vebooks.h"
#include "vekrecords.h"
#include "writelog.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

StudyOptionSheet::StudyOptionSheet(QWidget *parent) : VeSheet(parent)
{
    setTitle(tr("Please choose the option of learn"));
    startAction = addBottomBarAction(tr("Start Learn"), QString(), false);
    connect(startAction, &QAction::triggered, this, &StudyOptionSheet::onStartLearn);
    createUi();
    connect(numberEdit, &QLineEdit::textChanged, this, &StudyOptionSheet::onOptionNumberChanged);
    for (QRadioButton *b : {option1Button, option2Button, option3Button, option4Button})
        connect(b, &QRadioButton::clicked, this, &StudyOptionSheet::onRadioButtonClicked);
}

StudyOptionSheet::~StudyOptionSheet() = default;

void StudyOptionSheet::createUi()
{
    auto *center = new QVBoxLayout;
    center->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("studyOptionSheetFrame"));
    center->addWidget(frame);
    setCenterLayout(center);

    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(frame);
    scroll->setFrameStyle(0);
    scroll->setWidgetResizable(true);
    frameLayout->addWidget(scroll);
    auto *content = new QWidget(scroll);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    bookNameLabel = new QLabel(content);
    bookNameLabel->setObjectName(QStringLiteral("bookName"));
    auto *optionFrame = new QFrame(content);
    optionFrame->setObjectName(QStringLiteral("optionFrame"));
    optionFrame->setFrameShape(QFrame::NoFrame);
    contentLayout->addWidget(bookNameLabel);
    contentLayout->addWidget(optionFrame);
    scroll->setWidget(content);

    auto *rows = new QVBoxLayout(optionFrame);
    rows->setContentsMargins(0, 0, 0, 0);
    auto makeRow = [&](const char *buttonName, const char *labelName, QRadioButton *&button,
                       QLabel *&label) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // All four buttons share optionFrame as their parent, which makes them one exclusive group
        // although each sits in its own row layout.
        button = new QRadioButton(optionFrame);
        button->setObjectName(QLatin1String(buttonName));
        label = new QLabel(optionFrame);
        label->setObjectName(QLatin1String(labelName));
        row->addWidget(button);
        row->addWidget(label);
        rows->addLayout(row);
        return row;
    };
    makeRow("option1_radioButton", "option1_learn", option1Button, option1Label)
        ->setStretchFactor(option1Label, 1);
    QHBoxLayout *row2 =
        makeRow("option2_radioButton", "option2_learn", option2Button, option2Label);
    option2Label->setText(tr("learn"));
    numberEdit = new QLineEdit(optionFrame);
    numberEdit->setObjectName(QStringLiteral("option2_number"));
    // While the user types, the validator lets an empty field or 0 stand as unfinished input, and
    // it does not hold back setText(). setStartButtonState() therefore tests for 0 itself.
    numberEdit->setValidator(new QIntValidator(1, 1000, numberEdit));
    option2Desc = new QLabel(optionFrame);
    option2Desc->setObjectName(QStringLiteral("option2_desc"));
    row2->addWidget(numberEdit);
    row2->addWidget(option2Desc, 1);
    makeRow("option3_radioButton", "option3_learn", option3Button, option3Label)
        ->setStretchFactor(option3Label, 1);
    makeRow("option4_radioButton", "option4_learn", option4Button, option4Label)
        ->setStretchFactor(option4Label, 1);
    rows->addStretch();
}

// The key holds the user name, so each user has a choice of their own: user u1 gets
// u1_study_selected.
QString StudyOptionSheet::selectedKey()
{
    return AppPref::instance()->userName() + QStringLiteral("_study_selected");
}

void StudyOptionSheet::start(const QString &id)
{
    bookId = id;
    const VeBook book = VeBooks::instance()->bookById(id);
    bookNameLabel->setText(book.full_name.isEmpty() ? book.name : book.full_name);
    // The counts must be set before numberEdit gets its text, because a changed text runs
    // setStartButtonState(), which reads them.
    itemCount = book.itemCount();
    unlearnedCount = VeKrecords::instance()->krecordsCountOfUnLearned(id, QString());
    reviewCount = VeKrecords::instance()->krecordsCountOfReview(id, QString());

    option1Label->setText(tr("new items and review the %1 items").arg(reviewCount));
    option2Desc->setText(tr("new items(%1)").arg(unlearnedCount));
    option3Label->setText(tr("review the items (%1)").arg(reviewCount));
    option4Label->setText(tr("learn all items(%1)").arg(itemCount));
    // Proposes at most 10 new items: 37 unlearned give 10, 4 give 4, and none gives 0.
    numberEdit->setText(QString::number(qMin(unlearnedCount, 10)));

    // A stored value outside 0 to 3 is logged and leaves the checked option as it was.
    switch (getUserStudySelected()) {
    case 0:
        option2Button->setChecked(true);
        break;
    case 1:
        option3Button->setChecked(true);
        break;
    case 2:
        option1Button->setChecked(true);
        break;
    case 3:
        option4Button->setChecked(true);
        break;
    default:
        WriteLog(QStringLiteral("%s(%d) : %s %08x"), "view/studyoptionsheet", 80,
                 QDateTime::currentDateTime()
                     .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))
                     .toUtf8()
                     .constData(),
                 0);
        WriteLog(QString());
        break;
    }
    // Needed here as well, since setChecked() emits no clicked signal and an unchanged number
    // emits no textChanged.
    setStartButtonState();
    show();
}

// Asks for a run without using the sheet: the stored choice and the sheet's counts are not
// touched, and the review count sent is 0.
void StudyOptionSheet::learnBook(int mode, int count, const QString &id)
{
    emit learn(mode, count, 0, id, QString());
}

int StudyOptionSheet::checkedMode() const
{
    if (option1Button->isChecked())
        return 2;
    if (option2Button->isChecked())
        return 0;
    if (option3Button->isChecked())
        return 1;
    if (option4Button->isChecked())
        return 3;
    return 0;
}

// Turns the start action off when the checked mode has nothing to study. Mode 2 needs only one
// kind of item: 0 unlearned and 5 to review is enough. In mode 0 an empty number field counts as
// 0.
void StudyOptionSheet::setStartButtonState()
{
    const int mode = checkedMode();
    const int n = numberEdit->text().toInt();
    const bool off = (mode == 2 && unlearnedCount == 0 && reviewCount == 0) ||
                     (mode == 0 && n == 0) || (mode == 1 && reviewCount == 0) ||
                     (mode == 3 && itemCount == 0);
    startAction->setEnabled(!off);
}

// Only options 2 and 4 carry a count; for the others it is 0, and the learn signal passes
// reviewCount separately.
int StudyOptionSheet::number() const
{
    if (option2Button->isChecked())
        return numberEdit->text().toInt();
    if (option4Button->isChecked())
        return itemCount;
    return 0;
}

// onOK() emits cancelLearn, so on a normal start too that signal goes out first and learn after
// it. Mode and count are read before the sheet closes.
void StudyOptionSheet::onStartLearn()
{
    const int mode = checkedMode();
    setUserStudySelected(mode);
    const int count = number();
    onOK();
    emit learn(mode, count, reviewCount, bookId, QString());
}

void StudyOptionSheet::onRadioButtonClicked(bool)
{
    setStartButtonState();
}

void StudyOptionSheet::onOptionNumberChanged(const QString &)
{
    setStartButtonState();
}

void StudyOptionSheet::onOK()
{
    emit cancelLearn();
    VeSheet::onOK();
}

void StudyOptionSheet::setUserStudySelected(const int &mode)
{
    AppPref::instance()->setValue(selectedKey(), QString::number(mode), false);
}

// Without a stored choice the mode is 2, which is option 1.
int StudyOptionSheet::getUserStudySelected() const
{
    return AppPref::instance()->value(selectedKey(), 2).toInt();
}
