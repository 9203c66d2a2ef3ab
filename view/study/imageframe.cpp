/*
 * Keeps a list of picture numbers and shows the one at position current, getting it from memory,
 * from disk or from the downloader. setImages() resets this state for a new krecord, and
 * thumbnails, wheel, clicks and keys then all end in switchTo(), which picks the source, moves
 * current and emits imageShown. A missing picture is requested there and drawn later by
 * normalImageAvailable(), provided it is still the current one. Positions index pictureNumbers and
 * the cache, while paths and downloads use the picture number stored at that position, so the two
 * must not be mixed. Stepping past either end emits previewFinished instead of wrapping.
 */
#include "imageframe.h"

#include "apppref.h"
#include "downloaderinterface.h"
#include "imagepanel.h"
#include "mediarelay.h"
#include "picturerules.h"
#include "thumbnaillist.h"
#include "uxskinitemmodel.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QString kSplitterKey = QStringLiteral("image_spliter");

// One function shared by every viewer, created on first use; while it is empty, openCurrentImg()
// falls back to QDesktopServices.
std::function<bool(const QUrl &)> &opener()
{
    static std::function<bool(const QUrl &)> open;
    return open;
}

// The frame has no parent yet: the caller must place it in a layout or splitter, which adopts it,
// or delete it.
QFrame *container(const char *objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(QLatin1String(objectName));
    return frame;
}

QCursor skinCursor(const char *file)
{
    const QString path = UxSkinItemModel::instance()->priorSkinPath(QLatin1String(file));
    const QPixmap pixmap(path);
    // A skin file that is absent or unreadable gives a null pixmap, so the plain arrow stands in.
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(pixmap); // hot spot in the middle
}

} // namespace

ImageFrame::ImageFrame(QWidget *parent, bool withName, bool withNotes, bool withProgress)
    : QFrame(parent)
{
    // Read from the preferences once, at construction; onMouseInImageArea() looks at this
    // property, so a later change of the preference does not reach an existing viewer.
    setProperty("krecord_sheet",
                AppPref::instance()->value(QStringLiteral("krecord_sheet"), QVariant()).toBool());
    if (withName) {
        name = new QLabel(this);
        name->setObjectName(QStringLiteral("picture_name"));
        name->setAlignment(Qt::AlignHCenter);
    }
    panel = new ImagePanel(this);
    panel->setObjectName(QStringLiteral("imgPanel"));
    // Lets eventFilter() see the panel's wheel events before the panel does.
    panel->installEventFilter(this);
    thumbnails = new ThumbnailList(this);

    if (withNotes)
        buildWithNotes(withName && withProgress);
    else
        buildWithoutNotes();
}

ImageFrame::~ImageFrame()
{
    DownloaderInterface::clearQueue();
    // The splitter exists only in the layout with notes. It is still alive here, because child
    // widgets are deleted later, by the base class destructor.
    if (split)
        AppPref::instance()->setValue(kSplitterKey, split->saveState(), false);
}

