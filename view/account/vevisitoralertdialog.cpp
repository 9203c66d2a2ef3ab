/*
 * Keeps one shared notice about the visitor mode and reports the user's choice through two
 * signals. instance() creates it on first use, show() fits its size once it is visible, and either
 * button emits its signal and then closes the notice.
 */
#include "vevisitoralertdialog.h"

#include "ui_vevisitoralertdialog.h"
#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vepref.h"

#include <QLayout>
#include <QPixmap>
#include <QPointer>

VeVisitorAlertDialog *VeVisitorAlertDialog::instance()
{
    // The notice lives in the main window's dialog frame and goes with it; a
    // window made later gets a notice of its own.
    static QPointer<VeVisitorAlertDialog> dialog;
    // QPointer turns null by itself when the dialog is deleted, so this test also covers a notice
    // that went with its window.
    if (!dialog)
        dialog = new VeVisitorAlertDialog;
    return dialog;
}

VeVisitorAlertDialog::VeVisitorAlertDialog()
    : UxDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui_VeVisitorAlertDialog)
{
    ui->setupUi(this);
    VeApplication *app = VeApplication::veInstance();
    // Without an application object or its preferences the icon label is left as the form made it.
    if (app && app->pref())
        ui->label_icon->setPixmap(QPixmap(app->pref()->skinDir() + QStringLiteral("/msg_info.png")));
    widgetHelper()->enableRestoreFrameGeometry(false, false, false);
    widgetHelper()->setAllWindowTitle(tr("Functional Limitations"));
    ui->UxTextLabel->setText(tr("Visitor Mode: tips1") + QLatin1Char('\n') +
                             tr("Visitor Mode: tips2"));
    connect(ui->regButton, &QPushButton::clicked, this, &VeVisitorAlertDialog::onRegButtonClicked);
    connect(ui->visitButton, &QPushButton::clicked, this,
            &VeVisitorAlertDialog::onContinueButtonClicked);
    if (QLayout *box = layout()) {
        QMargins margins = box->contentsMargins();
        // Takes 10 off the layout's own bottom margin, so 12 would become 2.
        margins.setBottom(margins.bottom() - 10);
        box->setContentsMargins(margins);
    }
}

VeVisitorAlertDialog::~VeVisitorAlertDialog()
{
    delete ui;
}

void VeVisitorAlertDialog::show()
{
    UxDialog::show();
    adjustSizeV2();
}

void VeVisitorAlertDialog::onRegButtonClicked()
{
    // The signal goes out before close(), so directly connected receivers run while the notice is
    // still open.
    emit startReg();
    close();
}

void VeVisitorAlertDialog::onContinueButtonClicked()
{
    emit startContinue();
    close();
}
