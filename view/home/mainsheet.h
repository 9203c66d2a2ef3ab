#pragma once

#include "vesheet.h"

#include <QModelIndex>
#include <QVector>

class MainFrame;

// The home sheet: the bottom of the main window's sheet stack, without a top
// bar, with the home page as its centre. Passes the page's requests on.
class MainSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit MainSheet(bool showNavigation, QWidget *parent = nullptr);
    ~MainSheet() override;

    MainFrame *getMainView() const { return m_mainView; }

signals:
    void showBookSheet(int listType, bool studyMode);
    void learnClicked();
    void learnAppBook(const QString &bookId, int count);
    void enterAppShortCut(const QVector<QString> &bookIds, const QString &title);
    void bookNotExist(const QString &bookId);
    void enterSubApp(const QModelIndex &index);
    void enterBook(const QString &bookId);
    void showChildBooks(const QString &bookId);

private:
    MainFrame *m_mainView = nullptr;
};
