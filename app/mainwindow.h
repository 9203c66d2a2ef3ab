#pragma once

#include "uxmainwindow.h"
#include "uxmessagebox.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QVector>
#include <vector>

class EvaluateOptionSheet;
class EvaluateSheet;
class BookAppSheet;
class LearnSheet;
class LoginSheet;
class MainSheet;
class RegisterSheet;
class QAction;
class QMenu;
class SettingSheetView;
class StudyOptionSheet;
class VeLicenseSheet;
class VeLogSheet;
class VeBookListSheet;
class VeSheet;
class DictSheet;
class ExamOptionSheet;
class ExamSheet;
class BookTextSheet;
class DetailKrecordSheet;
class KrecordSheet;
class VeTrendPatternSheet;

// The program's only top-level window: the home sheet as its centre, the
// home sheet's bottom tool bar, every other page a sheet laid over the home
// sheet and kept for the rest of the run once made. Tool-bar entries whose
// pages the program does not have yet stay disabled.
class MainWindow : public UxMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(bool showNavigation = true, QWidget *parent = nullptr);
    ~MainWindow() override;

    QSize minimumSizeHint() const override { return QSize(320, 640); }

    MainSheet *homeSheet() const { return m_homeSheet; }
    LearnSheet *learnSheet() const { return m_learnSheet; }
    StudyOptionSheet *studyOptionSheet() const { return m_studyOptionSheet; }
    SettingSheetView *settingSheet() const { return m_settingSheet; }
    VeLogSheet *logSheet() const { return m_logSheet; }
    VeLicenseSheet *licenseSheet() const { return m_licenseSheet; }
    VeTrendPatternSheet *trendSheet() const { return m_trendSheet; }
    QMenu *bookListMenu() const { return m_bookListMenu; }
    VeBookListSheet *bookListSheet() const { return m_bookListSheet; }
    LoginSheet *loginSheet() const { return m_loginSheet; }
    RegisterSheet *registerSheet() const { return m_registerSheet; }
    UxMessageBox *firstLoginBox() const { return m_firstLoginBox; }
    EvaluateSheet *evaluateSheet() const { return m_evaluateSheet; }
    EvaluateOptionSheet *evaluateOptionSheet() const { return m_evaluateOptionSheet; }
    ExamSheet *examSheet() const { return m_examSheet; }
    ExamOptionSheet *examOptionSheet() const { return m_examOptionSheet; }
    BookAppSheet *bookAppSheet() const { return m_bookAppSheet; }
    UxMessageBox *closeBox() const { return m_closeBox; }

    void showSheet(VeSheet *sheet);
    void initLearnSheet();
    void initEvaluateSheet();
    void initLoginSheet();
    void initExamSheet();

    // The kbases a review of every kbase goes through, in order: the current
    // book's kbase first when it is among them, the others shuffled.
    static std::vector<QString> reviewOrder(std::vector<QString> ids, const QString &firstKbase);

public slots:
    // Shows the login sheet; the session controller asks for it when it
    // cannot log in by itself.
    void onLogin();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Ends an open study run, then quits at once, or after a last sync when
    // changes are not on the server yet.
    void closeEvent(QCloseEvent *event) override;

protected slots:
    void onLearn();
    void onRemindLearn(int mode, int count, const QString &bookId);
    void onShowBookMenu();
    void onChangeBook();
    void onShowBookList(int filter, bool studyMode);
    // Opens a book's krecord list.
    void onShowKrecord(const QString &bookId);
    void onShowChildBook(const QString &parentId);
    VeBookListSheet *createBookListSheet(const QString &parentId);
    void onSheetClosed(VeSheet *sheet);
    void onOpenSettings();
    void onViewLicense();
    void onDoProductUpdate();
    void onLog();
    void onReviewKbase(const QString &kbaseId);
    void onStudyOption();
    void onLearnAppBook(const QString &bookId, int count);
    void onBookNotExist(const QString &bookId);
    void onEnterSubApp(const QModelIndex &index);
    void onEnterAppShortCut(const QVector<QString> &bookIds, const QString &title);
    void doShowTrendDialog();
    void onOpenDict();
    void onEvaluate();
    void onEvaluateStart();
    void onExam();
    void onShowExam(bool ok);
    void onEnterDetailSheet(const QString &bookId, int krecordId, int firstShow, bool showProgress);
    void onReadBook(const QString &bookId);
    void onLearnFinished();
    void onSync();
    void onLoginFailed(const QString &text);
    void onSyncStarted();
    void onSyncEnded();
    void onFirstLoginMsgClicked(int button);
    void onFirstLoginSucceed();
    void onLoginSucceed();
    void onLogout();
    void onRegister();
    void onRegSucceed(const QString &email);
    void initVisitorDlg();
    void onSyncBeforeCloseMsgClicked(int button);

private slots:
    // Shows a sync's progress in an open wait box.
    void onNewLog(const QString &line);

private:
    void placeSheet(VeSheet *sheet);
    // Before a login, logout or user change: false when a sync runs and the
    // user does not want it stopped.
    bool askStopSync(bool onlyWithServerLogin);
    void infoBox(const QString &text);
    // Closes a wait box without it reporting a click, and forgets it.
    void dismissBox(QPointer<UxMessageBox> &box);
    // Stops any sync and the session and quits through the framework;
    // stopSync false when the sync has ended already.
    void finishClose(QCloseEvent *event, bool stopSync);
    void restorePlacementFirst();
    void restorePlacementSecond();
    void storePlacement();

    MainSheet *m_homeSheet = nullptr;
    LearnSheet *m_learnSheet = nullptr;
    StudyOptionSheet *m_studyOptionSheet = nullptr;
    SettingSheetView *m_settingSheet = nullptr;
    VeLogSheet *m_logSheet = nullptr;
    VeLicenseSheet *m_licenseSheet = nullptr;
    VeTrendPatternSheet *m_trendSheet = nullptr;
    DictSheet *m_dictSheet = nullptr;
    EvaluateSheet *m_evaluateSheet = nullptr;
    EvaluateOptionSheet *m_evaluateOptionSheet = nullptr;
    ExamSheet *m_examSheet = nullptr;
    ExamOptionSheet *m_examOptionSheet = nullptr;
    VeBookListSheet *m_bookListSheet = nullptr;
    KrecordSheet *m_krecordSheet = nullptr;
    DetailKrecordSheet *m_detailSheet = nullptr;
    BookTextSheet *m_bookTextSheet = nullptr;
    BookAppSheet *m_bookAppSheet = nullptr;
    LoginSheet *m_loginSheet = nullptr;
    RegisterSheet *m_registerSheet = nullptr;
    QPointer<UxMessageBox> m_firstLoginBox;
    QPointer<UxMessageBox> m_closeBox;
    QMenu *m_bookListMenu = nullptr;
    QAction *m_allBooks = nullptr;
    QAction *m_favoriteBooks = nullptr;
    QAction *m_usedBooks = nullptr;
    bool m_placementStored = false;
    // While a close ends the open sheets.
    bool m_closing = false;
};
