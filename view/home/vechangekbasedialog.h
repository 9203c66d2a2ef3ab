#pragma once

#include "uxdialog.h"

#include <QModelIndex>

class Ui_VeChangeKbaseDialog;

// Lists the kbases the user has studied and sends the one confirmed (an
// empty id on Cancel). Made once by its owner and reused.
class VeChangeKbaseDialog : public UxDialog
{
    Q_OBJECT
public:
    explicit VeChangeKbaseDialog(Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeChangeKbaseDialog() override;

    void change(const QString &kbaseId);
    Ui_VeChangeKbaseDialog *form() const { return ui; }

signals:
    void kbaseChanged(const QString &kbaseId);

private slots:
    void onAccepted();
    void onRejected();
    void onDoubleClicked(const QModelIndex &index);

private:
    Ui_VeChangeKbaseDialog *ui;
    QString m_kbaseId;
};
