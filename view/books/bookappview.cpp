/*
 * Shows one level of the catalogue as an icon grid and turns clicks into signals for folders,
 * books and shortcuts. It moves through the tree by changing its root index, and loads a folder's
 * children just before that folder becomes the root. Clicks and the hand cursor both depend on the
 * background rectangle stored in the model at the last paint. Entering or leaving a folder, a
 * resize and a model reset each lead to a new grid width.
 */
#include "bookappview.h"

#include "bookappitem.h"
#include "bookappitemdelegate.h"
#include "bookappmodel.h"

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

const QSize BookAppView::cellDefaultSize(110, 116);

namespace {
const int kMaxCellWidth = 110 + 38;
}

BookAppView::BookAppView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setGridSize(cellDefaultSize);
    setUniformItemSizes(true);
    m_delegate = new BookAppItemDelegate(this);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    BookAppModel *model = BookAppModel::instance();
    setModel(model);
    connect(this, &QAbstractItemView::clicked, this, &BookAppView::onBookAppItemClicked);
    // A rebuild sends the view back to the top level, which has its own count.
    connect(model, &QAbstractItemModel::modelReset, this, &BookAppView::adjustGridSize);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // follow the pointer.
    setAttribute(Qt::WA_MouseTracking, true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

bool BookAppView::onBackground(const QModelIndex &index, const QPoint &pos)
{
    // Both sides are in viewport coordinates. A cell that was never painted has an empty rectangle
    // and is not hit.
    return index.isValid() && index.data(37).toRect().contains(pos);
}

void BookAppView::onBookAppItemClicked(const QModelIndex &index)
{
    BookAppItem *item = BookAppModel::instance()->itemFromIndex(index);
    if (!item)
        return;
    // The clicked signal carries no position, so it is taken from the cursor; a click on the
    // caption or the gap between cells is dropped.
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    if (!onBackground(index, pos))
        return;
    if (index.data(35).toBool()) {
        emit enterSubApp(index);
        return;
    }
    if (item->shortcut) {
        if (!item->related.isEmpty())
            emit enterAppShortCut(item->related, item->name);
        else
            emit bookNotExist(QString());
        return;
    }
    QString missing;
    // Three outcomes follow: a book to study, a book that must be fetched first, or neither, which
    // is reported as an empty id with count 0.
    const QString bookId = item->bookForStudy(missing);
    if (!bookId.isEmpty())
        emit learnBook(bookId, item->sessionCount);
    else if (!missing.isEmpty())
        emit bookNotExist(missing);
    else
        emit learnBook(QString(), 0);
}

void BookAppView::onEnterSubApp(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Loading comes first so that the row count used for the grid covers the whole level.
    BookAppModel::instance()->loadChildren(index);
    setRootIndex(index);
    adjustGridSize();
}

void BookAppView::onGoback()
{
    const QModelIndex root = rootIndex();
    const QModelIndex up = root.isValid() ? root.parent() : QModelIndex();
    // A first-level folder has an invalid parent, so Back from there leaves the view instead of
    // showing the top level.
    if (!up.isValid()) {
        emit returnToOrigin();
        return;
    }
    setRootIndex(up);
    // The folder one came from shows selected.
    setCurrentIndex(root);
    adjustGridSize();
}

void BookAppView::adjustGridSize()
{
    // Room for the scroll bar is set aside even while it is hidden, so its appearance does not
    // change the column count.
    int reserve = 0;
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded) {
        reserve = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
        if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this))
            reserve += 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    }
    const int available = maximumViewportSize().width() - reserve;
    const int items = model() ? model()->rowCount(rootIndex()) : 0;
    const int columns = available / cellDefaultSize.width();
    if (columns <= 0 || items <= 0)
        return;
    // With 500 pixels there are 4 columns of 125; only 3 items would get 166 each, cut to 148
    // below. With 440 the division is exact, so 110 becomes 109 and a full row stays narrower than
    // the view.
    int width = available / columns;
    if (items < columns)
        width = available / items;
    else if (available % columns == 0)
        width -= 1;
    const QSize grid(qMin(kMaxCellWidth, width), cellDefaultSize.height());
    if (grid != gridSize()) {
        m_delegate->setSize(grid);
        setGridSize(grid);
    }
}

void BookAppView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    const bool hit = onBackground(indexAt(event->pos()), event->pos());
    viewport()->setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BookAppView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    adjustGridSize();
}
