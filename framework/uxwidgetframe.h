#pragma once

#include <QFrame>
#include <QPointer>

class UxWidgetMovingHelper;
class UxWidgetSizingHelper;

// The frameless top-level frame that carries a framed window (the main
// window): its layout holds the title bar in the menu-bar place and the window
// below it. It relays the system's activation and window-state changes to the
// carried window as UxWindowEvent events, and lets the carried window decide
// about a close.
class UxWidgetFrame : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString skinMaskImage READ skinMaskImage WRITE setSkinMaskImage)
    Q_PROPERTY(QString skinMaskMargin READ skinMaskMargin WRITE setSkinMaskMargin)
public:
    UxWidgetFrame(QWidget *parent, QWidget *child);
    ~UxWidgetFrame() override;

    QWidget *widgetChild() const { return m_child; }
    void setWidgetChild(QWidget *child) { m_child = child; }
    void setMovingHelper(UxWidgetMovingHelper *helper);
    UxWidgetMovingHelper *movingHelper() const;
    UxWidgetSizingHelper *sizingHelper() const { return m_sizingHelper; }
    void setSizingEnabled(bool enabled);

    QString skinMaskImage() const { return m_skinMaskImage; }
    void setSkinMaskImage(const QString &image);
    QString skinMaskMargin() const;
    void setSkinMaskMargin(const QString &margin);

protected:
    bool event(QEvent *event) override;

private:
    void sendToChild(int type);

    UxWidgetSizingHelper *m_sizingHelper = nullptr;
    QPointer<UxWidgetMovingHelper> m_movingHelper;
    bool m_ownsMovingHelper = true;
    int m_maskTop = 5;
    int m_maskRight = 9;
    int m_maskBottom = 9;
    int m_maskLeft = 5;
    QPointer<QWidget> m_child;
    QString m_skinMaskImage;
};
