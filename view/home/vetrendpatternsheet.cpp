/*
 * Holds three choices, the range, the kind and the kbase, and passes them to the plot. Buttons,
 * arrow keys, right clicks and the kbase dialog all change one of these members and then end in
 * startQwtPlot, which marks the chosen buttons, sizes the chart, stores range and kind for the
 * user and starts the plot. Range and kind are plain indices that serve as button ids, stored
 * values and plot arguments alike, so their order must stay the same everywhere.
 */
#include "vetrendpatternsheet.h"

#include "apppref.h"
#include "ui_vetrendpatternsheet.h"
#include "uxqwtplot.h"
#include "vebooks.h"
#include "vechangekbasedialog.h"
#include "vekbases.h"
#include "vevelmora.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Must equal the number of buttons in rangeButtonList, which is indexed up to this bound.
const int kRangeCount = 7;
const int kSettingCount = 2;

// The user name is part of the key, and it is read at each call, so another user gets another
// stored choice.
QString timeKey()
{
    return AppPref::instance()->userName() + QStringLiteral("_trend_pattern_time_index");
}

QString settingKey()
{
    return AppPref::instance()->userName() + QStringLiteral("_trend_pattern_setting_index");
}

// Text that is no number reads 0; a number outside 0..count-1 reads 1.
int storedIndex(const QString &key, int count)
{
    const int value =
        AppPref::instance()->value(key, QStringLiteral("1")).toString().trimmed().toInt();
    return value >= 0 && value < count ? value : 1;
}

} // namespace

VeTrendPatternSheet::VeTrendPatternSheet(QWidget *parent)
    : VeSheet(parent), ui(new Ui_vetrendpatternsheet)
{
    ui->setupUi(this);
    m_plot = new UxQwtPlot(ui->uxQwtPlotFrame);
    setTitle(tr("Learn history"));
    showBottomBar(false);
    // Both are read before setKbaseButton runs below: that call reaches startQwtPlot, which writes
    // the members back and would otherwise store their initial 0.
    m_range = getCurUserTimeIndex();
    m_setting = getCurUserSettingIndex();

    initKbaseId();
    connect(ui->kbaseButton, &QPushButton::clicked, this, &VeTrendPatternSheet::doShowKbaseDialog);
    connect(ui->kbaseDropButton, &QToolButton::clicked, this,
            &VeTrendPatternSheet::doShowKbaseDialog);
    setKbaseButton();

    auto *plotLayout = new QVBoxLayout(ui->uxQwtPlotFrame);
    plotLayout->setContentsMargins(0, 0, 0, 0);
    plotLayout->addWidget(m_plot);

    // The focus sits on a button, so the arrow keys go there first; the filter lets the sheet see
    // them.
    const QList<QPushButton *> rangeButtons = rangeButtonList();
    for (QPushButton *b : rangeButtons)
        b->installEventFilter(this);
    ui->timer->installEventFilter(this);
    ui->count->installEventFilter(this);
    // The chart's frame rectangle is kept in its own coordinates: it is set
    // again whenever the layout gives the chart a new size.
    m_plot->installEventFilter(this);

    // The id of a button is its place in rangeButtonList, so the clicked id can be used as m_range
    // directly. The group is not exclusive, since the choice is marked through the default button
    // and not through a checked state.
    m_rangeButtons = new QButtonGroup;
    m_rangeButtons->setExclusive(false);
    for (int i = 0; i < kRangeCount; ++i)
        m_rangeButtons->addButton(rangeButtons.at(i), i);
    // The ids are the values of m_setting: 0 for the time, 1 for the counts.
    m_settingButtons = new QButtonGroup;
    m_settingButtons->addButton(ui->timer, 0);
    m_settingButtons->addButton(ui->count, 1);
    // These ids are the curve numbers that the plot's getUserLearnSelected and
    // setUserLearnSelected take. Each curve is switched by itself, so the group is not exclusive.
    m_legendButtons = new QButtonGroup;
    m_legendButtons->setExclusive(false);
    m_legendButtons->addButton(ui->showNew, 0);
    m_legendButtons->addButton(ui->showReview, 1);
    m_legendButtons->addButton(ui->showFinish, 2);
    connect(m_rangeButtons, &QButtonGroup::idClicked, this, &VeTrendPatternSheet::onTimeBtnClicked);
    connect(m_settingButtons, &QButtonGroup::idClicked, this,
            &VeTrendPatternSheet::onSettingBtnClicked);
    connect(m_legendButtons, &QButtonGroup::idClicked, this,
            &VeTrendPatternSheet::onLegendBtnClicked);

    setCenterWidget(ui->veTrendPatternFrame);
}

