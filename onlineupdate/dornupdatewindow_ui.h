/*
 * Builds the wizard's form in code: a stacked widget with five pages inside the central widget.
 * setupUi() creates the pages in index order, fills the first and the fourth, leaves the others
 * empty, and then sets the button texts through retranslateUi(). The private helpers pass widget
 * creation and button texts on to VeUpdateForm. The wizard selects pages by number, so their order
 * must not change.
 */
#pragma once

#include "shared/veupdateform.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebView>

// The form of the update wizard: five pages, of which the wizard shows the
// new-version page (0) and the already-downloaded page (3).
class Ui_dornUpdateWindowClass
{
public:
    QWidget *centralWidget = nullptr;
    QVBoxLayout *centralLayout = nullptr;
    QStackedWidget *verticalStackedWidget = nullptr;

    // Page 0, used both for a new version and for the news that nothing is newer.
    QWidget *verticalStackedWidgetPage1 = nullptr;
    QLabel *label_name = nullptr;
    QFrame *frame_Content = nullptr;
    QLabel *label_version = nullptr;
    QLabel *label_importance = nullptr;
    QFrame *frame_Web = nullptr;
    QWebView *widget_web = nullptr;
    QWebView *widget_ad = nullptr;
    QPushButton *pushButton_cancel = nullptr;
    QPushButton *pushButton_update = nullptr;

    // Pages 1 and 2 have no content, but they hold the indexes that put install_local at 3.
    QWidget *downloading = nullptr;
    QWidget *install = nullptr;

    QWidget *install_local = nullptr;
    QTextBrowser *textBrowser_2 = nullptr;
    QPushButton *pushButton_7 = nullptr;
    QPushButton *pushButton_6 = nullptr;
    QPushButton *pushButton_5 = nullptr;

    QWidget *uptodate = nullptr;

    // Call it once, before any member is used, as the pointers are null until then.
    void setupUi(QMainWindow *window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("dornUpdateWindowClass"));
        window->resize(410, 300);
        centralWidget = new QWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        centralLayout = new QVBoxLayout(centralWidget);
        // Must exist before the first page() call, which passes it on as the place for the new
        // page.
        verticalStackedWidget = new QStackedWidget(centralWidget);
        verticalStackedWidget->setObjectName(QStringLiteral("verticalStackedWidget"));
        centralLayout->addWidget(verticalStackedWidget);

        // The order of the page() calls gives the indexes: this one is 0, downloading 1, install
        // 2, install_local 3 and uptodate 4.
        verticalStackedWidgetPage1 = page("verticalStackedWidgetPage1");
        auto *layout = new QVBoxLayout(verticalStackedWidgetPage1);
        label_name = label(verticalStackedWidgetPage1, "label_name");
        label_name->setWordWrap(true);
        layout->addWidget(label_name);
        frame_Content = new QFrame(verticalStackedWidgetPage1);
        frame_Content->setObjectName(QStringLiteral("frame_Content"));
        auto *content = new QVBoxLayout(frame_Content);
        content->setContentsMargins(0, 0, 0, 0);
        label_version = label(frame_Content, "label_version");
        label_importance = label(frame_Content, "label_importance");
        content->addWidget(label_version);
        content->addWidget(label_importance);
        // Holds both web views, so hiding this one frame removes them together when there is
        // nothing new to describe.
        frame_Web = new QFrame(frame_Content);
        frame_Web->setObjectName(QStringLiteral("frame_Web"));
        frame_Web->setFrameShape(QFrame::StyledPanel);
        auto *web = new QVBoxLayout(frame_Web);
        // One pixel on each side keeps the views from covering the frame's border.
        web->setContentsMargins(1, 1, 1, 1);
        widget_web = new QWebView(frame_Web);
        widget_web->setObjectName(QStringLiteral("widget_web"));
        widget_web->setMinimumHeight(60);
        widget_ad = new QWebView(frame_Web);
        widget_ad->setObjectName(QStringLiteral("widget_ad"));
        widget_ad->setUrl(QUrl(QStringLiteral("about:blank")));
        // Stays hidden until the wizard has content for it; showUpdateinfoAndAdinfo() decides that
        // for each view.
        widget_ad->hide();
        web->addWidget(widget_web);
        web->addWidget(widget_ad);
        // The stretch of 1 gives spare height to the web frame, while the two labels above keep
        // their own.
        content->addWidget(frame_Web, 1);
        layout->addWidget(frame_Content, 1);
        pushButton_cancel = button(verticalStackedWidgetPage1, "pushButton_cancel");
        pushButton_update = button(verticalStackedWidgetPage1, "pushButton_update");
        layout->addLayout(VeUpdateForm::buttonRow({pushButton_cancel, pushButton_update}));

        downloading = page("downloading");
        install = page("install");

        // Must stay the fourth page: the wizard switches to it with setCurrentIndex(3) and tests
        // for 3 when it refreshes texts.
        install_local = page("install_local");
        auto *local = new QVBoxLayout(install_local);
        textBrowser_2 = new QTextBrowser(install_local);
        textBrowser_2->setObjectName(QStringLiteral("textBrowser_2"));
        local->addWidget(textBrowser_2, 1);
        pushButton_7 = button(install_local, "pushButton_7");
        pushButton_6 = button(install_local, "pushButton_6");
        pushButton_5 = button(install_local, "pushButton_5");
        local->addLayout(VeUpdateForm::buttonRow({pushButton_7, pushButton_6, pushButton_5}));

        uptodate = page("uptodate");

        // The window takes ownership of the central widget and with it the whole form.
        window->setCentralWidget(centralWidget);
        // Comes after both filled pages, because it sets texts on buttons from each of them.
        retranslateUi(window);
        verticalStackedWidget->setCurrentIndex(0);
    }

    // Sets only the buttons; the wizard fills labels and the text browser itself, since those
    // depend on the answer. It also overwrites a "Close" that the wizard put on the cancel button.
    void retranslateUi(QMainWindow *)
    {
        setButton(pushButton_cancel, "Remind Me Later");
        setButton(pushButton_update, "Update Now");
        setButton(pushButton_7, "Re-download");
        setButton(pushButton_6, "Install");
        setButton(pushButton_5, "Cancel");
    }

private:
    // Not static like the other helpers, because it needs this form's stacked widget.
    QWidget *page(const char *name) { return VeUpdateForm::page(verticalStackedWidget, name); }
    static QLabel *label(QWidget *parent, const char *name)
    {
        return VeUpdateForm::make<QLabel>(parent, name);
    }
    static QPushButton *button(QWidget *parent, const char *name)
    {
        return VeUpdateForm::make<QPushButton>(parent, name);
    }
    static void setButton(QPushButton *b, const char *text)
    {
        // The class name is the translation context, so the English text has to match the entry
        // under that name in the translation files.
        VeUpdateForm::setButton(b, "dornUpdateWindowClass", text);
    }
};
