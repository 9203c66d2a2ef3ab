#pragma once

#include "dorncheckupdate_ui.h"
#include "uxdialog.h"

// The small dialog a manual update check shows while it waits to ask the
// service; closing it calls the check off.
class dorncheckupdate : public UxDialog
{
    Q_OBJECT
public:
    explicit dorncheckupdate(Qt::WindowFlags flags = Qt::WindowFlags());

    void finished();
    Ui_dorncheckupdateClass ui;

signals:
    void sigClose();

public slots:
    void on_close_btn();
    void retranslate();

protected:
    void closeEvent(QCloseEvent *event) override;
};