void ImageFrame::buildWithNotes(bool withProgress)
{
    notesEdit = new QTextEdit;
    notesEdit->setObjectName(QStringLiteral("imageNotesEdit"));
    notesEdit->setReadOnly(true);
    notesEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    split = new QSplitter(Qt::Vertical);
    split->setObjectName(kSplitterKey);

    QFrame *top = container("imageFrame_topContainer");
    QFrame *image = container("imageContainer");
    QFrame *nameBox = container("imageNameContainer");
    QFrame *panelBox = container("imagePanelContainer");
    QFrame *notesBox = container("imageNotesContainer");

    auto *panelRow = new QHBoxLayout(panelBox);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->addWidget(panel);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    auto *imageColumn = new QVBoxLayout(image);
    imageColumn->setContentsMargins(0, 0, 0, 0);
    imageColumn->addWidget(panelBox);
    if (name) {
        // The progress label is created only along with a name, so it stays null in the other
        // layouts and updateProgress() has to test for it.
        if (withProgress) {
            progress = new QLabel;
            progress->setObjectName(QStringLiteral("picture_progress"));
            auto *nameRow = new QHBoxLayout(nameBox);
            nameRow->setContentsMargins(0, 0, 0, 0);
            nameRow->addStretch();
            nameRow->addWidget(name);
            nameRow->addSpacing(10);
            nameRow->addWidget(progress);
            nameRow->addStretch();
            imageColumn->addWidget(nameBox);
        } else {
            imageColumn->addWidget(name);
        }
    }
    // Adding nameBox to imageColumn gave it a parent. Without one it was not used, and nothing
    // else would delete it.
    if (!nameBox->parent())
        delete nameBox;

    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    topColumn->addWidget(image, 1);
    topColumn->addWidget(thumbnails, 0);
    topColumn->addSpacing(0);

    auto *notesRow = new QHBoxLayout(notesBox);
    notesRow->setContentsMargins(0, 0, 0, 0);
    notesRow->addWidget(notesEdit);

    split->addWidget(top);
    split->addWidget(notesBox);
    // Extra height goes to the pictures, while the notes pane has no stretch of its own.
    split->setStretchFactor(0, 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 4);
    outer->addWidget(split);

    // Must come after both panes are added, since the saved state holds the sizes of existing
    // panes.
    if (AppPref::instance()->hasKey(kSplitterKey))
        split->restoreState(AppPref::instance()->value(kSplitterKey, QVariant()).toByteArray());
}

void ImageFrame::buildWithoutNotes()
{
    QFrame *panelBox = container("imagePanelContainer");
    auto *panelRow = new QHBoxLayout(panelBox);
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->addWidget(panel);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panelBox, 1);
    if (name)
        outer->addWidget(name, 0);
    outer->addWidget(thumbnails, 0);
    connect(panel, &ImagePanel::imgDoubleclicked, this, &ImageFrame::onImageFrameDoubleClicked);
}

void ImageFrame::setOpener(const std::function<bool(const QUrl &)> &open)
{
    opener() = open;
}

// An empty result is what switchTo() takes as a picture that has to be downloaded.
QString ImageFrame::imagePathFromID(const QString &bookId, const QString &objectId, int number,
                                    int kind) const
{
    return PictureRules::readPath(bookId, objectId, number, kind);
}

void ImageFrame::setImages(const QString &bookId, const QString &objectId,
                           const QVector<int> &numbers, int first)
{
    DownloaderInterface::clearQueue();
    krecordBookId = bookId;
    krecordObjectId = objectId;
    pictureNumbers = numbers;
    // The thumbnail list is cut off in both directions while it is refilled, so a selection signal
    // it sends meanwhile cannot call switchTo() with half-replaced state.
    disconnect(thumbnails, &ThumbnailList::imgSelected, this, &ImageFrame::switchTo);
    disconnect(this, &ImageFrame::imageShown, thumbnails, &ThumbnailList::onImgSelected);
    // The cache is keyed by position, so entries of the previous krecord would otherwise appear as
    // pictures of the new one.
    cache.clear();
    // With no current position, the switchTo(first) below cannot return early as a repeat, even
    // when first equals the old position.
    current = -1;
    if (first < 0 || first >= numbers.size())
        first = 0;
    thumbnails->setImgList(bookId, objectId, numbers);
    connect(thumbnails, &ThumbnailList::imgSelected, this, &ImageFrame::switchTo);
    connect(this, &ImageFrame::imageShown, thumbnails, &ThumbnailList::onImgSelected);
    if (numbers.isEmpty()) {
        // Nothing to show: no stale picture of the previous krecord either.
        panel->setImage(QPixmap());
        updateProgress();
        return;
    }
    switchTo(first);
}

