#pragma once

#include <QFrame>
#include <QString>
#include <QVector>

class ImagePanel;
class QListWidget;
class QToolButton;

// The strip of a krecord's thumbnails under the large picture: up to five
// at a time with page buttons, the current one marked through the property
// "selected". It makes what is missing: the pictures through the
// downloader, their thumbnails through the thumbnail maker, and shows each
// thumbnail as it arrives.
class ThumbnailList : public QFrame
{
    Q_OBJECT
public:
    explicit ThumbnailList(QWidget *parent = nullptr);
    ~ThumbnailList() override;

    void setImgList(const QString &bookId, const QString &objectId, const QVector<int> &numbers);

    QListWidget *list() const { return listWidget; }
    // The thumbnail at a position, or nullptr.
    ImagePanel *thumbnail(int position) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void imgSelected(int index);

public slots:
    void onImgSelected(int index);

private slots:
    void scroolToLef();
    void scroolToRight();
    void updateUIState();
    void smallImageAvailable(const QString &oriPath, const QString &productPath, const QString &kid,
                             int index);
    void normalImageAvailable(const QString &krecordID, int index, bool available);
    void onSmallImgClicked();

private:
    QListWidget *listWidget = nullptr;
    QToolButton *prePageButton = nullptr;
    QToolButton *nextPageButton = nullptr;
    QString krecordObjectId;
    QString krecordBookId;
    QVector<int> pictureNumbers;
};