VeTrendPatternSheet::~VeTrendPatternSheet()
{
    // The dialog and the button groups were made without a parent, so nothing else deletes them.
    // The dialog is still null if it was never opened, which delete accepts.
    delete m_kbaseDialog;
    delete m_rangeButtons;
    delete m_settingButtons;
    delete m_legendButtons;
    delete ui;
}

// The chart is started first; then the legend boxes take their state from the plot, which holds
// the selection.
void VeTrendPatternSheet::start(const QString &kbaseId)
{
    m_kbaseId = kbaseId;
    setKbaseButton();
    ui->showNew->setChecked(m_plot->getUserLearnSelected(0));
    ui->showReview->setChecked(m_plot->getUserLearnSelected(1));
    ui->showFinish->setChecked(m_plot->getUserLearnSelected(2));
}

int VeTrendPatternSheet::getCurUserTimeIndex()
{
    return storedIndex(timeKey(), kRangeCount);
}

int VeTrendPatternSheet::getCurUserSettingIndex()
{
    return storedIndex(settingKey(), kSettingCount);
}

void VeTrendPatternSheet::setCurUserTimeIndex(const int &index)
{
    AppPref::instance()->setValue(timeKey(), QString::number(index), false);
}

void VeTrendPatternSheet::setCurUserSettingIndex(const int &index)
{
    AppPref::instance()->setValue(settingKey(), QString::number(index), false);
}

// Picks the kbase of the current book. Without a current book, or when the book or its kbase is
// not found, the default kbase is used.
void VeTrendPatternSheet::initKbaseId()
{
    const QString bookId = AppPref::instance()->currentBookId();
    if (!bookId.isEmpty()) {
        const VeBook book = VeBooks::instance()->bookById(bookId);
        if (!book._id.isEmpty())
            m_kbaseId = book.kbid;
    }
    if (VeKbases::instance()->kbaseById(m_kbaseId)._id.isEmpty())
        m_kbaseId = VeVelmora::instance()->defaultKbaseId();
}

// Every change of kbase passes through here. An id that matches no kbase leaves the button text
// and the chart as they were.
void VeTrendPatternSheet::setKbaseButton()
{
    if (m_kbaseId.isEmpty())
        m_kbaseId = VeVelmora::instance()->defaultKbaseId();
    const VeKbase kbase = VeKbases::instance()->kbaseById(m_kbaseId);
    if (kbase._id.isEmpty())
        return;
    ui->kbaseButton->setText(kbase.name);
    startQwtPlot();
}

QList<QPushButton *> VeTrendPatternSheet::rangeButtonList() const
{
    return {ui->today, ui->twoDay, ui->week, ui->month, ui->halfYear, ui->year, ui->twoYear};
}

// Covers the range buttons and the two kind buttons together, so startQwtPlot has to mark both
// choices again afterwards.
void VeTrendPatternSheet::clearDefaultButton()
{
    for (QPushButton *b : rangeButtonList() + QList<QPushButton *>{ui->timer, ui->count})
        b->setDefault(false);
}

void VeTrendPatternSheet::setDefaultTimeButton(CHOICE_TIME_TREND range)
{
    if (range >= 0 && range < kRangeCount)
        rangeButtonList().at(range)->setDefault(true);
}

// Redraws from the members alone, so callers set m_range, m_setting or m_kbaseId first.
void VeTrendPatternSheet::startQwtPlot()
{
    clearDefaultButton();
    if (m_setting == 1)
        ui->count->setDefault(true);
    else if (m_setting == 0)
        ui->timer->setDefault(true);
    setDefaultTimeButton(CHOICE_TIME_TREND(m_range));
    resizePlot();
    setCurUserTimeIndex(m_range);
    setCurUserSettingIndex(m_setting);
    // The legend belongs to the counts only. If showing or hiding it gives the plot a new height,
    // the event filter sizes the chart again.
    ui->veTrendLegendFrame->setVisible(m_setting == 1);
    m_plot->start(CHOICE_TIME_TREND(m_range), CHOICE_SETTING_TREND(m_setting), m_kbaseId);
}

