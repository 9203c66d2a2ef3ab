#pragma once

#include <QModelIndex>
#include <QVector>
#include <QWidget>

class CurrentBookWidget;
class Ui_mainFrame;
class VeUserBanner;
class VeUserRemind;
class VeUserinfoStat;

// The home page: user banner, study statistics, reminder line, current book
// and the folder frame with the navigation view. Starts the counter thread,
// routes its results to the panels, refreshes them on login, sync end, user
// and book changes, and passes the panels' requests upward.
class MainFrame : public QWidget
{
    Q_OBJECT
public:
    explicit MainFrame(bool showNavigation, QWidget *parent = nullptr);
    ~MainFrame() override;

    VeUserBanner *getUserBanner() const;
    VeUserinfoStat *getUserInfoView() const;
    VeUserRemind *getUserRemind() const;
    CurrentBookWidget *currentBookWidget() const;
    QWidget *navigation() const { return m_navigation; }
    Ui_mainFrame *form() const { return ui; }

signals:
    void showBookSheet(int listType, bool studyMode);
    void learnClicked();
    void enterAppShortCut(const QVector<QString> &bookIds, const QString &title);
    void bookNotExist(const QString &bookId);
    void enterSubApp(const QModelIndex &index);
    void learnAppBook(const QString &bookId, int count);
    void enterBook(const QString &bookId);
    void showChildBooks(const QString &bookId);

public slots:
    void initPanel();
    void onLoginSucceed();
    void onUserLearnInfoChanged();
    void onUserChanged();
    void onCurrentBookChanged();
    void onKrecordChanged(const QString &bookId);
    void onLearnBook(const QString &bookId);
    void onLearnAppBook(const QString &bookId, int count);

protected:
    QWidget *navigationView();

private:
    Ui_mainFrame *ui;
    QWidget *m_navigation = nullptr;
};
