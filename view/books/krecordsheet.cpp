/*
 * Shows a book's cards in a table and turns clicks into rank changes, speech and signals. start()
 * opens a visit: it creates the model if needed, loads the book and selects the first row. onOK()
 * ends the visit by deleting the model, so a null m_model means closed, and the handlers that read
 * cards check for it. A rank change goes first to the memory store and then to the model, and sets
 * the table's rankChanged property. onOK() reads that property to decide whether to emit
 * markFinished().
 */
#include "krecordsheet.h"

#include "apppref.h"
#include "dictdelegate.h"
#include "downloaderinterface.h"
#include "krecordsheetdelegate.h"
#include "speakerinterface.h"
#include "uxskinitemmodel.h"
#include "vebooks.h"
#include "vekbases.h"
#include "vekrecordmodel.h"
#include "vemem.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace {

// Key of an application-wide preference, used to pass a temporary state to code that has no link
// to this sheet.
const char kKrecordSheetKey[] = "krecord_sheet";

void setKrecordSheetFlag(bool on)
{
    AppPref::instance()->setValue(QLatin1String(kKrecordSheetKey), on, false);
}

} // namespace

KrecordSheet::KrecordSheet(QWidget *parent) : VeSheet(parent)
{
    // A crash while a card opened must not leave the picture frames in the
    // list's mode at the next start.
    setKrecordSheetFlag(false);
    setTitle(tr("book items"));

    m_table = new QTableView(this);
    m_delegate = new KrecordSheetDelegate(this);
    m_table->setItemDelegate(m_delegate);
    connect(m_delegate, &KrecordSheetDelegate::itemClicked, this, &KrecordSheet::onSpeak);
    m_table->setMouseTracking(true);
    m_table->setObjectName(QStringLiteral("krecordView"));
    m_table->setFocusPolicy(Qt::StrongFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setLineWidth(0);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setProperty("showDropIndicator", false);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setCornerButtonEnabled(false);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // Every row has the same height: a fixed section size spares the view
    // measuring each loaded row at every layout.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setHighlightSections(false);
    m_table->setAlternatingRowColors(true);
    // Sets the first height; the fontSizeChanged connection below repeats it whenever the font
    // size changes.
    applyRowHeight();
    connect(m_table, &QAbstractItemView::clicked, this, &KrecordSheet::onItemClicked);
    connect(m_table, &QAbstractItemView::doubleClicked, this, &KrecordSheet::onItemDoubleClicked);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("bookListFrame"));
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setFrameStyle(0);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_table);
    setCenterWidget(frame);

    // The label is looked up in the VeBookListSheet context, so it shares that context's
    // translation and not one of this class.
    m_learn = new QPushButton(QCoreApplication::translate("VeBookListSheet", "Learn"), rightArea());
    m_learn->setObjectName(QStringLiteral("topBarBtn"));
    m_learn->setFocusPolicy(Qt::NoFocus);
    connect(m_learn, &QPushButton::clicked, this, &KrecordSheet::onLearn);
    auto *rightLayout = new QHBoxLayout(rightArea());
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(m_learn);

    m_openKrecord = addBottomBarAction(tr("Open Krecord"), QStringLiteral("openKrecord"), false);
    connect(m_openKrecord, &QAction::triggered, this, &KrecordSheet::onOpenKrecord);
    m_readBook = addBottomBarAction(tr("Read Book"), QStringLiteral("readBook"), false);
    connect(m_readBook, &QAction::triggered, this, &KrecordSheet::onReadBook);

    connect(UxSkinItemModel::instance(), &UxSkinItemModel::fontSizeChanged, this,
            &KrecordSheet::applyRowHeight);
}

void KrecordSheet::applyRowHeight()
{
    m_table->verticalHeader()->setDefaultSectionSize(krecordItemHeight());
}

// The colour is a static member of the delegate, so setting it on one sheet changes it for the
// delegates of other sheets as well.
void KrecordSheet::setBorderLineColor(const QColor &color)
{
    KrecordSheetDelegate::m_borderLineColor = color;
}

void KrecordSheet::setTextColor(const QColor &color)
{
    KrecordSheetDelegate::m_textColor = color;
}

void KrecordSheet::start(const QString &bookId)
{
    // The model must be set before the header is adjusted below: the header's sections exist only
    // once a model supplies the columns. As onOK() drops the model, the sizes are set again at
    // each start.
    if (!m_model) {
        m_model = new VeKrecordModel(this);
        m_table->setModel(m_model);
    }
    m_bookId = bookId;
    const VeBook book = VeBooks::instance()->bookById(bookId);
    const QString text = VeBooks::instance()->textByBookId(bookId);
    // Reading is offered for kbase type 14 even with an empty text, and for other types if the
    // book has a text.
    m_readBook->setEnabled(book.kbaseType() == 14 || !text.isEmpty());

    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, 46);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 46);
    // The middle column takes what the two fixed ones leave: a header 600 wide gives it 600 - 2 *
    // 46 = 508.
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->scrollToTop();

    m_model->setBook(bookId);
    setTitle((book.full_name.isEmpty() ? book.name : book.full_name).trimmed());

    const int total = m_model->krecordCount();
    m_openKrecord->setEnabled(total != 0);
    // The delegate needs the count to recognise the last row, which gets a closing line at its
    // bottom.
    m_delegate->setTotalRow(total);

    setVisible(true);
    m_table->setFocus(Qt::OtherFocusReason);
    m_table->selectRow(0);
    // A new visit starts without a pending notice.
    m_table->setProperty("rankChanged", false);
}

