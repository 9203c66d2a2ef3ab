/*
 * Turns the day's review state and task list into a picture, two texts and a review button.
 * loadData fetches m_state, onTaskInfoChanged stores the tasks and adds up their totals, and
 * onUpdatePanel draws from these fields without fetching anything, so it can run again on a skin
 * or colour change. Clicks on the texts open the remind dialog; a review chosen there or started
 * with the button leaves through the reviewKbase signal.
 */
#include "veuserremind.h"

#include "ui_veuserremind.h"
#include "uxskin.h"
#include "uxskinitemmodel.h"
#include "vekrecords.h"
#include "vemem.h"
#include "vereminddialog.h"

#include <QMovie>

VeUserRemind::VeUserRemind(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), ui(new Ui_veusertasksfm),
      m_remindColors{QStringLiteral("black"), QStringLiteral("#55B0B0"), QStringLiteral("#C26767")}
{
    ui->setupUi(this);
    ui->lbtaskstip->setContextMenuPolicy(Qt::NoContextMenu);
    ui->lbtaskvalue->setContextMenuPolicy(Qt::NoContextMenu);
    // onReviewKbase has two overloads, so the cast must name the one without an argument.
    connect(ui->btntaskreview, &QPushButton::clicked, this,
            static_cast<void (VeUserRemind::*)()>(&VeUserRemind::onReviewKbase));
    connect(UxSkinItemModel::instance(), &UxSkinItemModel::skinChanged, this,
            &VeUserRemind::onUpdatePanel);
}

VeUserRemind::~VeUserRemind()
{
    delete ui;
}

void VeUserRemind::initPanel()
{
    loadData();
    onUpdatePanel();
}

void VeUserRemind::loadData()
{
    VeKrecords::instance()->clearCache(QString());
    m_state = VeMem::instance()->hasTask();
    // States below 1 have nothing left to do, so totals of an earlier load must not remain.
    if (m_state < 1) {
        m_reviewTotal = 0;
        m_newTotal = 0;
    }
}

void VeUserRemind::onTaskInfoChanged(const QVariant &tasks)
{
    VeKrecords::instance()->clearCache(QString());
    m_reviewTotal = 0;
    m_newTotal = 0;
    m_tasks = tasks.value<TASKMAP>();
    for (const TASK_ITEM &task : qAsConst(m_tasks)) {
        // Counts of zero or less are skipped, so that a negative one cannot lower the total: 4, -1
        // and 3 add up to 7.
        if (task.reviews > 0)
            m_reviewTotal += task.reviews;
        if (task.newLeft > 0)
            m_newTotal += task.newLeft;
    }
    onUpdatePanel();
}

