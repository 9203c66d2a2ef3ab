/*
 * Declares a widget that keeps its own copy of the current book and leaves navigation to its host:
 * choosing a book or starting to learn only emits a signal, while the rank chart is handled
 * inside.
 */
#pragma once

#include "vebook.h"

#include <QVariant>
#include <QWidget>

class QAction;
class QMenu;
class Ui_currentBookWidget;
class VeStatBarDialog;

// The strip of the user's current book: the book menu, the name (click for
// the book list), the learned/finished bar (click for the rank chart) and
// the Learn button.
class CurrentBookWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int menuLeft READ menuLeft WRITE setMenuLeft)
    Q_PROPERTY(int menuRight READ menuRight WRITE setMenuRight)
public:
    explicit CurrentBookWidget(QWidget *parent = nullptr);
    ~CurrentBookWidget() override;

    void onHideLearnBtn();
    int menuLeft() const { return m_menuLeft; }
    // The menu offsets are Qt properties, so a style sheet can set them.
    void setMenuLeft(int left) { m_menuLeft = left; }
    int menuRight() const { return m_menuRight; }
    void setMenuRight(int right) { m_menuRight = right; }
    const VeBook &book() const { return m_book; }
    Ui_currentBookWidget *form() const { return ui; }
    QMenu *menu() const { return m_menu; }
    VeStatBarDialog *chartDialog() const { return m_chartDialog; }

signals:
    // listType is 0 for all books, 1 for favorites, 2 for used ones, or the user's stored filter.
    void showBookSheet(int listType, bool studyMode);
    void learnClicked();

public slots:
    void onCurrentBookChanged();
    void onBookRankCounts(const QString &bookId, const QVariant &counts);

protected slots:
    void onShowBookMenu();
    void onMenuTriggered(QAction *action);
    void onBookNameClicked();
    void doShowColorBarDialog();
    void onStatBarDlgClosed();

private:
    Ui_currentBookWidget *ui;
    // Null until the chart is first asked for; owned here and deleted in the destructor.
    VeStatBarDialog *m_chartDialog = nullptr;
    // A child of this widget, and the owner of the four actions below.
    QMenu *m_menu = nullptr;
    QAction *m_allBooks = nullptr;
    QAction *m_favoriteBooks = nullptr;
    QAction *m_usedBooks = nullptr;
    QAction *m_bookStat = nullptr;
    int m_menuLeft = 0;
    int m_menuRight = 0;
    VeBook m_book;
};