void KrecordSheet::showEvent(QShowEvent *event)
{
    m_table->setFocus(Qt::OtherFocusReason);
    VeSheet::showEvent(event);
}

// Opens the rank menu, but only for a click near the centre of column 2, where the rank picture is
// drawn. The clicked signal carries no position, so the cursor is read and mapped to the viewport,
// the system the column and row positions use.
void KrecordSheet::onItemClicked(const QModelIndex &index)
{
    if (!m_model || index.column() != 2)
        return;
    const VeKrecord *record = m_model->krecord(index.row());
    if (!record)
        return;
    const int cx = m_table->columnViewportPosition(2) + (m_table->columnWidth(2) - 1) / 2;
    const int cy = m_table->rowViewportPosition(index.row()) + (m_table->rowHeight(index.row()) - 1) / 2;
    const QPoint pos = m_table->viewport()->mapFromGlobal(QCursor::pos());
    // With the column at 300 and 46 wide, cx is 300 + 45 / 2 = 322, and the area covers x from 314
    // to 329.
    if (!QRect(cx - 8, cy - 8, 16, 16).contains(pos))
        return;

    DictDelegate::initRankMenu(record->kbid);
    QMenu *menu = DictDelegate::rankMenu(record->kbid);
    if (!menu)
        return;
    // The menu may be one that was connected at an earlier click. Dropping that link first keeps a
    // choice from running the handler twice.
    disconnect(menu, &QMenu::triggered, this, &KrecordSheet::onMenuTriggered);
    connect(menu, &QMenu::triggered, this, &KrecordSheet::onMenuTriggered);
    DictDelegate::updateMenuItemByRank(menu, index.data(VeKrecordModel::RankRole).toInt());
    // popup() returns at once, so the choice arrives later; onMenuTriggered() therefore finds the
    // card again through the current index.
    menu->popup(QCursor::pos());
}

// A null action counts as rank 0 and is applied even if the rank is already 0; a real action with
// the unchanged rank does nothing.
void KrecordSheet::onMenuTriggered(QAction *action)
{
    if (!m_model || !isVisible())
        return;
    const QModelIndex index = m_table->currentIndex();
    const VeKrecord *current = m_model->krecord(index.row());
    if (!current)
        return;
    // A copy, so that the marking below does not depend on a pointer into the model staying valid.
    const VeKrecord record = *current;
    const int rank = index.data(VeKrecordModel::RankRole).toInt();
    const int newRank = action ? action->data().toInt() : 0;
    if (action && newRank == rank)
        return;
    const int level = VeKbases::instance()->levelFromRank(record.kbid, newRank).first;
    // A negative result means the change was not stored, so the table keeps showing the old rank
    // and no notice becomes due.
    if (VeMem::instance()->mark(record, level, record.mem.level) < 0)
        return;
    m_model->setData(index, level, VeKrecordModel::LevelRole);
    m_table->setProperty("rankChanged", true);
}

void KrecordSheet::onItemDoubleClicked(const QModelIndex &index)
{
    if (!m_model)
        return;
    const VeKrecord *record = m_model->krecord(index.row());
    if (!record)
        return;
    // The picture frames the detail sheet builds meanwhile read the flag.
    setKrecordSheetFlag(true);
    // The flag is on just while emit runs, so this relies on direct connections: a slot reached
    // through a queued connection would find it off again.
    emit enterKrecordItem(record->bkid, record->id, 0, true);
    setKrecordSheetFlag(false);
}

void KrecordSheet::onOpenKrecord()
{
    m_openKrecord->setChecked(false);
    if (!m_model)
        return;
    const QModelIndex current = m_table->currentIndex();
    // Without a current row the first card opens.
    onItemDoubleClicked(current.isValid() ? current : m_model->index(0, 0));
}

void KrecordSheet::onReadBook()
{
    m_readBook->setChecked(false);
    emit readBook(m_bookId);
}

void KrecordSheet::onLearn()
{
    // The learn signal carries no book, so the current book must be stored before it is emitted.
    AppPref::instance()->setCurrentBookId(m_bookId);
    emit learn();
}

void KrecordSheet::onSpeak(const QModelIndex &index)
{
    const VeKrecord *record = m_model ? m_model->krecord(index.row()) : nullptr;
    if (record)
        SpeakerInterface::speak(record->_id, 1);
}

void KrecordSheet::onOK()
{
    if (m_model) {
        // Detach the view first, so that it holds no model while the old one is deleted.
        m_table->setModel(nullptr);
        delete m_model;
        m_model = nullptr;
    }
    DownloaderInterface::clearQueue();
    if (m_table->property("rankChanged").toBool()) {
        // One notice per visit, however the sheet is left.
        m_table->setProperty("rankChanged", false);
        emit markFinished();
    }
    VeSheet::onOK();
}
