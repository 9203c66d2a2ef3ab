/*
 * Builds the style sheet of a group of three title buttons from four pictures per button. Each
 * picture setter stores its list, reBulidCss fills the template once all three lists have at least
 * four entries, and updateCss applies the result. Pointer and activation changes set dynamic
 * properties on the buttons and apply the same rules again, so that the attribute selectors pick
 * another picture.
 */
#include "uxmactitlebutton.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVariant>

namespace {

// Five rules per button: normal, pointer over, pressed, window inactive, disabled. The last four
// weigh the same, so the later match wins and their order matters: pressed beats pointer over, and
// inactive beats both. ### stands for the slice and border width.
const char kButtonCssTemplate[] =
    "QToolButton#closeBtn{border-image:url(%1) ### 0 0 0;border-width:###px 0px 0px 0px;} "
    "QToolButton#closeBtn[mouseover='true']{border-image:url(%2) ### 0 0 0;border-width:###px 0px "
    "0px 0px;} "
    "QToolButton#closeBtn:pressed{border-image:url(%3) ### 0 0 0;border-width:###px 0px 0px 0px;} "
    "QToolButton#closeBtn[mainwindowactive='false']{border-image:url(%4) ### 0 0 "
    "0;border-width:###px 0px 0px 0px;}"
    "QToolButton#closeBtn:disabled{border-image:url(%5) ### 0 0 0;border-width:###px 0px 0px 0px;} "
    "QToolButton#minBtn{border-image:url(%6) ### 0 0 0;border-width:###px 0px 0px 0px;}"
    "QToolButton#minBtn[mouseover='true']{border-image:url(%7) ### 0 0 0;border-width:###px 0px "
    "0px 0px;}"
    "QToolButton#minBtn:pressed{border-image:url(%8) ### 0 0 0;border-width:###px 0px 0px 0px;}"
    "QToolButton#minBtn[mainwindowactive='false']{border-image:url(%9) ### 0 0 "
    "0;border-width:###px 0px 0px 0px;}"
    "QToolButton#minBtn:disabled{border-image:url(%10) ### 0 0 0;border-width:###px 0px 0px 0px;}"
    "QToolButton#maxBtn{border-image:url(%11) ### 0 0 0;border-width:###px 0px 0px 0px;}"
    "QToolButton#maxBtn[mouseover='true']{border-image:url(%12) ### 0 0 0;border-width:###px 0px "
    "0px 0px;}"
    "QToolButton#maxBtn:pressed{border-image:url(%13) ### 0 0 0;border-width:###px 0px 0px 0px;}"
    "QToolButton#maxBtn[mainwindowactive='false']{border-image:url(%14) ### 0 0 "
    "0;border-width:###px 0px 0px 0px;}"
    "QToolButton#maxBtn:disabled{border-image:url(%15) ### 0 0 0;border-width:###px 0px 0px 0px;}";

const char kRefreshPrefix[] = "foo222{} ";

// A list of any other length reads as empty, so setting the same such text again is not recognised
// as unchanged.
QString joinedIfFour(const QStringList &list)
{
    return list.size() == 4 ? list.join(QLatin1Char(',')) : QString();
}

} // namespace

void Ui_UxMacTitleButtonClass::setupUi(QFrame *form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("UxMacTitleButtonClass"));
    form->resize(156, 22);
    form->setWindowTitle(QStringLiteral("UxMacTitleButton"));
    horizontalLayout = new QHBoxLayout(form);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    closeBtn = new QToolButton(form);
    // The object names must match the #closeBtn, #minBtn and #maxBtn selectors of the template.
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    horizontalLayout->addWidget(closeBtn);
    minBtn = new QToolButton(form);
    minBtn->setObjectName(QStringLiteral("minBtn"));
    horizontalLayout->addWidget(minBtn);
    maxBtn = new QToolButton(form);
    maxBtn->setObjectName(QStringLiteral("maxBtn"));
    horizontalLayout->addWidget(maxBtn);
    QMetaObject::connectSlotsByName(form);
}

UxMacTitleButton::UxMacTitleButton(QWidget *parent)
    : QFrame(parent), ui(new Ui_UxMacTitleButtonClass)
{
    ui->setupUi(this);
    for (QToolButton *b : {ui->closeBtn, ui->minBtn, ui->maxBtn}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAttribute(Qt::WA_MouseTracking);
    }
}

UxMacTitleButton::~UxMacTitleButton()
{
    // Frees just the struct; the buttons and the layout are children of this frame and go with it.
    delete ui;
}

QToolButton *UxMacTitleButton::closeButton() const
{
    return ui->closeBtn;
}

