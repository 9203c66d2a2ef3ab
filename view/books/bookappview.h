#pragma once

#include <QListView>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QVector>

class BookAppItemDelegate;

// The catalogue as a grid of icons over the one catalogue model: a folder
// opens, an app starts study of its next book, a shortcut app opens the list
// of its books. Only a press on a cell's background picture counts.
class BookAppView : public QListView
{
    Q_OBJECT
public:
    static const QSize cellDefaultSize;

    explicit BookAppView(QWidget *parent = nullptr);

    BookAppItemDelegate *itemDelegate() const { return m_delegate; }

signals:
    void enterAppShortCut(const QVector<QString> &bookIds, const QString &title);
    void learnBook(const QString &bookId, int count);
    void bookNotExist(const QString &bookId);
    void enterSubApp(const QModelIndex &folder);
    void returnToOrigin();

public slots:
    void onBookAppItemClicked(const QModelIndex &index);
    void onEnterSubApp(const QModelIndex &index);
    void onGoback();
    // Spreads a few cells over the whole width, at most 148 pixels each.
    void adjustGridSize();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Whether the cell's background picture, as last painted, holds pos.
    static bool onBackground(const QModelIndex &index, const QPoint &pos);

    BookAppItemDelegate *m_delegate = nullptr;
};
