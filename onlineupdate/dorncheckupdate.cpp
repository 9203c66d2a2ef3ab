/*
 * A small notice window whose constructor fills the form, hides the bar and the button and then
 * fixes the size. A close event emits sigClose whether the user or the program closed it, so the
 * owner can end its wait.
 */
#include "dorncheckupdate.h"

#include "uxwidgethelper.h"

#include <QCloseEvent>

dorncheckupdate::dorncheckupdate(Qt::WindowFlags flags) : UxDialog(flags)
{
    ui.setupUi(this);
    setObjectName(QStringLiteral("uxf_checkupdate_dlg"));
    widgetHelper()->enableRestoreFrameGeometry(false, false, false);
    connect(ui.pushButton_close, &QPushButton::clicked, this, &dorncheckupdate::on_close_btn);
    retranslate();
    adjustSizeV2();
    ui.progressBar->hide();
    ui.pushButton_close->hide();
    setFixedSize(frameSize());
}

void dorncheckupdate::retranslate()
{
    ui.retranslateUi(this);
    widgetHelper()->setAllWindowTitle(tr("Check for Updates"));
    // Must follow retranslateUi(), which sets this button's text as well.
    ui.pushButton_close->setText(QCoreApplication::translate("QDialogButtonBox2222", "&Close"));
}

void dorncheckupdate::on_close_btn()
{
    close();
}

void dorncheckupdate::finished()
{
    ui.progressBar->setValue(100);
}

void dorncheckupdate::closeEvent(QCloseEvent *event)
{
    emit sigClose();
    event->accept();
}
