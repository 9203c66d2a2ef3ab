#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

class QAction;
class QActionGroup;
class QDate;
#include <QFrame>
class QMenu;
class QMenuBar;
class QTimer;
class UxMenuEx;
class UxSkin;
class UxWidgetHelper;
class UxWidgetMovingHelper;
class UxWidgetSizingHelper;
class UxUpdateWindow;

// The frameless skinned main window every program window builds on. It lives
// in the framework's outer frame with the framework's title bar, keeps the
// hidden dialog frame under which skinned dialogs are shown, builds the
// Settings menu (skin, font, help) and runs the update check once after start.
class UxMainWindow : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString contentMargin READ contentMargin WRITE setContentMargin
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(int cornerWidth READ cornerWidth WRITE setCornerWidth
                   DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit UxMainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UxMainWindow() override;

    bool initialize();
    void initDlgFrame();
    QFrame *dlgFrame() const { return m_dlgFrame; }
    void show(bool visible);

    QWidget *widgetFrame() const;
    UxWidgetHelper *widgetHelper() const { return m_helper; }
    UxWidgetSizingHelper *sizingHelper() const { return m_sizer; }
    UxWidgetMovingHelper *movingHelper() const { return m_mover; }
    // Fixes the outer frame (title bar and border included) at that size.
    void setMyFixedSize(const QSize &size);
    QSize myFixedSize() const { return m_fixedSize; }
    void setTitleShowMenu(bool show);
    bool titleShowMenu() const { return m_showMenu; }
    bool quitOnClose() const { return m_quitOnClose; }

    QString contentMargin() const;
    void setContentMargin(const QString &margin);
    int borderWidth() const;
    void setBorderWidth(int width);
    int cornerWidth() const;
    void setCornerWidth(int width);

    int autoCheckUpdateInterval() const;
    // Whether the automatic update check is due on the given day: a missing or
    // unreadable last date always is.
    static bool isUpdateCheckDue(const QString &lastCheck, int intervalDays, const QDate &today);
    UxUpdateWindow *updateWindow() const { return m_updateWindow; }

    // The Settings menu and its parts (built by setCustomTitleButtonMenu).
    QMenu *settingsMenu() const { return m_settingsMenu; }
    QMenu *skinMenu() const { return m_skinMenu; }
    UxMenuEx *fontMenu() const { return m_fontMenu; }
    QMenu *helpMenu() const { return m_helpMenu; }
    QStringList recentFontFamilies() const { return m_recentFontFamilies; }
    QList<QAction *> recentFontActions() const;
    QAction *recentFontSeparator() const { return m_recentFontSeparator; }
    QActionGroup *fontSizeGroup() const { return m_fontSizeGroup; }
    QActionGroup *skinGroup() const { return m_skinGroup; }

    virtual void setCustomTitleButtonMenu();
    void initSkinMenu(bool markOnly);
    void initFontMenu();
    void initHelpMenu();
    int skinIndex() const;
    void changeSkin(const QString &folder);

    // The product's home page that the Help menu opens.
    static QString officialWebsite();

signals:
    void skinIndexChanged(int index);

public slots:
    void updateDlgFrame();

protected slots:
    virtual void updateUiState();
    virtual void on_fileExit();
    virtual void on_helpCheckUpdate();
    virtual void on_helpAbout();
    virtual void on_titlebar_menu_aboutToShow();
    virtual void on_helptopics();
    virtual void on_helpsupport();
    virtual void on_helpReadme();
    void on_checkUpdate_timeout();
    void on_timer_adjustSizeV2();
    void onExit();
    void on_changeSkin();
    void on_menuSkinAboutToShow();
    void on_changeSkinFontSizeLevel();
    void on_changeSkinFontFamily();
    void on_chooseSkinFontFamily();
    void on_chooseSkinRecentFontFamily();
    void on_restoreSkinFontFamily();
    void on_menuSkinFontFamilyAboutToShow();
    void on_openServer();
    void on_aboutPage();
    void onMessageReceived(const QString &message);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Ends the program when a main window with quit on close is closed.
    virtual void quitApplication();
    // Opens an address in the desktop's browser.
    virtual void openUrl(const QString &url);
    // Asks the user for a font family (empty when cancelled).
    virtual QString chooseFontFamily(const QString &current);

    // False when the program carries no update wizard.
    bool ensureUpdateWindow();
    void switchCurrentSkinUrl(const QString &url);

private:
    void setFamily(const QString &family);
    static QString randomSkinFolder();

    UxWidgetHelper *m_helper = nullptr;
    UxWidgetMovingHelper *m_mover = nullptr;
    UxWidgetSizingHelper *m_sizer = nullptr;
    bool m_showMenu = false;
    UxUpdateWindow *m_updateWindow = nullptr;
    QSize m_fixedSize = QSize(-1, -1);
    bool m_quitOnClose = false;
    int m_marginTop = 0;
    int m_marginLeft = 0;
    int m_marginBottom = -1;
    int m_marginRight = -1;
    QPointer<QFrame> m_dlgFrame;
    QTimer *m_checkUpdateTimer = nullptr;

    QStringList m_recentFontFamilies;
    QAction *m_recentFontActions[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QAction *m_recentFontSeparator = nullptr;
    QActionGroup *m_fontSizeGroup = nullptr;
    QActionGroup *m_skinGroup = nullptr;
    QMenu *m_skinMenu = nullptr;
    UxMenuEx *m_fontMenu = nullptr;
    QMenu *m_helpMenu = nullptr;
    QMenu *m_settingsMenu = nullptr;
    QMenuBar *m_menuBar = nullptr;
};
