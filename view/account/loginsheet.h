#pragma once

#include "webbottombarsheet.h"

#include <QStringList>

class QFrame;
class Ui_loginsheet;

// The login page: server choice, e-mail, password, the check code when the
// server asks for one, automatic login, the visitor mode, a forgotten
// password and the way to the sign-up page. Drives the session controller.
class LoginSheet : public WebBottomBarSheet
{
    Q_OBJECT
public:
    explicit LoginSheet(QWidget *parent = nullptr);
    ~LoginSheet() override;

    void start(const QString &email);
    void setAutoLogin(bool autoLogin);
    void setUiDisabled(bool disabled);
    void loadServerList();
    void init();

    // The server entries of "servers_local.txt" then "servers.txt" in the
    // program folder: names out, base URLs returned, in file order.
    static QStringList getLoginDomain(QStringList &names);
    // Makes the listed server with that base URL current; nothing when none.
    static void initServerDomain(const QString &url);

signals:
    void registerClicked();
    void firstLoginSucceed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void onGetBackPasswordClicked();
    void onCheckCodeSucceed();
    void onCheckCodeFailed();
    void onGetCheckCodeClicked();
    void onVisitorButtonClicked();
    void onStartContinue();
    void onLoginButtonClicked();
    void onLoginSucceed();
    void onLoginFailed(const QString &message);
    void onDomainChanged(int index);
    void onEmailEntered();
    void onPasswordEntered();
    void onCheckCodeEntered();
    void onAutoLoginChanged(int state);
    void onAutoLoginToggled(bool checked);
    void onEmailEditClicked(bool active);
    void onEmailEditChanged();
    void onPasswordEditChanged();
    void onCheckCodeEditChanged();
    void onPasswordEditClicked(bool active);
    void onCheckCodeEditClicked(bool active);
    void initFocus();

private:
    Ui_loginsheet *ui = nullptr;
    QFrame *m_form = nullptr;
    bool m_lastClickedAutoLogin = false;
};
