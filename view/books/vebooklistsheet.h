#pragma once

#include "vesheet.h"

#include <QVector>

class QMenu;
class QPushButton;
class VeBookListView;
class VeStatBarDialog;

// The page around a book list: the top-bar button (Ok, or Learn in study
// mode), the book actions of the bottom bar, the title menu that switches the
// list type, favourites and the rank chart of the selected book.
class VeBookListSheet : public VeSheet
{
    Q_OBJECT
    // Pixel sizes such as "18px" for every book list, set by the skin.
    Q_PROPERTY(QString kbaseFontSize READ kbaseFontSize WRITE setKbaseFontSize)
    Q_PROPERTY(QString descFontSize READ descFontSize WRITE setDescFontSize)
public:
    explicit VeBookListSheet(QWidget *parent = nullptr, const QString &parentBookId = QString());
    ~VeBookListSheet() override;

    // 0 all, 1 favourite, 2 used books, 3 the members of the sheet's book.
    void enter(int filter, bool forStudy);
    void enter(const QVector<QString> &bookIds, const QString &title);
    bool forStudy() const;
    void setStudyBtnOnTopBar(bool study);
    void changeStateByLearnButton();

    VeBookListView *view() const { return m_view; }
    QPushButton *topBarButton() const { return m_topBarBtn; }
    QMenu *titleMenu() const { return m_titleMenu; }
    QAction *action(const QString &objectName) const;
    VeStatBarDialog *statBarDialog() const { return m_statBar; }

    QString kbaseFontSize() const { return QString(); }
    void setKbaseFontSize(const QString &size);
    QString descFontSize() const { return QString(); }
    void setDescFontSize(const QString &size);

signals:
    void enterBook(const QString &bookId);
    void showChildBooks(const QString &bookId);
    void syncBookEnd(const QString &bookId);
    void addFavorite(const QString &bookId);
    void learn();
    void showMenu(int filter, bool forStudy);

public slots:
    void onRefreshFavorite();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onSelectedBookChanged(const QString &bookId, bool hasSubBooks);
    void onSelectBook();
    void onLearnBook();
    void onAddFavorite();
    void onRemoveFavorite();
    void onShowStatBar();
    void onChangeMenu();

private:
    QAction *addAction(const QString &text, const QString &objectName);
    void updateActions();

    VeBookListView *m_view = nullptr;
    QPushButton *m_topBarBtn = nullptr;
    QMenu *m_titleMenu = nullptr;
    QAction *m_openBook = nullptr;
    QAction *m_selBook = nullptr;
    QAction *m_showStatBar = nullptr;
    QAction *m_addFavorite = nullptr;
    QAction *m_removeFavorite = nullptr;
    QAction *m_learnBook = nullptr;
    QAction *m_allBooks = nullptr;
    QAction *m_favoriteBooks = nullptr;
    QAction *m_usedBooks = nullptr;
    VeStatBarDialog *m_statBar = nullptr;
};
