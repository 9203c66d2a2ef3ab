#pragma once

#include "uxwidget.h"

#include <QPointer>

class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QSpacerItem;
class QToolButton;
class UxMacTitleButton;

// The framework-drawn title bar: the close, minimise and maximise buttons at
// the left, the title centred and elided to the remaining width, a fixed space
// at the right. Dragging it moves its window through its moving object.
class UxTitleBar : public UxWidget
{
    Q_OBJECT
public:
    explicit UxTitleBar(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_title; }
    QLabel *titleLabel() const { return m_titleLabel; }
    void setTitleBarFlags(Qt::WindowFlags flags);
    Qt::WindowFlags titleBarFlags() const { return m_titleBarFlags; }
    QToolButton *closeBtn() const;
    UxMacTitleButton *macTitleButton() const { return m_macButtons; }
    QToolButton *bugButton() const { return m_bugButton; }

    void mainWindowActivationChange(bool active);
    void mainWindowStateChange(int state);
    void makeBugButtonMouseEvent();
    void setShowSysIcon(bool show);
    // The program's menus (skin, font, help) open from this button: there is
    // no application-wide menu bar on this desktop.
    void setShowMenuButton(bool show);
    void setMenuButtonMenu(QMenu *menu);
    QToolButton *menuButton() const { return m_menuButton; }
    void relayout();

    QSize sizeHint() const override;

public slots:
    void minClicked();
    void maxClicked();
    void restoreClicked();
    void closeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void retranslate() override;

protected slots:
    void updateUiState() override;
    void on_time_dbclick();

private:
    QWidget *targetWindow() const;

    QLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_buttonsLayout = nullptr;
    QLabel *m_sysIconLabel = nullptr;
    QToolButton *m_menuButton = nullptr;
    QToolButton *m_bugButton = nullptr;
    QFrame *m_separator = nullptr;
    QLabel *m_titleLabel = nullptr;
    Qt::WindowFlags m_titleBarFlags;
    UxMacTitleButton *m_macButtons = nullptr;
    QSpacerItem *m_rightSpacer = nullptr;
    QString m_title;
    bool m_showMenuButton = false;
    // Set when the maximise button enlarged the window, so that the next click
    // gives it back the geometry it had.
    bool m_enlarged = false;
    QRect m_enlargedRect;
    QRect m_beforeEnlargeRect;
};
