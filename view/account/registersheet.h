#pragma once

#include "webbottombarsheet.h"

class QFrame;
class QLabel;
class QLineEdit;
class Ui_registersheet;

// The sign-up page: e-mail, nickname, password twice and a check code read
// from a picture. Checks the input in a fixed order before anything is sent,
// signs up through the session controller and reports the server's answer.
class RegisterSheet : public WebBottomBarSheet
{
    Q_OBJECT
public:
    explicit RegisterSheet(QWidget *parent = nullptr);
    ~RegisterSheet() override;

    // A fresh check-code picture, the e-mail edit focused, the sheet enabled
    // and visible; what was typed before stays.
    void start();
    void init();

signals:
    void regSucceed(const QString &email);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onRegSucceed();
    void onRegFailed(const QString &message);
    void onRegiser();
    void onCheckCodeSucceed();
    void onCheckCodeFailed();
    void onGetCheckCodeClicked();
    void onOpenClause();
    void onEmailEditClicked(bool active);
    void onNickNameEditClicked(bool active);
    void onPasswordEditClicked(bool active);
    void onConfirmEditClicked(bool active);
    void onCheckCodeEditClicked(bool active);
    void onEmailEditChanged();
    void onNickNameEditChanged();
    void onPasswordEditChanged();
    void onConfirmEditChanged();
    void onCheckCodeEditChanged();

private:
    // Shows the text and focuses the edit, again once the box is answered.
    void refuse(const QString &text, QLineEdit *edit);

    Ui_registersheet *ui = nullptr;
    QFrame *m_form = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_nickName = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLineEdit *m_checkCode = nullptr;
    QLabel *m_checkCodeIcon = nullptr;
    QPushButton *m_getCheckCode = nullptr;
    QPushButton *m_register = nullptr;
    QPushButton *m_clause = nullptr;
};
