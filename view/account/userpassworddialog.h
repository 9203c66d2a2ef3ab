#pragma once

#include <QDialog>
#include <QString>

class Ui_UserPasswordDialog;

// Asks for the user name and password a server wants for HTTP authentication.
// Cancel (or closing it) leaves both empty.
class UserPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UserPasswordDialog(QWidget *parent = nullptr);
    ~UserPasswordDialog() override;

    QString userName() const { return m_userName; }
    QString password() const { return m_password; }

    // Runs the dialog modally for a host and realm; false when cancelled.
    // The form the session controller's credentials prompt takes.
    static bool prompt(const QString &host, const QString &realm, QString &user,
                       QString &password);

public slots:
    void accept() override;
    void reject() override;

private:
    Ui_UserPasswordDialog *ui = nullptr;
    QString m_userName;
    QString m_password;
};
