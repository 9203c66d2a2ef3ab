/*
 * Shows the figures of a run that has ended and passes the user's choice on as signals. The
 * constructor fills the form with zeros, start() puts in the real figures, and showing the box
 * arms its close signal. The button slots only emit: the box neither saves nor closes itself on a
 * button, so the receiver has to read the check box and close it.
 */
#include "evaluatefinishbox.h"

#include "ui_evaluatefinishbox.h"
#include "uxwidgethelper.h"

#include <QCloseEvent>

namespace {
const char *const kEvaluateWindow = "evaluate_window";
}

EvaluateFinishBox::EvaluateFinishBox(const QString &viewScoreText, const QString &endText,
                                     const QString &restartText)
    : UxDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui_EvaluateFinishBox)
{
    ui->setupUi(this);
    ui->efViewScore->setText(viewScoreText);
    ui->efEndEvaluateBtn->setText(endText);
    ui->efReEvaluteBtn->setText(restartText);

    ui->efTimeLabel->setText(tr("Time: %1").arg(0));
    ui->efPassedLabel->setText(tr("Passed: %1").arg(0));
    ui->efUnPassedLabel->setText(tr("Unpassed: %1").arg(0));
    ui->efUnkownLabel->setText(tr("Unkown: ") + QStringLiteral("0"));
    ui->efEvaluateCountLabel->setText(QStringLiteral("0"));
    ui->efSaveCheckBox->setText(tr("Do not save this history"));
    // Ticked means "do not save", so a box that start() has not filled yet asks for nothing to be
    // kept.
    ui->efSaveCheckBox->setChecked(true);

    adjustSizeV2();
    connect(ui->efViewScore, &QPushButton::clicked, this,
            &EvaluateFinishBox::onViewScoreBtnClicked);
    connect(ui->efReEvaluteBtn, &QPushButton::clicked, this,
            &EvaluateFinishBox::onReEvaluteBtnClicked);
    connect(ui->efEndEvaluateBtn, &QPushButton::clicked, this,
            &EvaluateFinishBox::onEndEvaluateBtnClicked);
}

EvaluateFinishBox::~EvaluateFinishBox()
{
    delete ui;
}

void EvaluateFinishBox::start(const QString &timeText, int passed, int unpassed, int unanswered,
                              int result, bool doNotSave)
{
    // A property that was not set reads as false, so the exam texts are the default.
    if (property(kEvaluateWindow).toBool())
        widgetHelper()->setAllWindowTitle(tr("This evaluation vocabulary"));
    else
        widgetHelper()->setAllWindowTitle(tr("The test scores"));
    setUnansweredText(unanswered);
    ui->efTimeLabel->setText(tr("Time: %1").arg(timeText));
    ui->efPassedLabel->setText(tr("Passed: %1").arg(passed));
    ui->efUnPassedLabel->setText(tr("Unpassed: %1").arg(unpassed));
    ui->efEvaluateCountLabel->setText(QStringLiteral("%1").arg(result));
    ui->efSaveCheckBox->setChecked(doNotSave);
    // The new texts can be wider than the zeros the constructor measured.
    adjustSizeV2();
}

// A count of 3 reads "Unkown: 3" in an evaluation and "Skip: 3" in an exam.
void EvaluateFinishBox::setUnansweredText(int count)
{
    const QString prefix =
        property(kEvaluateWindow).toBool() ? tr("Unkown: ") : tr("Skip: ");
    ui->efUnkownLabel->setText(prefix + QString::number(count));
}

void EvaluateFinishBox::onHideViewScoreBtn()
{
    ui->efViewScore->hide();
}

// True means the user does not want the result kept; callers save on false.
bool EvaluateFinishBox::getSaveCheckBoxState() const
{
    return ui->efSaveCheckBox->isChecked();
}

void EvaluateFinishBox::setSaveCheckBoxEnabled(bool enabled)
{
    ui->efSaveCheckBox->setEnabled(enabled);
}

void EvaluateFinishBox::onViewScoreBtnClicked()
{
    emit viewScoreBtnClicked();
}

void EvaluateFinishBox::onReEvaluteBtnClicked()
{
    emit reEvaluteBtnClicked();
}

void EvaluateFinishBox::onEndEvaluateBtnClicked()
{
    emit endEvaluateBtnClicked();
}

void EvaluateFinishBox::showEvent(QShowEvent *event)
{
    // Arms closeEvent() for one signal; showing the box again after a close arms it anew.
    m_open = true;
    UxDialog::showEvent(event);
    // The skin's rules apply once the box is shown.
    adjustSizeV2();
}

void EvaluateFinishBox::closeEvent(QCloseEvent *event)
{
    // Cleared before the signal: a receiver that closes the box again from
    // its slot makes no second close.
    const bool wasOpen = m_open;
    m_open = false;
    if (wasOpen)
        emit closeBtnClicked();
    // Runs after the signal, so the box must outlive its receivers' slots: they may call
    // deleteLater() on it, but a plain delete would leave this call on a destroyed object.
    UxDialog::closeEvent(event);
}