void VeUserRemind::onUpdatePanel()
{
    // This runs many times in a row. Without cutting the old connections first, each run would add
    // one more and a click would open several dialogs; in the idle states the texts must not react
    // at all.
    disconnect(ui->lbtaskstip, &Uxlabel::labelClicked, this, &VeUserRemind::showRemindDlg);
    disconnect(ui->lbtaskvalue, &Uxlabel::labelClicked, this, &VeUserRemind::showRemindDlg);
    UxSkinItemModel *skin = UxSkinItemModel::instance();
    // 0 stands for nothing studied and -1 for the plan done; other states show the tasks with
    // links.
    if (m_state == 0 || m_state == -1) {
        if (QMovie *movie = ui->lbremindimg->movie())
            movie->stop();
        ui->lbremindimg->clear();
        ui->lbremindimg->setPixmap(QPixmap(skin->priorSkinPath(QStringLiteral("coffee.png"))));
        ui->lbtaskstip->setText(m_state == 0 ? tr("no study") : tr("mission complete"));
        ui->lbtaskvalue->clear();
    } else {
        ui->lbremindimg->setText(QString());
        const QString file = skin->priorSkinPath(QStringLiteral("remind.gif"));
        QMovie *movie = ui->lbremindimg->movie();
        // A movie already on the label is stopped and pointed to the current skin's file; a new
        // one gets the label as its parent, which deletes it.
        if (movie) {
            movie->stop();
            movie->setFileName(file);
        } else {
            movie = new QMovie(file, QByteArray(), ui->lbremindimg);
            ui->lbremindimg->setMovie(movie);
        }
        movie->start();
        const QString link =
            QStringLiteral("<a style=\"color:%1; font-weight:bold; text-decoration: none;\"href='#'>")
                .arg(m_remindColors.value(0));
        ui->lbtaskstip->setText(link + tr("You have schedules: ") + QStringLiteral("</a>"));
        QString value = link;
        // New items come first, then reviews, each in its own colour: 3 new and 5 to review read
        // "(3/5)". With both at zero the brackets are left out.
        if (m_newTotal + m_reviewTotal != 0)
            value += QStringLiteral("(<span style=\"color:%1; font-weight:bold;\">%2</span>")
                         .arg(m_remindColors.value(1))
                         .arg(m_newTotal) +
                     QStringLiteral("/") +
                     QStringLiteral("<span style=\"color:%1;font-weight:bold;\">%2</span>)")
                         .arg(m_remindColors.value(2))
                         .arg(m_reviewTotal);
        value += QStringLiteral("</a>");
        ui->lbtaskvalue->setText(value);
        connect(ui->lbtaskstip, &Uxlabel::labelClicked, this, &VeUserRemind::showRemindDlg);
        connect(ui->lbtaskvalue, &Uxlabel::labelClicked, this, &VeUserRemind::showRemindDlg);
    }
    ui->btntaskreview->setEnabled(m_state == 1);
}

// Clears the fields without redrawing; the panel changes at the next onUpdatePanel.
void VeUserRemind::reset()
{
    m_state = 0;
    m_reviewTotal = 0;
    m_newTotal = 0;
    m_tasks.clear();
}

int VeUserRemind::reviewCount(const QString &kbaseId) const
{
    // An empty id asks for the sum over all kbases.
    if (kbaseId.isEmpty())
        return m_reviewTotal;
    return m_tasks.value(kbaseId).reviews;
}

std::vector<QString> VeUserRemind::reviewKbaseIds() const
{
    std::vector<QString> ids;
    for (auto it = m_tasks.cbegin(); it != m_tasks.cend(); ++it)
        if (it.value().reviews > 0)
            ids.push_back(it.key());
    return ids;
}

QString VeUserRemind::remindColors() const
{
    return m_remindColors.join(QLatin1Char(','));
}

void VeUserRemind::setRemindColors(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // onUpdatePanel takes the link, new and review colours by position, so other counts than three
    // non-empty parts are refused.
    if (parts.size() != 3)
        return;
    m_remindColors = parts;
    onUpdatePanel();
}

void VeUserRemind::showRemindDlg()
{
    auto *dialog = new VeRemindDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
    // No pointer to the dialog is kept: it deletes itself when closed, and each call makes a new
    // one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &VeRemindDialog::reviewKbase, this,
            static_cast<void (VeUserRemind::*)(const QString &)>(&VeUserRemind::onReviewKbase));
    // Tasks may not have been delivered yet, so they are fetched here, and stay in m_tasks for
    // later calls.
    if (m_tasks.isEmpty())
        m_tasks = VeMem::instance()->tasks();
    if (!m_tasks.isEmpty())
        dialog->drawRemindItem(m_tasks);
    else
        dialog->drawEmptyTip();
    dialog->show();
}

void VeUserRemind::onReviewKbase(const QString &kbaseId)
{
    // Without known tasks there is nothing to start, so the dialog opens instead, and it fetches
    // them.
    if (!m_tasks.isEmpty())
        emit reviewKbase(kbaseId);
    else
        showRemindDlg();
}

void VeUserRemind::onReviewKbase()
{
    // The empty id names no single kbase.
    onReviewKbase(QString());
}
