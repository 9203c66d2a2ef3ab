#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class VeSession;

// The user's session with the sync server: the start-up decision between a
// silent and a manual login, the login exchange (login, then the user record
// and the clock offset), the offline login against the stored password, the
// visitor mode, logout, sign-up, check-code pictures, HTTP authentication
// prompts and a first-in first-out queue of file downloads. All exchanges run
// one at a time through one session; the current action says whose reply
// arrives.
class VeSessionController : public QObject
{
    Q_OBJECT
public:
    struct DownloadFileInfo
    {
        QString url;
        QString localPath;
    };

    enum LoginState { STATE_LOGGED_OUT = 0, STATE_LOGGING_IN = 1, STATE_ONLINE = 2, STATE_OFFLINE = 3 };
    enum Action {
        ACTION_NONE = 0,
        ACTION_LOGIN = 1,
        ACTION_LOGOUT = 2,
        ACTION_USER_INFO = 3,
        ACTION_REGISTER = 4,
        ACTION_CHECK_CODE_URL = 5,
        ACTION_CHECK_CODE_PICTURE = 6,
        ACTION_DOWNLOAD = 7
    };

    // Asks the user for HTTP-authentication credentials of a host and realm;
    // false (or an empty user name) when the user declined.
    using CredentialsPrompt = std::function<bool(const QString &host, const QString &realm,
                                                 QString &user, QString &password)>;

    static VeSessionController *instance();

    void start(bool force);
    void stop();
    bool login(const QString &email, const QString &password, const QString &checkCode);
    void logout();
    void enterVisitorMode();
    static bool isVisitorMode();
    bool regUser(const QString &email, const QString &userName, const QString &password,
                 const QString &checkCode);
    bool getCheckCode();
    bool downloadFile(const QString &url, const QString &localPath);

    int loginState() const { return m_loginState; }
    int errorCode() const { return m_errorCode; }
    QString checkCodeImagePath() const { return m_checkCodePath; }
    int currentAction() const { return m_action; }
    QList<DownloadFileInfo> downloadQueue() const { return m_downloads; }
    VeSession *session() const { return m_session; }

    // The GUI side installs the prompt (the program: UserPasswordDialog);
    // without one, authentication is declined.
    void setCredentialsPrompt(CredentialsPrompt prompt) { m_prompt = std::move(prompt); }

signals:
    void dataVersionChanged();
    void dataVersionUpdated();
    void needManualLogin();
    void loginFailed(QString message);
    void loginSucceed();
    void localLoginSucceed();
    void logoutSucceed();
    void regSucceed();
    void regFailed(QString message);
    void getCheckCodeSucceed();
    void getCheckCodeFailed();
    void downloadFileSucceed(QString url);
    void downloadFileFailed(QString url);

private slots:
    void onGetDataSucceed(int status, VeSession *session);
    void onGetDataFailed(int code, VeSession *session);
    void onAuthenticationRequired(QString &user, QString &password);
    void onLogin();
    void onGetUserInfo();
    void onLocalLogin();
    void onTimerOut();

private:
    VeSessionController();
    ~VeSessionController() override;

    void cancelCurrent();
    void setIdle();
    void startDownload();
    void readLoginReply(int status);
    void readRegReply(int status);
    void readCheckCodeUrl();
    void readCheckCodePicture(int status);
    void readDownload(int status);
    void failRequest(int action, int code);
    void logStatus(const QString &text, int status);
    bool isServerOrigin(const QString &url) const;

    VeSession *m_session = nullptr;
    int m_loginState = STATE_LOGGED_OUT;
    int m_action = ACTION_NONE;
    int m_errorCode = 0;
    QString m_checkCodePath;
    QString m_email;
    QString m_password;
    qint64 m_userInfoRequestTime = 0;
    bool m_silentLogin = false;
    bool m_queueScheduled = false;
    QList<DownloadFileInfo> m_downloads;
    CredentialsPrompt m_prompt;
};
