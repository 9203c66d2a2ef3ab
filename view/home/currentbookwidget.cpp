/*
 * Shows the current book and turns clicks into signals for the host or into the rank chart.
 * onCurrentBookChanged() reads the book id from the preferences, loads the book and asks the
 * reminder controller for its rank counts; these come back through the bookRankCounts signal and
 * onBookRankCounts() turns them into the two percentages of the bar. Both steps share m_book,
 * which decides whether an answer still belongs to the book on screen.
 */
#include "currentbookwidget.h"

#include "apppref.h"
#include "ui_currentbookwidget.h"
#include "vebooks.h"
#include "vedatasynccontroller.h"
#include "verankcountinfo.h"
#include "veremindercontroller.h"
#include "vestatbardialog.h"

#include <QMenu>
#include <QSignalBlocker>

CurrentBookWidget::CurrentBookWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui_currentBookWidget)
{
    ui->setupUi(this);
    // Book names come from the server: text, never markup.
    ui->bookName->setTextFormat(Qt::PlainText);
    connect(ui->currentBookImg, &QPushButton::clicked, this, &CurrentBookWidget::onShowBookMenu);
    m_menu = new QMenu(this);
    m_allBooks = m_menu->addAction(tr("All Books"));
    m_favoriteBooks = m_menu->addAction(tr("Favarite Books"));
    m_usedBooks = m_menu->addAction(tr("Used Books"));
    m_menu->addSeparator();
    m_bookStat = m_menu->addAction(tr("Show Book Learn Stat"));
    m_bookStat->setEnabled(false);
    connect(m_menu, &QMenu::triggered, this, &CurrentBookWidget::onMenuTriggered);
    connect(ui->bookName, &Uxlabel::labelClicked, this, &CurrentBookWidget::onBookNameClicked);
    connect(ui->learnButton, &QPushButton::clicked, this, &CurrentBookWidget::learnClicked);
    ui->progressBar->setObjectName(QStringLiteral("currentBookProgress"));
    connect(ui->progressBar, &LearnProgressBar::clicked, this,
            &CurrentBookWidget::doShowColorBarDialog);
    // Needs the menu built above, since it enables or disables m_bookStat.
    onCurrentBookChanged();
    // A sync can change or remove the current book, so it is loaded again afterwards.
    connect(VeDataSyncController::instance(), &VeDataSyncController::syncEnded, this,
            &CurrentBookWidget::onCurrentBookChanged);
    connect(VeReminderController::instance(), &VeReminderController::bookRankCounts, this,
            &CurrentBookWidget::onBookRankCounts);
    ui->bookName->setContextMenuPolicy(Qt::NoContextMenu);
}

CurrentBookWidget::~CurrentBookWidget()
{
    // The chart dialog is created without a parent, so Qt does not delete it along with this
    // widget.
    delete m_chartDialog;
    delete ui;
}

void CurrentBookWidget::onHideLearnBtn()
{
    ui->learnButton->hide();
}

void CurrentBookWidget::onCurrentBookChanged()
{
    AppPref *pref = AppPref::instance();
    const QString id = pref->currentBookId();
    m_book = VeBooks::instance()->bookById(id);
    if (!id.isEmpty() && !m_book._id.isEmpty()) {
        ui->bookName->setText(m_book.full_name.isEmpty() ? m_book.name : m_book.full_name);
        ui->progressBar->setCursor(Qt::PointingHandCursor);
        m_bookStat->setEnabled(true);
        VeReminderController::instance()->setBookId(id);
        VeReminderController::instance()->wakeOne(VeReminderController::BookRanks);
    } else {
        ui->bookName->setText(tr("Click here to choose a book"));
        ui->progressBar->setCursor(Qt::ArrowCursor);
        m_bookStat->setEnabled(false);
        // The stored id no longer leads to a book, so it is cleared. Signals of the preferences
        // are blocked meanwhile, so the clearing cannot call this slot again through them.
        if (!id.isEmpty()) {
            const QSignalBlocker blocker(pref);
            pref->setCurrentBookId(QString());
        }
    }
    // The old book's progress is wiped in both cases; the bar fills when the new counts arrive.
    ui->progressBar->setValue(0, 0);
}

void CurrentBookWidget::onBookRankCounts(const QString &bookId, const QVariant &counts)
{
    // Counts requested for a previous book can arrive after a switch and must not be painted for
    // the new one.
    if (bookId.isEmpty() || bookId != m_book._id)
        return;
    const RANK_COUNT_MAP map = counts.value<RANK_COUNT_MAP>();
    const int items = m_book.itemCount();
    qint64 learned = 0;
    qint64 finished = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Key -1 counts as learned and finished, keys 1 to 3 only as learned, and key 0 as
        // neither. For 200 items with 40 at key 1, 30 at key 4 and 10 at key -1, learned is 80
        // (40%) and finished 40 (20%).
        if (it.key() > 0 || it.key() == -1)
            learned += it.value().count;
        if (it.key() > 3 || it.key() == -1)
            finished += it.value().count;
    }
    if (items == 0)
        ui->progressBar->setValue(0, 0);
    else
        ui->progressBar->setValue(int(learned * 100 / items), int(finished * 100 / items));
}

void CurrentBookWidget::onShowBookMenu()
{
    // Despite its name, m_menuRight is the vertical offset; both are measured from the button's
    // top left corner.
    m_menu->popup(ui->currentBookImg->mapToGlobal(QPoint(m_menuLeft, m_menuRight)));
}

void CurrentBookWidget::onMenuTriggered(QAction *action)
{
    if (action == m_allBooks)
        emit showBookSheet(0, false);
    else if (action == m_favoriteBooks)
        emit showBookSheet(1, false);
    else if (action == m_usedBooks)
        emit showBookSheet(2, false);
    else if (action == m_bookStat)
        doShowColorBarDialog();
}

void CurrentBookWidget::onBookNameClicked()
{
    AppPref *pref = AppPref::instance();
    // The list filter is remembered for each user; without a stored one it is 2, the value that
    // the used books entry of the menu sends.
    const int filter =
        pref->value(QStringLiteral("%1/booklist_filter").arg(pref->userId()), 2).toInt();
    emit showBookSheet(filter, false);
}

void CurrentBookWidget::doShowColorBarDialog()
{
    const QString id = AppPref::instance()->currentBookId();
    if (id.isEmpty())
        return;
    // The dialog is built on first use and then reused, with only the book changed.
    if (!m_chartDialog) {
        m_chartDialog =
            new VeStatBarDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
        connect(m_chartDialog, &QDialog::finished, this, &CurrentBookWidget::onStatBarDlgClosed);
    }
    m_chartDialog->changeBook(id);
}

void CurrentBookWidget::onStatBarDlgClosed()
{
    if (m_chartDialog)
        m_chartDialog->close();
}
