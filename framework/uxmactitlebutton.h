#pragma once

#include <QFrame>
#include <QStringList>

class QHBoxLayout;
class QToolButton;

// The form of the title-button group: a row of three tool buttons.
class Ui_UxMacTitleButtonClass
{
public:
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *closeBtn = nullptr;
    QToolButton *minBtn = nullptr;
    QToolButton *maxBtn = nullptr;

    void setupUi(QFrame *form);
};

// The close, minimise and maximise buttons at the left end of the title bar.
// The skin gives the pictures through the properties (normal, pointer over the
// group, pressed, window inactive); the group builds its own style sheet from
// them. All three buttons change look together when the pointer enters the
// group or the window loses the focus.
class UxMacTitleButton : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString closeImage READ closeImage WRITE setCloseImage)
    Q_PROPERTY(QString minImage READ minImage WRITE setMinImage)
    Q_PROPERTY(QString maxImage READ maxImage WRITE setMaxImage)
    Q_PROPERTY(int imgWidth READ imgWidth WRITE setImgWidth)
public:
    explicit UxMacTitleButton(QWidget *parent = nullptr);
    ~UxMacTitleButton() override;

    QToolButton *closeButton() const;
    QToolButton *minButton() const;
    QToolButton *maxButton() const;

    QString closeImage() const;
    void setCloseImage(const QString &images);
    QString minImage() const;
    void setMinImage(const QString &images);
    QString maxImage() const;
    void setMaxImage(const QString &images);
    int imgWidth() const { return m_imgWidth; }
    void setImgWidth(int width) { m_imgWidth = width; }

    QString buttonStyleSheet() const { return m_buttonCss; }
    void reBulidCss();
    void updateCss();
    void setMainWindowActiveState(bool active);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool picturesComplete() const;
    void setButtonsProperty(const char *name, bool value);

    Ui_UxMacTitleButtonClass *ui = nullptr;
    QStringList m_closeImages;
    QStringList m_minImages;
    QStringList m_maxImages;
    QString m_refreshPrefix;
    QString m_buttonCss;
    int m_imgWidth = 0;
    bool m_applying = false;
};
