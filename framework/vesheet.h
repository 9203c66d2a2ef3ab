#pragma once

#include <QFrame>

class QAction;
class QLayout;
class QPushButton;
class QToolBar;
class QToolButton;
class QVBoxLayout;

// One full-window page of the main window: a top bar with a Back button and a
// title, the centre part a derived sheet supplies, and a bottom tool bar of
// checkable actions. Its show and hide events drive the sheet stack.
class VeSheet : public QFrame
{
    Q_OBJECT
public:
    explicit VeSheet(QWidget *parent = nullptr);
    ~VeSheet() override;

    void showTopBar(bool show);
    void showBottomBar(bool show);

    void setTitle(const QString &title);
    QString title() const;
    void setBackButtonText(const QString &text);
    void setBackButtonTextTip(const QString &tip);
    QPushButton *backButton() const { return m_back; }
    QToolBar *bottomBar() const { return m_bottomBar; }

    void setCenterWidget(QWidget *widget);
    void setCenterLayout(QLayout *layout);

    void addToolbarSpacer();
    QAction *addBottomBarAction(const QString &text, const QString &objectName, bool checked);

    bool fixedBackText() const { return m_fixedBackText; }
    void setFixedBackText(bool fixed) { m_fixedBackText = fixed; }

    QFrame *rightArea() const { return m_rightArea; }

    virtual void onOK();
    virtual void onCancel();

signals:
    void signalShowEvent(VeSheet *sheet);
    void signalHideEvent(VeSheet *sheet);
    // From the destructor, while the sheet is still whole.
    void signalDestroying(VeSheet *sheet);
    void goBack(VeSheet *sheet);

public slots:
    virtual void slotBackButtonClicked();
    virtual void onMsgClicked(int button);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    bool m_fixedBackText = true;

private:
    void closeByUser();

    QVBoxLayout *m_mainLayout = nullptr;
    QFrame *m_topBar = nullptr;
    QFrame *m_rightArea = nullptr;
    QToolBar *m_bottomBar = nullptr;
    QPushButton *m_back = nullptr;
    QToolButton *m_title = nullptr;
};
