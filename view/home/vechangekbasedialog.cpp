/*
 * Fills the list in change(), keeping each kbase id in its item's user role, and reports the
 * outcome through kbaseChanged. The dialog is reusable because change() clears the old rows and
 * stores the current id before it shows the window. Accepting and double-clicking share
 * onAccepted, which reads the id back from the current item.
 */
#include "vechangekbasedialog.h"

#include "ui_vechangekbasedialog.h"
#include "vekbases.h"
#include "vemem.h"

#include <QPushButton>

VeChangeKbaseDialog::VeChangeKbaseDialog(Qt::WindowFlags flags)
    : UxDialog(flags), ui(new Ui_VeChangeKbaseDialog)
{
    ui->setupUi(this);
    for (QAbstractButton *button : ui->buttonBox->buttons())
        button->setFocusPolicy(Qt::NoFocus);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &VeChangeKbaseDialog::onAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &VeChangeKbaseDialog::onRejected);
    connect(ui->listWidget, &QListWidget::doubleClicked, this,
            &VeChangeKbaseDialog::onDoubleClicked);
}

VeChangeKbaseDialog::~VeChangeKbaseDialog()
{
    delete ui;
}

void VeChangeKbaseDialog::change(const QString &kbaseId)
{
    m_kbaseId = kbaseId;
    ui->listWidget->clear();
    QMap<QString, QString> kbases = VeMem::instance()->kbaseStuding();
    // With nothing studied yet, the list still offers one row, the kbase passed in.
    if (kbases.isEmpty())
        kbases.insert(kbaseId, VeKbases::instance()->kbaseById(kbaseId).name);
    for (auto it = kbases.cbegin(); it != kbases.cend(); ++it) {
        auto *item = new QListWidgetItem(it.value(), ui->listWidget);
        item->setData(Qt::UserRole, it.key());
        if (it.key() == m_kbaseId)
            ui->listWidget->setCurrentItem(item);
    }
    show();
}

void VeChangeKbaseDialog::onAccepted()
{
    // With no current row, m_kbaseId keeps the id given to change(), so that id is sent.
    if (QListWidgetItem *item = ui->listWidget->currentItem())
        m_kbaseId = item->data(Qt::UserRole).toString();
    emit kbaseChanged(m_kbaseId);
}

void VeChangeKbaseDialog::onRejected()
{
    emit kbaseChanged(QString());
}

void VeChangeKbaseDialog::onDoubleClicked(const QModelIndex &index)
{
    // onAccepted reads the current item, so the clicked row must become current first.
    ui->listWidget->setCurrentIndex(index);
    onAccepted();
}