void VeTrendPatternSheet::resizePlot()
{
    QFrame *frame = ui->veTrendPatternFrame;
    const QMargins margins = frame->contentsMargins();
    const int width = frame->width() - margins.left() - margins.right();
    const int height = frame->height() - ui->veTPKbaseFrame->height() -
                       ui->veTPButtonFrame->height() - margins.top() - margins.bottom();
    // Takes the largest chart twice as wide as high that fits. A free space of 800 by 500 gives
    // 800 by 400, and 1200 by 500 gives 1000 by 500. If the plot widget is only 350 high, the
    // first becomes 700 by 350.
    QSize size = 2 * height > width ? QSize(width, width / 2) : QSize(2 * height, height);
    // The legend row takes its height from the same space: keep the chart
    // inside its own widget rather than under the legend.
    const int own = m_plot->height();
    if (size.height() > own)
        size = QSize(2 * own, own).boundedTo(size);
    m_plot->setFrameRect(QRect(m_plot->frameRect().topLeft(), size));
}

// Takes the choice from the button that has the focus. If none of them has it, range and kind stay
// as they are, and the caller merely redraws the chart.
void VeTrendPatternSheet::setCurButtonIndexByFocus()
{
    const QList<QPushButton *> buttons = rangeButtonList();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons.at(i)->hasFocus()) {
            m_range = i;
            return;
        }
    }
    if (ui->count->hasFocus())
        m_setting = 1;
    else if (ui->timer->hasFocus())
        m_setting = 0;
}

bool VeTrendPatternSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_plot) {
        if (event->type() == QEvent::Resize)
            resizePlot();
    } else if (event->type() == QEvent::KeyPress) {
        // The filter runs before the button gets the key, so the focus is read as it stands at
        // that moment. The event is then passed on to the base filter.
        keyPressEvent(static_cast<QKeyEvent *>(event));
    }
    return VeSheet::eventFilter(watched, event);
}

void VeTrendPatternSheet::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        setCurButtonIndexByFocus();
        startQwtPlot();
    }
}

void VeTrendPatternSheet::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right click on the sheet acts like an arrow key: it takes the focused button as the
        // choice and redraws. It is not handed to the base class.
        setCurButtonIndexByFocus();
        startQwtPlot();
        return;
    }
    VeSheet::mousePressEvent(event);
}

void VeTrendPatternSheet::resizeEvent(QResizeEvent *event)
{
    resizePlot();
    VeSheet::resizeEvent(event);
}

void VeTrendPatternSheet::onTimeBtnClicked(int id)
{
    if (id >= 0 && id < kRangeCount) {
        m_range = id;
        startQwtPlot();
    }
}

void VeTrendPatternSheet::onSettingBtnClicked(int id)
{
    if (id >= 0 && id < kSettingCount) {
        m_setting = id;
        startQwtPlot();
    }
}

void VeTrendPatternSheet::onLegendBtnClicked(int id)
{
    // button() returns null for an unknown id. Only the plot's selection changes here;
    // startQwtPlot is not called.
    if (QAbstractButton *b = m_legendButtons->button(id))
        m_plot->setUserLearnSelected(id, b->isChecked());
}

void VeTrendPatternSheet::doShowKbaseDialog()
{
    // Made at the first use and kept, so the signal is connected once and a single choice is not
    // reported twice.
    if (!m_kbaseDialog) {
        m_kbaseDialog =
            new VeChangeKbaseDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
        connect(m_kbaseDialog, &VeChangeKbaseDialog::kbaseChanged, this,
                &VeTrendPatternSheet::onKbaseChangedFromDlg);
        m_kbaseDialog->setMyFixedSize(QSize(240, 286));
    }
    m_kbaseDialog->change(m_kbaseId);
}

void VeTrendPatternSheet::onKbaseChanged(const QString &kbaseId)
{
    // An empty id or the kbase already shown is ignored, which saves a needless redraw.
    if (!kbaseId.isEmpty() && kbaseId != m_kbaseId) {
        m_kbaseId = kbaseId;
        setKbaseButton();
    }
}

void VeTrendPatternSheet::onKbaseChangedFromDlg(const QString &kbaseId)
{
    onKbaseChanged(kbaseId);
    // Closes the dialog even when the same kbase was picked and onKbaseChanged did nothing. It is
    // only closed, not deleted, so the next call can reuse it.
    if (m_kbaseDialog)
        m_kbaseDialog->close();
}
