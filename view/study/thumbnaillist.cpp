/*
 * Shows the pictures of a krecord as a strip of thumbnails and reports which one is chosen.
 * setImgList() makes one cell per picture number and fills it at once if picture and thumbnail are
 * on disk; otherwise the cell waits for a download, a trimming or both, whose results come back
 * through MediaRelay. Two kinds of index are in use: files and relay signals go by picture number,
 * while rows, clicks and imgSelected go by position in the list.
 */
#include "thumbnaillist.h"

#include "downloaderinterface.h"
#include "imagepanel.h"
#include "imagetrimmerinterface.h"
#include "mediarelay.h"
#include "picturerules.h"
#include "questionbase.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

using namespace PictureRules;

namespace {
constexpr int kCellWidth = 74;
constexpr int kCellHeight = 40;
constexpr int kPageSize = 5;
} // namespace

ThumbnailList::ThumbnailList(QWidget *parent) : QFrame(parent)
{
    listWidget = new QListWidget(this);
    listWidget->setFixedHeight(43);
    listWidget->setGridSize(QSize(kCellWidth, kCellHeight));
    listWidget->setFlow(QListView::LeftToRight);
    listWidget->setMovement(QListView::Static);
    listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll step is one thumbnail, so five steps are one page.
    listWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    listWidget->setWrapping(false);
    listWidget->installEventFilter(this);
    listWidget->setFocusPolicy(Qt::NoFocus);
    // Row changes go straight out as imgSelected, so code here that changes rows itself blocks the
    // list's signals.
    connect(listWidget, &QListWidget::currentRowChanged, this, &ThumbnailList::imgSelected);

    prePageButton = new QToolButton(this);
    prePageButton->setObjectName(QStringLiteral("thmumbPrePageBtn"));
    prePageButton->setToolTip(tr("previous page"));
    nextPageButton = new QToolButton(this);
    nextPageButton->setObjectName(QStringLiteral("thmumbNextPageBtn"));
    nextPageButton->setToolTip(tr("next page"));
    connect(prePageButton, &QToolButton::clicked, this, &ThumbnailList::scroolToLef);
    connect(nextPageButton, &QToolButton::clicked, this, &ThumbnailList::scroolToRight);

    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(prePageButton, 0, Qt::AlignVCenter);
    layout->addWidget(listWidget);
    layout->addWidget(nextPageButton, 0, Qt::AlignVCenter);
    layout->addStretch();

    MediaRelay *relay = MediaRelay::instance();
    connect(relay, &MediaRelay::imageCropFinished, this, &ThumbnailList::smallImageAvailable);
    connect(relay, &MediaRelay::downLoadFininshed, this, &ThumbnailList::normalImageAvailable);
}

ThumbnailList::~ThumbnailList() = default;

// Returns null for a position outside the list, including the -1 of a failed search, because
// item() gives null there.
ImagePanel *ThumbnailList::thumbnail(int position) const
{
    QListWidgetItem *item = listWidget->item(position);
    return item ? qobject_cast<ImagePanel *>(listWidget->itemWidget(item)) : nullptr;
}

void ThumbnailList::setImgList(const QString &bookId, const QString &objectId,
                               const QVector<int> &numbers)
{
    DownloaderInterface::clearQueue();
    krecordBookId = bookId;
    krecordObjectId = objectId;
    pictureNumbers = numbers;
    const int count = numbers.size();
    setVisible(count > 1);

    {
        // Refilling must not announce row changes as the user's choice.
        const QSignalBlocker blocker(listWidget);
        listWidget->clear();
    }
    bool download = false;
    bool trim = false;
    for (int i = 0; i < count; ++i) {
        auto *item = new QListWidgetItem(QString(), listWidget);
        item->setSizeHint(QSize(kCellWidth, kCellHeight));
        auto *thumb = new ImagePanel;
        thumb->setObjectName(QStringLiteral("thumbnailIconLabel"));
        listWidget->setItemWidget(item, thumb);
        connect(thumb, &ImagePanel::imgclicked, this, &ThumbnailList::onSmallImgClicked);

        const int number = numbers.at(i);
        // Three cases: with picture and thumbnail the cell is filled now; with the picture only, a
        // thumbnail is queued; without the picture a download is requested, even if a thumbnail
        // exists.
        if (!readPath(bookId, objectId, number, Picture).isEmpty()) {
            const QString small = readPath(bookId, objectId, number, Thumbnail);
            if (!small.isEmpty()) {
                thumb->setImage(loadPixmap(small));
            } else {
                // The call stands left of || so that it runs for each such picture; the other way
                // round, nothing more would be queued after the first success.
                trim = ImageTrimmerInterface::queueThumbnail(bookId, objectId, number) || trim;
                thumb->startWaiting();
            }
        } else {
            thumb->startWaiting();
            download = true;
        }
        if (count >= 3)
            thumb->setToolTip(tr("current:%1 total:%2").arg(i + 1).arg(count));
    }
    if (download)
        DownloaderInterface::requestPictures(objectId);
    if (trim)
        ImageTrimmerInterface::startWhenIdle();

    // Wide enough for whole cells plus 4 pixels: 3 pictures give 226, 5 or more give 374. The 6 is
    // kPageSize + 1 and must change with it.
    listWidget->setFixedWidth(count < 6 ? kCellWidth * count + 4 : kCellWidth * kPageSize + 4);
    prePageButton->setVisible(count > kPageSize);
    nextPageButton->setVisible(count > kPageSize);
    updateUIState();
}

