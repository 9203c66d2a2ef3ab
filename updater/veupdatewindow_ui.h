/*
 * Builds the widget tree of the updater window and supplies its fixed texts. setupUi creates the
 * stack and its pages from the outside in, then hands the tree to the main window and calls
 * retranslateUi, which touches widgets of the first three pages and therefore needs them to exist.
 * The order of the page calls gives the indexes by which VeUpdateWindow switches and chooses
 * texts, so a page inserted in the middle would shift them.
 */
#pragma once

#include "shared/veupdateform.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebView>

// The form of the updater window: the updater shows the download page (1) and
// the install page (2); page 0 is filled during the check.
class Ui_UpdateWindowClass
{
public:
    // The pointers are null until setupUi has run. The widgets belong to their Qt parents, so this
    // class deletes nothing, and copying it would only copy the pointers.
    QWidget *centralWidget = nullptr;
    // Kept as a member because the window sets the margins of this layout to zero after setupUi.
    QVBoxLayout *centralLayout = nullptr;
    QStackedWidget *verticalStackedWidget = nullptr;

    QWidget *verticalStackedWidgetPage1 = nullptr;
    QLabel *label_name = nullptr;
    QFrame *line_2 = nullptr;
    QLabel *label_version = nullptr;
    QLabel *label_importance = nullptr;
    QFrame *frame_Web = nullptr;
    QWebView *widget_web = nullptr;
    QPushButton *pushButton_cancel = nullptr;
    QPushButton *pushButton_update = nullptr;

    QWidget *downloading = nullptr;
    QLabel *download_status = nullptr;
    QFrame *frame_downloading = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_2 = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *label_6 = nullptr;
    QPushButton *pushButton = nullptr;

    QWidget *install = nullptr;
    QLabel *label_4 = nullptr;
    QFrame *frame_finished = nullptr;
    QTextBrowser *textBrowser = nullptr;
    QPushButton *pushButton_2 = nullptr;
    QPushButton *pushButton_4 = nullptr;
    QPushButton *pushButton_3 = nullptr;

    QWidget *install_local = nullptr;
    QWidget *uptodate = nullptr;

