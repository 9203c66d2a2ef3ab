#pragma once

#include <QColor>
#include <QFrame>
#include <QMap>
#include <QRect>
#include <QString>

#include <vector>

// One entry of the item cloud, copied by value.
struct VE_CLOUD_ITEM
{
    int number = 0;      // drawn before the text (page position + 1)
    QString text;        // the text drawn
    int data = -1;       // the caller's key (page position)
    short rank = 0;      // colour of the number
    short fontIndex = 0; // index into the font sizes (memory level)
};

// The items of a study page in flight as a word cloud: entries flow left to
// right in lines, lower levels in larger type, the current entry framed. A
// click on another entry makes it current and reports its data.
class VeCloudWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString fontInfo READ fontInfo WRITE setFontInfo)
public:
    explicit VeCloudWidget(QWidget *parent = nullptr);

    void addItem(const VE_CLOUD_ITEM &item);
    void removeItem(int data);
    void setItemText(int index, const QString &text);
    int itemData(int index) const;
    int count() const { return int(items.size()); }
    const VE_CLOUD_ITEM &itemAt(int index) const { return items.at(std::size_t(index)); }
    int currentItemData() const { return currentData; }
    QString fontInfo() const { return m_fontInfo; }
    const std::vector<int> &fontSizeList() const { return fontSizes; }
    // Hit rectangles of the entries placed by the last paint.
    const std::vector<QRect> &itemRectList() const { return itemRects; }

    // Rank colours of the numbers, shared by every cloud; the rank-count bars
    // copy the skin's colours in.
    static void setRankColors(const QMap<int, QColor> &colors);
    static QMap<int, QColor> rankColors() { return m_rankColors; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionChanged(int data);

public slots:
    void setFontInfo(const QString &text);
    void setCurrentItemData(int data);
    void clear();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<VE_CLOUD_ITEM> items;
    QString m_fontInfo;
    int currentData = -1;
    std::vector<int> fontSizes;
    std::vector<QRect> itemRects;

    static QMap<int, QColor> m_rankColors;
};
