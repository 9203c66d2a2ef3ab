/*
 * Shows the study figures of one kbase, whose id in m_kbaseId is the state the slots share. The id
 * comes from the current book, from the default kbase or from the kbase dialog; setKbaseButton
 * then passes it on to AppPref, the statistics widget and the button. Study times and counts
 * arrive from outside through onLearnInfoChanged and are just formatted here. resizeEvent switches
 * between a wide and a narrow layout by moving the button frame between two grid columns.
 */
#include "veuserinfostat.h"

#include "apppref.h"
#include "ui_veuserinfostat.h"
#include "vebooks.h"
#include "vechangekbasedialog.h"
#include "vehardrank.h"
#include "vekbases.h"
#include "vestatbardialog.h"
#include "vevelmora.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QStyle>

VeUserinfoStat::VeUserinfoStat(QWidget *parent, Qt::WindowFlags flags)
    : QFrame(parent, flags), ui(new Ui_Form)
{
    ui->setupUi(this);
    // Today's study time is the one long text of the row: in a narrow column
    // it wraps rather than being cut, and the gap before the total gives way
    // first. The total wraps only between words (drawStudyTime).
    ui->lbtimevalue->setWordWrap(true);
    ui->horizontalSpacer_2->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalSpacer_5->changeSize(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    setObjectName(QStringLiteral("userinfostatfm"));
    // The id has to be known before initPanel, which draws the button from it.
    initKbaseId();
    connect(ui->kbaseButton, &QPushButton::clicked, this, &VeUserinfoStat::doShowKbaseDialog);
    connect(ui->kbaseDropButton, &QToolButton::clicked, this, &VeUserinfoStat::doShowKbaseDialog);
    connect(ui->colorBarButton, &QToolButton::clicked, this,
            &VeUserinfoStat::doShowColorBarDialog);
    connect(ui->trendPatternButton, &QToolButton::clicked, this,
            &VeUserinfoStat::doShowTrendDialog);
    initPanel();
    connect(AppPref::instance(), &AppPref::currentBookChanged, this,
            &VeUserinfoStat::onCurrentBookChanged);
    connect(ui->memStat, &VeStatWidget::learnedCountChanged, this,
            &VeUserinfoStat::onLearnedCount);
}

VeUserinfoStat::~VeUserinfoStat()
{
    // Both dialogs are created without this frame as parent, so they are deleted here; one that
    // was never opened is still null, which delete accepts.
    delete m_kbaseDialog;
    delete m_chartDialog;
    delete ui;
}

void VeUserinfoStat::initKbaseId()
{
    m_kbaseId.clear();
    const QString bookId = AppPref::instance()->currentBookId();
    if (!bookId.isEmpty()) {
        const VeBook book = VeBooks::instance()->bookById(bookId);
        // An empty _id means the book was not found; the default kbase then steps in below, as it
        // does for a book without a kbase.
        if (!book._id.isEmpty())
            m_kbaseId = book.kbid;
    }
    if (m_kbaseId.isEmpty())
        m_kbaseId = VeVelmora::instance()->defaultKbaseId();
}

void VeUserinfoStat::initPanel()
{
    setKbaseButton();
    drawOrderCase();
}

void VeUserinfoStat::setKbaseButton()
{
    if (m_kbaseId.isEmpty())
        m_kbaseId = VeVelmora::instance()->defaultKbaseId();
    const VeKbase kbase = VeKbases::instance()->kbaseById(m_kbaseId);
    // For an unknown kbase nothing is passed on, and the button keeps its old text.
    if (kbase._id.isEmpty())
        return;
    AppPref::instance()->setCurrentKbaseId(m_kbaseId);
    ui->memStat->onKbaseStatChanged(m_kbaseId);
    ui->kbaseButton->setText(kbase.name);
}

void VeUserinfoStat::onLearnedCount(int count)
{
    const VeKbase kbase = VeKbases::instance()->kbaseById(m_kbaseId);
    if (kbase._id.isEmpty())
        return;
    // Adds the count to the name, so "Algebra" with 12 learned items reads "Algebra(12)".
    ui->kbaseButton->setText(QStringLiteral("%1(%2)").arg(kbase.name).arg(count));
}

void VeUserinfoStat::drawOrderCase()
{
    int stars = 0;
    const int rank = VeHardrank::instance()->hardrank(stars);
    ui->lbhardrank_major->clear();
    ui->lbhardrank_major->setProperty("hardrank_major", rank);
    // Qt does not apply style sheet rules again when a dynamic property changes; unpolish and
    // polish force it, so that the label gets the look of its new rank.
    style()->unpolish(ui->lbhardrank_major);
    style()->polish(ui->lbhardrank_major);
    ui->lbhardrank_minor->clear();
    ui->lbhardrank_minor->setProperty("hardrank_minor", stars);
    style()->unpolish(ui->lbhardrank_minor);
    style()->polish(ui->lbhardrank_minor);
}

void VeUserinfoStat::onLearnInfoChanged(int todaySeconds, int totalSeconds, int learnedCount,
                                        int finishedCount)
{
    drawStudyTime(todaySeconds, totalSeconds);
    drawLearndInfo(learnedCount, finishedCount);
}

void VeUserinfoStat::drawStudyTime(int todaySeconds, int totalSeconds)
{
    // Today's time is given down to the second, the total in whole hours: 7260 seconds in total
    // shows 2 hours. A total from 1 to 3599 seconds gets a phrase, because precision 0 would give
    // an empty text for it.
    ui->lbtimevalue->setText(todaySeconds != 0 ? formatStudyTime(uint(todaySeconds), 2)
                                               : tr("none"));
    QString total;
    if (totalSeconds >= 3600)
        total = formatStudyTime(uint(totalSeconds), 0);
    else if (totalSeconds >= 1)
        total = tr("less than our hour.");
    else
        total = tr("none");
    // A number of hours never breaks apart; a sentence may.
    ui->lbtotaltimevalue->setWordWrap(total.contains(QLatin1Char(' ')));
    ui->lbtotaltimevalue->setText(total);
}

void VeUserinfoStat::drawLearndInfo(int learned, int finished)
{
    ui->lblearnedvalue->setText(learned != 0 ? QStringLiteral("%1").arg(learned) : tr("none"));
    ui->lbfinishvalue->setText(finished != 0 ? QStringLiteral("%1").arg(finished) : tr("none"));
}

// Precision 0 gives hours, 1 adds minutes and 2 adds seconds. Parts that are zero are left out:
// 3725 seconds at precision 2 is 1 hour, (3725 - 3600) / 60 = 2 minutes and 5 seconds, written
// with 02 and 05.
QString VeUserinfoStat::formatStudyTime(unsigned int seconds, int precision)
{
    QString text;
    const unsigned int h = seconds / 3600;
    if (seconds >= 3600)
        text = QString::number(h) + tr("hours");
    unsigned int m = 0;
    if (precision >= 1) {
        m = (seconds - 3600 * h) / 60;
        // One digit gets a leading zero just when hours stand before it.
        if (m >= 1 && m <= 9)
            text += (seconds >= 3600 ? QStringLiteral("0%1") : QStringLiteral("%1")).arg(m) +
                    tr("minutes");
        else if (m >= 10)
            text += QString::number(m) + tr("minutes");
    }
    if (precision >= 2) {
        const unsigned int s = seconds - 3600 * h - 60 * m;
        if (s >= 10)
            text += QString::number(s) + tr("seconds");
        else if (s >= 1)
            text += (h || m ? QStringLiteral("0%1") : QStringLiteral("%1")).arg(s) +
                    tr("seconds");
        else if (!h && !m)
            text += QStringLiteral("0") + tr("seconds");
    }
    return text;
}

void VeUserinfoStat::onCurrentBookChanged()
{
    const QString bookId = AppPref::instance()->currentBookId();
    if (bookId.isEmpty())
        return;
    const VeBook book = VeBooks::instance()->bookById(bookId);
    // A book without a kbase, or with the one already shown, changes nothing and so causes no
    // needless reload.
    if (!book.kbid.isEmpty() && book.kbid != m_kbaseId) {
        m_kbaseId = book.kbid;
        setKbaseButton();
    }
}

void VeUserinfoStat::doShowKbaseDialog()
{
    // Made on first use and kept for later calls; each opening is given the current kbase again.
    if (!m_kbaseDialog) {
        m_kbaseDialog =
            new VeChangeKbaseDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
        connect(m_kbaseDialog, &VeChangeKbaseDialog::kbaseChanged, this,
                &VeUserinfoStat::onKbaseChangedFromDlg);
        m_kbaseDialog->setMyFixedSize(QSize(240, 286));
    }
    m_kbaseDialog->change(m_kbaseId);
}

void VeUserinfoStat::onKbaseChangedFromDlg(const QString &kbaseId)
{
    onKbaseChanged(kbaseId);
    // Closes the dialog also when the user picked the kbase already shown, which onKbaseChanged
    // ignores.
    if (m_kbaseDialog)
        m_kbaseDialog->close();
}

void VeUserinfoStat::onKbaseChanged(const QString &kbaseId)
{
    if (kbaseId.isEmpty() || kbaseId == m_kbaseId)
        return;
    m_kbaseId = kbaseId;
    // The new id must be stored before this call, which reads it from m_kbaseId.
    setKbaseButton();
}

void VeUserinfoStat::doShowColorBarDialog()
{
    if (!m_chartDialog) {
        m_chartDialog =
            new VeStatBarDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
        connect(m_chartDialog, &QDialog::finished, this, &VeUserinfoStat::onStatBarDlgClosed);
    }
    m_chartDialog->changeKbase(m_kbaseId);
}

void VeUserinfoStat::onStatBarDlgClosed()
{
    if (m_chartDialog)
        m_chartDialog->close();
}

void VeUserinfoStat::doShowTrendDialog()
{
    emit showTrendDialog();
}

void VeUserinfoStat::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    auto *grid = qobject_cast<QGridLayout *>(layout());
    if (!grid)
        return;
    const int index = grid->indexOf(ui->buttonfm);
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // column stays 0 if the button frame is not in the grid; otherwise it tells the present
    // layout, 1 for wide and 0 for narrow.
    if (index >= 0)
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    if (event->size().width() >= 480) {
        ui->colorBarButton->hide();
        // isVisibleTo asks whether the bars would show if this frame did, so the test also holds
        // before the frame is on screen.
        if (ui->memStat->isVisibleTo(this) && column == 1)
            return;
        ui->memStat->show();
        // takeAt hands over the layout item, which the caller must delete; the widget itself lives
        // on and is added again in its new cell.
        delete grid->takeAt(index);
        grid->addWidget(ui->buttonfm, 0, 1);
    } else {
        // Already narrow: going from 500 to 470 pixels moves the frame once, and further shrinking
        // does nothing. A width of exactly 480 counts as wide.
        if (column != 1)
            return;
        ui->colorBarButton->show();
        ui->memStat->hide();
        delete grid->takeAt(index);
        grid->addWidget(ui->buttonfm, 0, 0);
    }
}