    // To be called once, before any other use of the members. A second call would build a second
    // tree and overwrite the pointers to the first.
    void setupUi(QMainWindow *window)
    {
        // Only a window without a name gets this one. VeUpdateWindow sets its own name after
        // setupUi, which replaces it.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("UpdateWindowClass"));
        centralWidget = new QWidget(window);
        centralWidget->setObjectName(QStringLiteral("centralWidget"));
        centralLayout = new QVBoxLayout(centralWidget);
        verticalStackedWidget = new QStackedWidget(centralWidget);
        verticalStackedWidget->setObjectName(QStringLiteral("verticalStackedWidget"));
        centralLayout->addWidget(verticalStackedWidget);

        // Page 0: what the service answered.
        verticalStackedWidgetPage1 = page("verticalStackedWidgetPage1");
        auto *p0 = new QVBoxLayout(verticalStackedWidgetPage1);
        label_name = VeUpdateForm::make<QLabel>(verticalStackedWidgetPage1, "label_name");
        line_2 = VeUpdateForm::make<QFrame>(verticalStackedWidgetPage1, "line_2");
        line_2->setFrameShape(QFrame::HLine);
        line_2->setFrameShadow(QFrame::Sunken);
        label_version = VeUpdateForm::make<QLabel>(verticalStackedWidgetPage1, "label_version");
        label_importance = VeUpdateForm::make<QLabel>(verticalStackedWidgetPage1, "label_importance");
        frame_Web = VeUpdateForm::make<QFrame>(verticalStackedWidgetPage1, "frame_Web");
        auto *web = new QVBoxLayout(frame_Web);
        web->setContentsMargins(0, 0, 0, 0);
        widget_web = VeUpdateForm::make<QWebView>(frame_Web, "widget_web");
        web->addWidget(widget_web);
        // The casts give the braced list a single element type; with the different widget types
        // mixed, the loop would not compile. The list order is the order from top to bottom.
        for (QWidget *w : {static_cast<QWidget *>(label_name), static_cast<QWidget *>(line_2),
                           static_cast<QWidget *>(label_version),
                           static_cast<QWidget *>(label_importance)})
            p0->addWidget(w);
        // With stretch 1 the web frame takes the spare height, and the labels above it keep their
        // natural size.
        p0->addWidget(frame_Web, 1);
        pushButton_cancel = VeUpdateForm::make<QPushButton>(verticalStackedWidgetPage1, "pushButton_cancel");
        pushButton_update = VeUpdateForm::make<QPushButton>(verticalStackedWidgetPage1, "pushButton_update");
        p0->addLayout(VeUpdateForm::buttonRow({pushButton_cancel, pushButton_update}));

        // Page 1: the download.
        downloading = page("downloading");
        auto *p1 = new QVBoxLayout(downloading);
        download_status = VeUpdateForm::make<QLabel>(downloading, "download_status");
        p1->addWidget(download_status);
        frame_downloading = VeUpdateForm::make<QFrame>(downloading, "frame_downloading");
        auto *d = new QVBoxLayout(frame_downloading);
        label_3 = VeUpdateForm::make<QLabel>(frame_downloading, "label_3");
        label_2 = VeUpdateForm::make<QLabel>(frame_downloading, "label_2");
        auto *bar = new QHBoxLayout;
        progressBar = VeUpdateForm::make<QProgressBar>(frame_downloading, "progressBar");
        // The percentage is shown by label_6 beside the bar, so the bar's own text would repeat
        // it.
        progressBar->setTextVisible(false);
        // Matches the 0 to 100 that the progress handler sets; its values go in without scaling.
        progressBar->setRange(0, 100);
        label_6 = VeUpdateForm::make<QLabel>(frame_downloading, "label_6");
        // Room for "100%" and right alignment keep the bar from changing its width as the number
        // grows from one digit to three.
        label_6->setMinimumWidth(40);
        label_6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->addWidget(progressBar, 1);
        bar->addWidget(label_6);
        // This stretch and its twin below the bar share the spare height, which keeps the times
        // and the bar in the vertical middle.
        d->addStretch(1);
        d->addWidget(label_3);
        d->addWidget(label_2);
        d->addLayout(bar);
        d->addStretch(1);
        p1->addWidget(frame_downloading, 1);
        pushButton = VeUpdateForm::make<QPushButton>(downloading, "pushButton");
        p1->addLayout(VeUpdateForm::buttonRow({pushButton}));

        // Page 2: the verified package.
        install = page("install");
        auto *p2 = new QVBoxLayout(install);
        label_4 = VeUpdateForm::make<QLabel>(install, "label_4");
        p2->addWidget(label_4);
        frame_finished = VeUpdateForm::make<QFrame>(install, "frame_finished");
        auto *f = new QVBoxLayout(frame_finished);
        // Without margins the text browser fills the frame up to its edge.
        f->setContentsMargins(0, 0, 0, 0);
        textBrowser = VeUpdateForm::make<QTextBrowser>(frame_finished, "textBrowser");
        f->addWidget(textBrowser);
        p2->addWidget(frame_finished, 1);
        pushButton_2 = VeUpdateForm::make<QPushButton>(install, "pushButton_2");
        pushButton_4 = VeUpdateForm::make<QPushButton>(install, "pushButton_4");
        pushButton_3 = VeUpdateForm::make<QPushButton>(install, "pushButton_3");
        p2->addLayout(VeUpdateForm::buttonRow({pushButton_2, pushButton_4, pushButton_3}));

        // These two pages get no content here. They come after the three that are used, so indexes
        // 0 to 2 stay as the window expects.
        install_local = page("install_local");
        uptodate = page("uptodate");

        // The main window takes ownership of the central widget and with it of the whole tree.
        window->setCentralWidget(centralWidget);
        retranslateUi(window);
        // Page 1 is in front from the start. VeUpdateWindow switches to page 0 while it asks the
        // service.
        verticalStackedWidget->setCurrentIndex(1);
    }

    // Also runs later, through VeUpdateWindow::retranslate. It then puts the placeholder times
    // back until the next timer tick and resets download_status, which the caller sets again to
    // suit the page. The percentage and the bar are left alone.
    void retranslateUi(QMainWindow *)
    {
        setButton(pushButton_cancel, "Remind Me Later");
        setButton(pushButton_update, "Update Now");
        download_status->setText(tr("Downloading updates, please wait..."));
        label_3->setText(tr("Time Remaining: 00:00:00"));
        label_2->setText(tr("Elapsed Time: 00:00:00"));
        setButton(pushButton, "Cancel");
        label_4->setText(tr("Download finished, install now or not?"));
        setButton(pushButton_2, "Save As...");
        pushButton_2->setToolTip(tr("Save Updates..."));
        setButton(pushButton_4, "Install");
        setButton(pushButton_3, "Cancel");
    }

private:
    // The class is no QObject and has no tr of its own. The context string has to match the one in
    // the translation data, or the English text stays.
    static QString tr(const char *text)
    {
        return QCoreApplication::translate("UpdateWindowClass", text);
    }
    // Uses the same context as tr, so button texts and labels are looked up together.
    static void setButton(QPushButton *b, const char *text)
    {
        VeUpdateForm::setButton(b, "UpdateWindowClass", text);
    }
    // Needs verticalStackedWidget, which setupUi creates before the first call.
    QWidget *page(const char *name) { return VeUpdateForm::page(verticalStackedWidget, name); }
};
