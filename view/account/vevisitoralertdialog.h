#pragma once

#include "uxdialog.h"

class Ui_VeVisitorAlertDialog;

// The notice of what the visitor mode cannot do, with the offer to register
// or to go on. One hidden instance lives until exit and is shown on request.
class VeVisitorAlertDialog : public UxDialog
{
    Q_OBJECT
public:
    static VeVisitorAlertDialog *instance();
    void show();

signals:
    void startReg();
    void startContinue();

private slots:
    void onRegButtonClicked();
    void onContinueButtonClicked();

private:
    VeVisitorAlertDialog();
    ~VeVisitorAlertDialog() override;

    Ui_VeVisitorAlertDialog *ui = nullptr;
};
