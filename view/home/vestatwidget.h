#pragma once

#include "vebook.h"
#include "verankcountinfo.h"

#include <QColor>
#include <QFrame>
#include <QVariant>

#include <map>

// One horizontal bar per learning rank of a kbase or a book: the rank's
// name, its share of the total and its count. The counts come from the
// home-page counter thread; the skin sets the rank colours.
class VeStatWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int topMargin READ topMargin WRITE setTopMargin DESIGNABLE true)
    Q_PROPERTY(int vspacing READ vspacing WRITE setVspacing DESIGNABLE true)
    Q_PROPERTY(QString frameColor READ frameColor WRITE setFrameColor DESIGNABLE true)
    Q_PROPERTY(QString rankColor READ rankColor WRITE setRankColor DESIGNABLE true)
public:
    explicit VeStatWidget(QWidget *parent = nullptr);
    ~VeStatWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    int learnedCount() const;
    QString currentKbaseName() const;
    QString kbaseId() const { return m_kbaseId; }
    QString bookId() const { return m_bookId; }
    const VeBook &book() const { return m_book; }
    const RANK_COUNT_MAP &rankCounts() const { return m_rankCounts; }

    int topMargin() const { return m_topMargin; }
    void setTopMargin(int margin) { m_topMargin = margin; }
    int vspacing() const { return m_vspacing; }
    void setVspacing(int spacing) { m_vspacing = spacing; }
    QString frameColor() const;
    void setFrameColor(const QString &text);
    QString rankColor() const { return QString(); }
    void setRankColor(const QString &text);
    QColor scoreLevelColor(int rank) const;

    // One drawn row of the layout pass: its rank, name, count, bar and fill.
    struct Row
    {
        int rank;
        QString name;
        int count;
        QRect nameRect;
        QRect countRect;
        QRect barRect;
        int fillWidth;
    };
    // The layout pass shared by painting and sizeHint: the rows for a
    // width, and the content height they take.
    QList<Row> layoutRows(int width, int *contentHeight) const;

signals:
    void learnedCountChanged(int learned);

public slots:
    void onBookStatChanged(const QString &bookId);
    void onBookRankCounts(const QString &bookId, const QVariant &counts);
    void onKbaseStatChanged(const QString &kbaseId);
    void onKbaseRankCounts(const QString &kbaseId, const QVariant &counts);
    void onSyncEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void reset();
    void initColors();
    void request();

    RANK_COUNT_MAP m_rankCounts;
    VeBook m_book;
    mutable int m_contentHeight = 196;
    QString m_kbaseId;
    QString m_bookId;
    int m_topMargin = 6;
    int m_vspacing = 8;
    QColor m_frameColor{199, 210, 217, 255};
    void shareRankColors() const;

    std::map<int, QColor> m_rankColors;
};
