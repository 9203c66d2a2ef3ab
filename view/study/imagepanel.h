#pragma once

#include <QLabel>
#include <QPixmap>
#include <QRect>

class QMovie;

// A label that draws one picture scaled down to fit and centred (never
// enlarged, 2 pixels clear on every side), shows the skin's waiting
// animation while a picture is fetched, and reports where the mouse is (the
// left or the right half of the widget) and clicks on either half. The
// picture viewer's large picture and each thumbnail of its strip.
class ImagePanel : public QLabel
{
    Q_OBJECT
public:
    explicit ImagePanel(QWidget *parent = nullptr);
    ~ImagePanel() override;

    void setImage(const QPixmap &picture);
    void startWaiting();
    void setHintSize(const QSize &size);
    QSize sizeHint() const override;

    const QPixmap &image() const { return picture; }
    bool isWaiting() const { return waiting; }
    QSize hintSize() const { return QSize(hintWidth, hintHeight); }
    // Where the picture is drawn, in widget coordinates.
    QRect imageArea() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }

signals:
    void imgDoubleclicked();
    void mouseInImageArea(bool inLeft);
    void mouseOutImageArea();
    void clickInLeftArea();
    void clickInRightArea();
    void imgclicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void computeImageArea();
    void reportMousePosition(const QPoint &pos);

    QPixmap picture;
    int hintWidth = -1;
    int hintHeight = -1;
    int top = 0;
    int left = 0;
    int bottom = -1;
    int right = -1;
    QMovie *waitingMovie = nullptr;
    bool waiting = false;
};
