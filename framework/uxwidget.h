/*
 * Declares the base for skinned widgets, whose public calls mostly forward to three helper
 * objects. The moving and sizing accessors are virtual so that a container such as
 * UxTitleBarWidget can pass each setting on to an inner widget as well. The margin strings are
 * parsed into the integers below and formatted back on reading.
 */
#pragma once

#include <QFrame>

class UxWidgetHelper;
class UxWidgetMovingHelper;
class UxWidgetSizingHelper;

// The frameless skinned widget base: owns the window support, a moving and a
// sizing object, feeds them its mouse, activation and window-state events and
// carries the margin properties that skins set from their style sheets.
class UxWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString skinMaskImage READ skinMaskImage WRITE setSkinMaskImage)
    Q_PROPERTY(QString skinMaskMargin READ skinMaskMargin WRITE setSkinMaskMargin)
    Q_PROPERTY(QString contentMargin READ contentMargin WRITE setContentMargin)
public:
    explicit UxWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                      bool hasTitleBar = false, bool hasFrame = false);
    ~UxWidget() override;

    // Hides QWidget::show() rather than overriding it; call it through a UxWidget pointer to get
    // the stored geometry.
    void show();
    void enableUpdateUi(bool enable);

    UxWidgetHelper *widgetHelper() const { return m_helper; }
    UxWidgetMovingHelper *movingHelper() const { return m_movingHelper; }
    UxWidgetSizingHelper *sizingHelper() const { return m_sizingHelper; }

    // The outermost widget: the frame when there is one, otherwise this widget.
    virtual QWidget *widgetFrame() const;
    virtual void setTopWindow(QWidget *window);
    virtual QList<QWidget *> movedWidgets() const;
    virtual void addMovedWidget(QWidget *widget);
    virtual QWidget *sizedWidget() const;
    virtual void setSizedWidget(QWidget *widget);
    virtual bool movingEnabled() const;
    virtual void setMovingEnabled(bool enabled);
    virtual bool sizingEnabled() const;
    virtual void setSizingEnabled(bool enabled);

    QString skinMaskImage() const { return m_skinMaskImage; }
    void setSkinMaskImage(const QString &image);
    QString skinMaskMargin() const;
    void setSkinMaskMargin(const QString &margin);
    QString contentMargin() const;
    void setContentMargin(const QString &margin);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

protected slots:
    // Found by name through the meta-object and run by the helper's timer, so it must stay a slot
    // with this exact signature.
    virtual void updateUiState();
    virtual void retranslate();
    void on_timer_adjustSizeV2();

private:
    // Owned and deleted by the destructor. They are null while the constructor runs, which event()
    // and show() allow for.
    UxWidgetHelper *m_helper = nullptr;
    UxWidgetMovingHelper *m_movingHelper = nullptr;
    UxWidgetSizingHelper *m_sizingHelper = nullptr;
    QString m_skinMaskImage;
    int m_maskTop = 5;
    int m_maskRight = 9;
    int m_maskBottom = 9;
    int m_maskLeft = 5;
    // Starting values for reading the property only; the layout keeps its own margins until
    // setContentMargin() is called.
    int m_contentTop = 0;
    int m_contentRight = -1;
    int m_contentBottom = -1;
    int m_contentLeft = 0;
    bool m_geometryRestored = false;
};