void ImageFrame::setNameAndNotes(const QString &text, const QString &notes)
{
    if (name)
        name->setText(text);
    if (notesEdit) {
        // Matches br tags in either case, with or without spaces and a slash: "a<BR />b" becomes a
        // and b on two lines.
        static const QRegularExpression br(QStringLiteral("<br\\ {0,}\\/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
        QString plain = notes;
        plain.replace(br, QStringLiteral("\n"));
        notesEdit->setText(plain);
    }
}

void ImageFrame::connectHalves(bool on)
{
    // Disconnecting first keeps a repeated call with true from doubling the connections, which
    // would make one click move two pictures.
    disconnect(panel, &ImagePanel::mouseInImageArea, this, &ImageFrame::onMouseInImageArea);
    disconnect(panel, &ImagePanel::mouseOutImageArea, this, &ImageFrame::onMouseOutImageArea);
    disconnect(panel, &ImagePanel::clickInLeftArea, this, &ImageFrame::showPreImg);
    disconnect(panel, &ImagePanel::clickInRightArea, this, &ImageFrame::showNextImg);
    if (!on)
        return;
    connect(panel, &ImagePanel::mouseInImageArea, this, &ImageFrame::onMouseInImageArea);
    connect(panel, &ImagePanel::mouseOutImageArea, this, &ImageFrame::onMouseOutImageArea);
    connect(panel, &ImagePanel::clickInLeftArea, this, &ImageFrame::showPreImg);
    connect(panel, &ImagePanel::clickInRightArea, this, &ImageFrame::showNextImg);
}

void ImageFrame::setForSinglePage(bool on)
{
    singlePageMode = on;
    connectHalves(on);
}

void ImageFrame::setImagePanelHintSize(const QSize &size)
{
    panel->setHintSize(size);
}

void ImageFrame::switchToSub(int index)
{
    switchTo(index);
}

void ImageFrame::switchTo(int index)
{
    if (index < 0 || index >= pictureNumbers.size())
        return;
    // A repeat emits no second imageShown. This also ends the loop in which the thumbnail list
    // answers imageShown with imgSelected, as current is set before that signal goes out.
    if (index == current) {
        updateProgress();
        return;
    }
    const int number = pictureNumbers.at(index);
    const QString path = imagePathFromID(krecordBookId, krecordObjectId, number, 1);
    if (cache.contains(index)) {
        // Shown before while the viewer stayed visible: not read again, even
        // when the file went away meanwhile.
        panel->setImage(cache.value(index));
    } else if (!path.isEmpty()) {
        loadImageFromLocal(path, index);
    } else {
        panel->startWaiting();
        // The connection is made at the first missing picture and then kept; UniqueConnection
        // stops later misses from adding more, which would run the slot several times per
        // download.
        connect(MediaRelay::instance(), &MediaRelay::downLoadFininshed, this,
                &ImageFrame::normalImageAvailable, Qt::UniqueConnection);
        DownloaderInterface::requestPicture(krecordBookId, krecordObjectId, number);
    }
    current = index;
    emit imageShown(index);
    updateProgress();
}

void ImageFrame::loadImageFromLocal(const QString &path, int index)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QPixmap picture = cache.value(index);
    if (picture.isNull()) {
        picture = PictureRules::loadPixmap(path);
        // Only pictures that could be read are kept, so a failed read is tried again the next
        // time.
        if (!picture.isNull())
            cache.insert(index, picture);
    }
    panel->setImage(picture);
}

void ImageFrame::normalImageAvailable(const QString &krecordID, int index, bool available)
{
    if (!available || krecordID != krecordObjectId)
        return;
    // The index received is a picture number, not a position. With pictureNumbers 4, 7, 9, number
    // 7 gives position 1 and is drawn only while current is 1; otherwise switchTo() finds the file
    // when the user returns to it.
    const int position = pictureNumbers.indexOf(index);
    if (position < 0 || position != current)
        return;
    loadImageFromLocal(imagePathFromID(krecordBookId, krecordObjectId, index, 1), position);
}

void ImageFrame::updateProgress()
{
    QString text;
    // Position 2 of 5 pictures reads (3/5). For fewer than two the text stays empty, which also
    // clears what an earlier krecord left in the label.
    if (pictureNumbers.size() >= 2)
        text = QStringLiteral("(<span style=\"color:red; font-weight:bold;\">%1</span>"
                              "<span>/%2</span>)")
                   .arg(current + 1)
                   .arg(pictureNumbers.size());
    if (progress)
        progress->setText(text);
    emit progressChanged(text);
}

void ImageFrame::showPreImg()
{
    if (current > 0)
        switchTo(current - 1);
    else
        emit previewFinished(false);
}

void ImageFrame::showNextImg()
{
    // With an empty list current is -1, so -1 + 1 equals the size 0 and previewFinished(true) is
    // emitted without touching the list.
    if (current + 1 != pictureNumbers.size())
        switchTo(current + 1);
    else
        emit previewFinished(true);
}

void ImageFrame::openCurrentImg()
{
    if (current < 0 || current >= pictureNumbers.size())
        return;
    const QString path =
        imagePathFromID(krecordBookId, krecordObjectId, pictureNumbers.at(current), 1);
    // Only a file that reads as a picture goes to the desktop's opener.
    if (path.isEmpty() || PictureRules::loadImage(path).isNull())
        return;
    const QUrl url = QUrl::fromLocalFile(path);
    if (opener())
        opener()(url);
    else
        QDesktopServices::openUrl(url);
}

void ImageFrame::imgPanelSizeChanged(int w, int h)
{
    if (!notesEdit)
        return;
    const QString text = notesEdit->toPlainText();
    // A call with the same size and the same notes changes nothing, so the width is not set again.
    if (w == lastPanelWidth && h == lastPanelHeight && text == lastNotes)
        return;
    lastPanelWidth = w;
    lastPanelHeight = h;
    lastNotes = text;
    notesEdit->setFixedWidth(width() - 8);
}

void ImageFrame::onImageFrameDoubleClicked()
{
    emit imageFrameDoubleClicked(current);
}

void ImageFrame::onMouseOutImageArea()
{
    setCursor(Qt::ArrowCursor);
}

void ImageFrame::onMouseInImageArea(bool inLeft)
{
    QCursor cursor(Qt::ArrowCursor);
    // Cleared first, so a hint from an earlier position does not linger outside the edge strips.
    setToolTip(QString());
    if (property("krecord_sheet").toBool()) {
        const QPoint pos = mapFromGlobal(QCursor::pos());
        const QPoint origin = panel->mapTo(this, QPoint(0, 0));
        if (pos.y() >= origin.y() && pos.y() < origin.y() + panel->height()) {
            // The strips are 41 pixels wide: for a panel 600 wide, x from 0 to 40 and from 559 to
            // 599.
            if (pos.x() >= 0 && pos.x() <= 40)
                setToolTip(tr("hotKey: command + pageup"));
            else if (pos.x() >= panel->width() - 41 && pos.x() <= panel->width() - 1)
                setToolTip(tr("hotKey: command + pagedown"));
        }
    }
    if (pictureNumbers.size() >= 2) {
        if (inLeft)
            cursor = skinCursor(current == 0 ? "arrow_right.png" : "arrow_left.png");
        else
            cursor = skinCursor(current == pictureNumbers.size() - 1 ? "arrow_left.png"
                                                                     : "arrow_right.png");
    }
    setCursor(cursor);
}

bool ImageFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel && wheelNavigation && pictureNumbers.size() >= 2 &&
        event->type() == QEvent::Wheel) {
        if (static_cast<QWheelEvent *>(event)->angleDelta().y() > 0)
            showPreImg();
        else
            showNextImg();
        // Consumes the wheel event, so it does not also scroll a surrounding area. With fewer than
        // two pictures or wheelNavigation off, it takes its normal course.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ImageFrame::customEvent(QEvent *event)
{
    if (event->type() == QEvent::User) {
        // The key arrives under the type QEvent::User and therefore here, not in keyPressEvent().
        // The type alone does not prove the class, so the cast is checked and other user events
        // are ignored.
        if (auto *key = dynamic_cast<QKeyEvent *>(event)) {
            if (key->key() == Qt::Key_PageUp) {
                if (current < 1)
                    emit previewFinished(false);
                else
                    showPreImg();
            } else if (key->key() == Qt::Key_PageDown) {
                showNextImg();
            }
        }
    }
    QFrame::customEvent(event);
}

void ImageFrame::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Frees the pixmaps while hidden; current and the picture list stay, and later switches read
    // from disk again.
    cache.clear();
}