// A finished download only queues the trimming; the cell is filled later by smallImageAvailable().
// Nothing is queued if there is no path for the thumbnail or its file exists already.
void ThumbnailList::normalImageAvailable(const QString &krecordID, int index, bool available)
{
    if (!available || krecordID != krecordObjectId)
        return;
    const QString small = writePath(krecordBookId, krecordObjectId, index, Thumbnail);
    if (small.isEmpty() || QFileInfo::exists(small))
        return;
    if (ImageTrimmerInterface::queueThumbnail(krecordBookId, krecordObjectId, index))
        ImageTrimmerInterface::startWhenIdle();
}

void ThumbnailList::smallImageAvailable(const QString &, const QString &productPath,
                                        const QString &kid, int index)
{
    // Matched by picture number: the list "3(..),4(..)" has numbers above its
    // count.
    if (kid != krecordObjectId || index < 0 || !QFileInfo(productPath).isFile())
        return;
    // With the numbers 3 and 4, index 4 gives position 1; a number not in the list gives -1 and so
    // no thumbnail.
    const int position = pictureNumbers.indexOf(index);
    if (ImagePanel *thumb = thumbnail(position))
        thumb->setImage(loadPixmap(productPath));
}

// The new row is set before imgSelected goes out, so a receiver that calls back with the same
// index returns at the first test instead of looping.
void ThumbnailList::onImgSelected(int index)
{
    if (index == listWidget->currentRow() || index < 0 || index >= listWidget->count())
        return;
    {
        // The row's own change signal would announce the same choice twice.
        const QSignalBlocker blocker(listWidget);
        listWidget->setCurrentRow(index);
    }
    emit imgSelected(index);
    if (listWidget->count() >= 2) {
        for (int i = 0; i < listWidget->count(); ++i) {
            if (ImagePanel *thumb = thumbnail(i)) {
                thumb->setProperty("selected", i == index);
                QuestionBase::updateForPropertyChanged(thumb);
            }
        }
    }
    // The refresh waits 30 ms to give the list time to scroll to the row before the bar is read;
    // it is dropped if this object is destroyed first.
    QTimer::singleShot(30, this, &ThumbnailList::updateUIState);
}

// Announces the position only; the current row and the selected marks change in onImgSelected().
void ThumbnailList::onSmallImgClicked()
{
    auto *thumb = qobject_cast<ImagePanel *>(sender());
    if (!thumb)
        return;
    for (int i = 0; i < listWidget->count(); ++i) {
        if (thumbnail(i) == thumb) {
            emit imgSelected(i);
            return;
        }
    }
}

// One unit of the bar is one thumbnail: a value of 7 goes to 2, and 3 stops at 0.
void ThumbnailList::scroolToLef()
{
    QScrollBar *bar = listWidget->horizontalScrollBar();
    bar->setValue(std::max(0, bar->value() - kPageSize));
    updateUIState();
}

// With a maximum of 7, a value of 5 goes to 7, not 10.
void ThumbnailList::scroolToRight()
{
    QScrollBar *bar = listWidget->horizontalScrollBar();
    bar->setValue(std::min(bar->maximum(), bar->value() + kPageSize));
    updateUIState();
}

// If all thumbnails fit, the bar's maximum is 0 and both buttons are off.
void ThumbnailList::updateUIState()
{
    const QScrollBar *bar = listWidget->horizontalScrollBar();
    prePageButton->setEnabled(bar->value() > 0);
    nextPageButton->setEnabled(bar->value() < bar->maximum());
}

// A wheel event sent to the list turns a whole page, to the left only if the vertical delta is
// positive; a purely horizontal one, with a vertical delta of 0, goes right. Returning true keeps
// the list from also scrolling on its own.
bool ThumbnailList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == listWidget && event->type() == QEvent::Wheel) {
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() <= 0)
            scroolToRight();
        else
            scroolToLef();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