QToolButton *UxMacTitleButton::minButton() const
{
    return ui->minBtn;
}

QToolButton *UxMacTitleButton::maxButton() const
{
    return ui->maxBtn;
}

QString UxMacTitleButton::closeImage() const
{
    return joinedIfFour(m_closeImages);
}

QString UxMacTitleButton::minImage() const
{
    return joinedIfFour(m_minImages);
}

QString UxMacTitleButton::maxImage() const
{
    return joinedIfFour(m_maxImages);
}

void UxMacTitleButton::setCloseImage(const QString &images)
{
    if (m_applying || images == closeImage())
        return;
    // Empty parts are kept so that each picture stays at its position: "a,,c,d" gives four entries
    // with an empty second one.
    m_closeImages = images.split(QLatin1Char(','), Qt::KeepEmptyParts);
    reBulidCss();
    updateCss();
}

void UxMacTitleButton::setMinImage(const QString &images)
{
    if (m_applying || images == minImage())
        return;
    m_minImages = images.split(QLatin1Char(','), Qt::KeepEmptyParts);
    reBulidCss();
    updateCss();
}

void UxMacTitleButton::setMaxImage(const QString &images)
{
    if (m_applying || images == maxImage())
        return;
    m_maxImages = images.split(QLatin1Char(','), Qt::KeepEmptyParts);
    reBulidCss();
    updateCss();
}

bool UxMacTitleButton::picturesComplete() const
{
    return m_closeImages.size() >= 4 && m_minImages.size() >= 4 && m_maxImages.size() >= 4;
}

// Leaves the previous text in place while a list is short, so the three picture sets may arrive in
// any order.
void UxMacTitleButton::reBulidCss()
{
    if (!picturesComplete())
        return;
    QString css = QLatin1String(kButtonCssTemplate);
    // The inactive picture also stands for the disabled look.
    QStringList args;
    // Five arguments per button in template order: the close pictures fill %1 to %5, minimise %6
    // to %10, maximise %11 to %15. The fourth picture goes in twice, for the minimise button at %9
    // and %10.
    for (const QStringList *list : {&m_closeImages, &m_minImages, &m_maxImages})
        args << list->at(0) << list->at(1) << list->at(2) << list->at(3) << list->at(3);
    // Filled in one pass so that a picture path holding "%" is not read as a place.
    for (int i = args.size(); i >= 1; --i)
        css.replace(QStringLiteral("%%1)").arg(i), QStringLiteral("\x01%1\x02)").arg(i));
    // The pass above turned each place into its number between two control characters; these marks
    // now give way to the paths. The mark after the number keeps 1 from matching the start of 10
    // to 15.
    for (int i = 1; i <= args.size(); ++i)
        css.replace(QStringLiteral("\x01%1\x02)").arg(i), args.at(i - 1) + QLatin1Char(')'));
    // The width enters the text here, so a changed imgWidth shows after the next rebuild.
    css.replace(QLatin1String("###"), QString::number(m_imgWidth));
    m_buttonCss = css;
}

void UxMacTitleButton::updateCss()
{
    if (!picturesComplete())
        return;
    // A new text each time makes the style engine evaluate the changed dynamic
    // properties again even when the pictures did not change.
    m_refreshPrefix = m_refreshPrefix.isEmpty() ? QLatin1String(kRefreshPrefix) : QString();
    // Applying the sheet polishes the group, and the skin's sheet then sets
    // the picture properties again; with other than four pictures the getter
    // reads empty, so without this guard each set would apply the sheet anew.
    m_applying = true;
    setStyleSheet(m_refreshPrefix + m_buttonCss);
    m_applying = false;
}

// A style sheet does not follow dynamic properties by itself, so callers run updateCss afterwards.
void UxMacTitleButton::setButtonsProperty(const char *name, bool value)
{
    for (QToolButton *b : {ui->closeBtn, ui->minBtn, ui->maxBtn})
        b->setProperty(name, value);
}

// Until the first call the property is unset, the inactive rule does not match, and the buttons
// have their active look.
void UxMacTitleButton::setMainWindowActiveState(bool active)
{
    setButtonsProperty("mainwindowactive", active);
    updateCss();
}

// The group receives this event, not a single button, so moving between its buttons leaves the
// property true.
void UxMacTitleButton::enterEvent(QEvent *event)
{
    setButtonsProperty("mouseover", true);
    updateCss();
    QFrame::enterEvent(event);
}

void UxMacTitleButton::leaveEvent(QEvent *event)
{
    setButtonsProperty("mouseover", false);
    updateCss();
    QFrame::leaveEvent(event);
}
