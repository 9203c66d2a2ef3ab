/*
 * Supplies what the account sheets share: the bottom row of web links, message boxes, row
 * highlighting and the check-code picture. The links build their address from the current server
 * domain at the moment of the click, so they follow a change of server. The input helpers work on
 * widgets the derived sheet passes in and keep no state here.
 */
#include "webbottombarsheet.h"

#include "apppref.h"
#include "uxmessagebox.h"
#include "vesessioncontroller.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

WebBottomBarSheet::WebBottomBarSheet(QWidget *parent) : VeSheet(parent) {}

void WebBottomBarSheet::initFlatPushButton(QPushButton *button, const QString &color)
{
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton {text-align: left; text-decoration: none; color:%1;}").arg(color));
    button->setCursor(Qt::PointingHandCursor);
}

void WebBottomBarSheet::addWidgetOnBottomBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBarWidget"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    auto *links = new QHBoxLayout;
    links->setSpacing(0);
    struct Link {
        const char *name;
        const char *text;
        void (WebBottomBarSheet::*slot)();
    };
    // QT_TRANSLATE_NOOP only marks the texts for the translation tools; the lookup happens in the
    // loop below. Both must name the same context, "Form", or the translation is not found.
    const Link all[] = {{"AboutUs", QT_TRANSLATE_NOOP("Form", "About Us"), &WebBottomBarSheet::onAboutUs},
                        {"HelpCenter", QT_TRANSLATE_NOOP("Form", "Help Center"), &WebBottomBarSheet::onHelpCenter},
                        {"LawDeclaration", QT_TRANSLATE_NOOP("Form", "Law Declaration"), &WebBottomBarSheet::onDeclare},
                        {"ContactUs", QT_TRANSLATE_NOOP("Form", "Contact Us"), &WebBottomBarSheet::onContactUs}};
    // This stretch and the one after the loop share the spare width, which keeps the links
    // centred.
    links->addStretch();
    for (const Link &link : all) {
        auto *button = new QPushButton(QCoreApplication::translate("Form", link.text), bar);
        button->setObjectName(QLatin1String(link.name));
        initFlatPushButton(button, QStringLiteral("#FFFFFF"));
        connect(button, &QPushButton::clicked, this, link.slot);
        links->addWidget(button);
    }
    links->addStretch();
    column->addLayout(links);
    auto *notice = new QLabel(tr("Study records are kept on the server."), bar);
    notice->setObjectName(QStringLiteral("noticeLabel1"));
    auto *rights = new QLabel(tr("Velmora. All rights reserved."), bar);
    rights->setObjectName(QStringLiteral("noticeLabel2"));
    for (QLabel *label : {notice, rights}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    bottomBar()->addWidget(bar);
}

void WebBottomBarSheet::openServerPage(const QString &path)
{
    // The two parts are joined as they are. The paths used here start without a slash, so the
    // separator has to come from the end of serverDomain().
    QDesktopServices::openUrl(QUrl(AppPref::instance()->serverDomain() + path));
}

void WebBottomBarSheet::onAboutUs()
{
    openServerPage(QStringLiteral("site/company/view/about"));
}

void WebBottomBarSheet::onHelpCenter()
{
    openServerPage(QStringLiteral("site/company/view/help"));
}

void WebBottomBarSheet::onDeclare()
{
    openServerPage(QStringLiteral("site/company/view/law"));
}

void WebBottomBarSheet::onContactUs()
{
    openServerPage(QStringLiteral("site/company/view/contact"));
}

void WebBottomBarSheet::infoBox(const QString &text, const QString &objectName, QWidget *focusAfter)
{
    UxMessageBox *box = UxMessageBox::info(text, QString(), true);
    if (!objectName.isEmpty())
        box->setObjectName(objectName);
    // Connected before the focus handler because slots run in the order of their connection: the
    // sheet deals with the answer first, then the edit takes the focus.
    connect(box, &UxMessageBox::clicked, this, &VeSheet::onMsgClicked);
    if (focusAfter)
        connect(box, &UxMessageBox::clicked, focusAfter, [focusAfter] { focusAfter->setFocus(); });
}

void WebBottomBarSheet::markInput(QWidget *frame, const char *property, bool active)
{
    frame->setProperty(property, active);
    // A style sheet rule that selects on a property is not evaluated again when the property
    // changes; unpolishing and polishing forces it.
    frame->style()->unpolish(frame);
    frame->style()->polish(frame);
    frame->update();
}

void WebBottomBarSheet::refocus(QWidget *edit)
{
    // Without this test, a change made by code to an edit elsewhere would pull the focus away from
    // where the user is.
    if (!edit->hasFocus())
        return;
    edit->clearFocus();
    edit->setFocus();
}

void WebBottomBarSheet::showCheckCode(QLabel *label)
{
    QPixmap picture;
    if (!picture.load(VeSessionController::instance()->checkCodeImagePath()))
        return;
    const int rowHeight = 24;
    // Only shrinks, keeping the proportions: a picture of 120 by 48 becomes 60 by 24, while one 20
    // high stays as it is.
    if (picture.height() > rowHeight)
        picture = picture.scaledToHeight(rowHeight, Qt::SmoothTransformation);
    label->setPixmap(picture);
}
