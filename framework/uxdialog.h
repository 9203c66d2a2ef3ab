#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>

class QEventLoop;
class QToolButton;
class UxWidgetHelper;
class UxWidgetSizingHelper;

// The frameless skinned dialog. It lives under the main window's dialog frame,
// which it shows over the main window's central area while it is up, and it
// disables the page below it until it closes.
class UxDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString contentMargin READ contentMargin WRITE setContentMargin)
public:
    explicit UxDialog(Qt::WindowFlags flags = Qt::WindowFlags());
    ~UxDialog() override;

    void show();
    // Shows the dialog and waits in a local event loop until it is hidden.
    // Always returns 0: the outcome is read from the dialog itself.
    int exec() override;
    void showInternal(bool unused);
    void updatePos();

    void setMyFixedSize(const QSize &size);
    QSize myFixedSize() const { return m_fixedSize; }
    void setSizingEnabled(bool enabled);
    QToolButton *closeBtn() const;
    void setCloseBtnEnabled(bool enabled);

    QString contentMargin() const;
    void setContentMargin(const QString &margin);

    void done(int result) override;

    UxWidgetHelper *widgetHelper() const { return m_helper; }
    UxWidgetSizingHelper *sizingHelper() const { return m_sizing; }

    // Dialogs shown and not yet closed, across the program.
    static int openDialogCount();

public slots:
    void adjustSizeV2();
    virtual void updateUiState();
    void on_timer_exec();
    void on_timer_adjustSizeV2();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void doClose();

private:
    void takeFrame();
    void releaseFrame();

    UxWidgetHelper *m_helper = nullptr;
    UxWidgetSizingHelper *m_sizing = nullptr;
    int m_marginTop = 0;
    int m_marginRight = -1;
    int m_marginBottom = -1;
    int m_marginLeft = 0;
    QSize m_fixedSize = QSize(-1, -1);
    bool m_shownOnce = false;
    bool m_skinSwitching = false;
    QPointer<QEventLoop> m_loop;
};
