/*
 * Builds a dialog with a message and two buttons and reduces the answers to one signal, finish(),
 * with 1 for continue and 0 for finish or close. setHasMore() switches the same widgets between
 * the two situations, and the size is adjusted again because texts and visible buttons change with
 * it. The button slots only emit; what follows is up to the receiver.
 */
#include "velearnfinishdialog.h"

#include "apppref.h"
#include "uxwidgethelper.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

VeLearnFinishDialog::VeLearnFinishDialog()
    : UxDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint)
{
    widgetHelper()->setAllWindowTitle(AppPref::instance()->appName());

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("learnFinishFrame"));
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(frame);
    icon->setObjectName(QStringLiteral("learnFinshIcon"));
    auto *title = new QLabel(tr("Congratulations!"), frame);
    title->setObjectName(QStringLiteral("learnFinshTitle"));
    m_text = new QLabel(tr("Learn finished. Do you want to continue learn?"), frame);
    m_text->setObjectName(QStringLiteral("learnFinshText"));
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(title, 0, 1);
    grid->addWidget(m_text, 1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    m_continue = new QPushButton(tr("Continue Learn"), this);
    m_continue->setObjectName(QStringLiteral("continueLearn"));
    m_finish = new QPushButton(tr("Finish Learn"), this);
    m_finish->setObjectName(QStringLiteral("finishLearn"));
    buttons->addStretch();
    buttons->addWidget(m_continue);
    buttons->addWidget(m_finish);
    buttons->addStretch();

    // A widget takes only one layout, so a vertical box that is already installed is extended; a
    // new one is made when the cast yields null.
    QVBoxLayout *box = qobject_cast<QVBoxLayout *>(layout());
    if (!box)
        box = new QVBoxLayout(this);
    box->addWidget(frame);
    box->addLayout(buttons);
    adjustSizeV2();

    connect(m_continue, &QPushButton::clicked, this, &VeLearnFinishDialog::onContinue);
    connect(m_finish, &QPushButton::clicked, this, &VeLearnFinishDialog::onFinish);
    // closeBtn() may return null. The queued connection delivers finish(0) from the event loop,
    // after the button has finished handling its click.
    if (QToolButton *close = closeBtn())
        connect(close, &QToolButton::clicked, this, &VeLearnFinishDialog::onFinish,
                Qt::QueuedConnection);
}

void VeLearnFinishDialog::setHasMore(bool more)
{
    if (more) {
        m_text->setText(tr("Learn finished. Do you want to continue learn?"));
        m_finish->setText(tr("Finish Learn"));
        m_continue->setVisible(true);
        setCloseBtnEnabled(false);
    } else {
        m_text->setText(tr("All item learned."));
        m_finish->setText(tr("Close"));
        m_continue->setVisible(false);
        setCloseBtnEnabled(true);
    }
    adjustSizeV2();
}

void VeLearnFinishDialog::showDialog()
{
    UxDialog::show();
    // The skin's rules apply once the dialog is shown.
    adjustSizeV2();
}

void VeLearnFinishDialog::onContinue()
{
    emit finish(1);
}

void VeLearnFinishDialog::onFinish()
{
    emit finish(0);
}

bool VeLearnFinishDialog::event(QEvent *e)
{
    // Posting a QEvent::User shows the dialog, so a caller can have it appear from the event loop
    // instead of inside its own call. The base class does not see this event.
    if (e->type() == QEvent::User) {
        e->accept();
        showDialog();
        return true;
    }
    return UxDialog::event(e);
}
