/*
 * Runs a modal dialog for a user name and password and keeps what was typed only when it is
 * accepted. prompt() wraps the whole exchange in one blocking call, from building the dialog to
 * handing back both values.
 */
#include "userpassworddialog.h"

#include "ui_userpassworddialog.h"

UserPasswordDialog::UserPasswordDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui_UserPasswordDialog)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &UserPasswordDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &UserPasswordDialog::reject);
}

UserPasswordDialog::~UserPasswordDialog()
{
    delete ui;
}

void UserPasswordDialog::accept()
{
    m_userName = ui->userNameLineEdit->text();
    m_password = ui->passwordLineEdit->text();
    QDialog::accept();
}

void UserPasswordDialog::reject()
{
    m_userName.clear();
    m_password.clear();
    QDialog::reject();
}

bool UserPasswordDialog::prompt(const QString &host, const QString &realm, QString &user,
                                QString &password)
{
    UserPasswordDialog dialog(nullptr);
    // Whoever asks is named, so the user knows where the password goes.
    dialog.setWindowTitle(realm.isEmpty() ? host : tr("%1 (%2)").arg(host, realm));
    dialog.exec();
    user = dialog.userName();
    password = dialog.password();
    // The name decides, not the result of exec(): rejecting clears it, and accepting with an empty
    // name counts as cancelled too.
    return !user.isEmpty();
}
