#pragma once

#include <QFrame>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QVector>

#include <functional>

class ImagePanel;
class QLabel;
class QSplitter;
class QTextEdit;
class ThumbnailList;

// Shows the pictures of one krecord one at a time: a large image panel with
// the thumbnail strip under it, optionally the pictures' name with a
// progress text and the krecord's notes under a splitter. Pictures change
// with the thumbnails, the wheel, clicks on the picture's halves (single
// picture mode) and the detail view's hot keys, which arrive as user events.
// A picture that is not on disk is fetched while the panel waits.
class ImageFrame : public QFrame
{
    Q_OBJECT
public:
    ImageFrame(QWidget *parent, bool withName, bool withNotes, bool withProgress);
    ~ImageFrame() override;

    void setImages(const QString &bookId, const QString &objectId, const QVector<int> &numbers,
                   int first);
    void setNameAndNotes(const QString &name, const QString &notes);
    void setForSinglePage(bool on);
    void setImagePanelHintSize(const QSize &size);
    void switchToSub(int index);
    QString imagePathFromID(const QString &bookId, const QString &objectId, int number,
                            int kind) const;

    // Whether the wheel over the picture changes it; the embedding panel
    // turns it off while its own scroll bar shows.
    bool wheelNavigation = true;

    int currentIndex() const { return current; }
    int imageCount() const { return pictureNumbers.size(); }
    bool singlePage() const { return singlePageMode; }
    ImagePanel *imagePanel() const { return panel; }
    ThumbnailList *thumbnailList() const { return thumbnails; }
    QLabel *nameLabel() const { return name; }
    QLabel *progressLabel() const { return progress; }
    QTextEdit *notesView() const { return notesEdit; }
    QSplitter *splitter() const { return split; }
    bool isCached(int index) const { return cache.contains(index); }

    // What opens a picture file with the desktop's program; tests put their
    // own in (an empty function restores QDesktopServices::openUrl).
    static void setOpener(const std::function<bool(const QUrl &)> &opener);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void imageShown(int index);
    void previewFinished(bool atLast);
    void imageFrameDoubleClicked(int curIndex);
    void progressChanged(QString progress);

public slots:
    void openCurrentImg();
    void imgPanelSizeChanged(int w, int h);

private slots:
    void switchTo(int index);
    void onImageFrameDoubleClicked();
    void onMouseInImageArea(bool inLeft);
    void onMouseOutImageArea();
    void showNextImg();
    void showPreImg();
    void normalImageAvailable(const QString &krecordID, int index, bool available);

protected:
    void customEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void loadImageFromLocal(const QString &path, int index);
    void updateProgress();
    void buildWithNotes(bool withProgress);
    void buildWithoutNotes();
    void connectHalves(bool on);

    ThumbnailList *thumbnails = nullptr;
    ImagePanel *panel = nullptr;
    QLabel *name = nullptr;
    QTextEdit *notesEdit = nullptr;
    bool singlePageMode = false;
    int current = -1;
    QLabel *progress = nullptr;
    QSplitter *split = nullptr;
    QMap<int, QPixmap> cache;
    QString krecordObjectId;
    QString krecordBookId;
    QVector<int> pictureNumbers;

    // The last values imgPanelSizeChanged acted on, per viewer.
    int lastPanelWidth = 0;
    int lastPanelHeight = 0;
    QString lastNotes;
};
