/*
 * Runs the login form and passes its input to the session controller. start resets the form and
 * logs out; a click or Enter leads to onLoginButtonClicked, which checks the fields, disables the
 * form and calls login. The answer comes back as a signal, and onLoginSucceed or onLoginFailed
 * enables the form again. The check code row is hidden until the controller asks for a code, and
 * its hidden state decides whether a code is required. Server and auto-login choices go straight
 * into AppPref.
 */
#include "loginsheet.h"

#include "apppref.h"
#include "ui_loginsheet.h"
#include "uxmessagebox.h"
#include "vemem.h"
#include "veserverlist.h"
#include "vesessioncontroller.h"
#include "vevisitoralertdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {
// Both ends are allowed: 6 and 16 characters pass, 5 do not.
const int kMinPassword = 6;
const int kMaxPassword = 16;
// Compared with the controller's loginState after a success, and the next one with its errorCode
// after a failure. They must keep the values the controller uses.
const int kOffline = 3;
const int kNeedCheckCode = 2;
} // namespace

LoginSheet::LoginSheet(QWidget *parent) : WebBottomBarSheet(parent), ui(new Ui_loginsheet)
{
    setTitle(tr("Login"));
    backButton()->hide();
    auto *form = new QFrame(this);
    ui->setupUi(form);
    m_form = form;
    init();
    // Connected after init, so the handlers find their widgets. The controller is shared, and its
    // signals also arrive while this sheet is hidden, which is why the login handlers test
    // isVisible.
    VeSessionController *session = VeSessionController::instance();
    connect(session, &VeSessionController::loginSucceed, this, &LoginSheet::onLoginSucceed);
    connect(session, &VeSessionController::loginFailed, this, &LoginSheet::onLoginFailed);
    connect(session, &VeSessionController::getCheckCodeSucceed, this, &LoginSheet::onCheckCodeSucceed);
    connect(session, &VeSessionController::getCheckCodeFailed, this, &LoginSheet::onCheckCodeFailed);
}

LoginSheet::~LoginSheet()
{
    // Frees only the structure with the pointers. The widgets themselves are children of the form
    // and go with the sheet.
    delete ui;
}

void LoginSheet::init()
{
    ui->vistorsButton->setFocusPolicy(Qt::NoFocus);
    connect(ui->vistorsButton, &QPushButton::clicked, this, &LoginSheet::onVisitorButtonClicked);
    ui->passwordLineEdit->setEchoMode(QLineEdit::Password);
    ui->passwordLineEdit->setMaxLength(kMaxPassword);
    ui->emailFrame->setProperty("login_input", false);
    loadServerList();
    initFlatPushButton(ui->getPassowrd, QStringLiteral("#0000AA"));
    initFlatPushButton(ui->getLoginCheckCode, QStringLiteral("#0000AA"));
    for (QLineEdit *edit : {ui->emailLineEdit, ui->passwordLineEdit, ui->checkCodeLineEdit}) {
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    // textEdited reports typing only, so the setText in start does not trigger the handler. The
    // other two fields use textChanged, which also fires when start clears them.
    connect(ui->emailLineEdit, &QLineEdit::textEdited, this, &LoginSheet::onEmailEditChanged);
    connect(ui->passwordLineEdit, &QLineEdit::textChanged, this, &LoginSheet::onPasswordEditChanged);
    connect(ui->checkCodeLineEdit, &QLineEdit::textChanged, this, &LoginSheet::onCheckCodeEditChanged);
    connect(ui->emailLineEdit, &QLineEdit::returnPressed, this, &LoginSheet::onEmailEntered);
    connect(ui->passwordLineEdit, &QLineEdit::returnPressed, this, &LoginSheet::onPasswordEntered);
    connect(ui->checkCodeLineEdit, &QLineEdit::returnPressed, this, &LoginSheet::onCheckCodeEntered);
    connect(ui->registerNow, &QPushButton::clicked, this, &LoginSheet::registerClicked);
    connect(ui->getPassowrd, &QPushButton::clicked, this, &LoginSheet::onGetBackPasswordClicked);
    connect(ui->getLoginCheckCode, &QPushButton::clicked, this, &LoginSheet::onGetCheckCodeClicked);
    ui->autoLogin->setFocusPolicy(Qt::StrongFocus);
    // Set before the connects below, so loading the stored value does not write it back.
    ui->autoLogin->setChecked(AppPref::instance()->autoLogin());
    // stateChanged also follows changes made by code and saves the setting, while clicked comes
    // from the user alone and is remembered separately.
    connect(ui->autoLogin, &QCheckBox::stateChanged, this, &LoginSheet::onAutoLoginChanged);
    connect(ui->autoLogin, &QCheckBox::clicked, this, &LoginSheet::onAutoLoginToggled);
    ui->login->setFocusPolicy(Qt::NoFocus);
    connect(ui->login, &QPushButton::clicked, this, &LoginSheet::onLoginButtonClicked);
    setCenterWidget(m_form);
    setTabOrder(ui->emailLineEdit, ui->passwordLineEdit);
    setTabOrder(ui->passwordLineEdit, ui->checkCodeLineEdit);
    setTabOrder(ui->checkCodeLineEdit, ui->autoLogin);
    setTabOrder(ui->autoLogin, ui->login);
    ui->checkCodeFrame->hide();
    addWidgetOnBottomBar();
}

QStringList LoginSheet::getLoginDomain(QStringList &names)
{
    return VeServerList::getLoginDomain(names);
}

// Fills the server box from two parallel lists and selects the stored server. The entry at one
// index in names and urls must describe the same server, so both are extended together.
void LoginSheet::loadServerList()
{
    QStringList names;
    QStringList urls = getLoginDomain(names);
    // The built-in server is always offered.
    if (!names.contains(AppPref::defaultServerName())) {
        names << AppPref::defaultServerName();
        urls << AppPref::defaultServerDomain();
    }
    VeComboBox *list = ui->servers;
    list->clear();
    // The label is translated, but the item data keeps the domain and the untranslated name, in
    // that order. onDomainChanged relies on this order, and the stored name does not depend on the
    // language.
    for (int i = 0; i < urls.size(); ++i)
        list->addItem(tr(names.at(i).toUtf8().constData()), QStringList{urls.at(i), names.at(i)});
    // Connected after the box has been filled. Adding the first item selects it, and during the
    // first fill the slot would overwrite the stored server before it is read below.
    connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &LoginSheet::onDomainChanged, Qt::UniqueConnection);
    AppPref *pref = AppPref::instance();
    const int stored = urls.indexOf(pref->serverDomain());
    if (stored >= 0) {
        // Setting an index that is already current emits nothing, so the slot is called by hand.
        // This happens when the stored server is the first entry, which filling the box has
        // selected.
        if (list->currentIndex() == stored)
            onDomainChanged(stored);
        else
            list->setCurrentIndex(stored);
    } else {
        // The stored domain is no longer offered, so the first entry replaces it. The signal is
        // blocked and both settings are written here directly.
        const QSignalBlocker quiet(list);
        list->setCurrentIndex(0);
        pref->setServerDomain(urls.first());
        pref->setServerName(names.first());
    }
    list->setEnabled(urls.size() > 1);
}

void LoginSheet::initServerDomain(const QString &url)
{
    VeServerList::initServerDomain(url);
}

void LoginSheet::onDomainChanged(int index)
{
    // An index of -1, as when the box is emptied, gives an empty list and leaves the settings
    // alone.
    const QStringList entry = ui->servers->itemData(index).toStringList();
    if (entry.size() < 2)
        return;
    AppPref::instance()->setServerName(entry.at(1));
    AppPref::instance()->setServerDomain(entry.at(0));
}

// Prepares the sheet for a new login. A given address wins; otherwise the field is empty in
// visitor mode and shows the stored address in the normal case. The password and the check code
// are always cleared.
void LoginSheet::start(const QString &email)
{
    ui->passwordLineEdit->clear();
    setEnabled(true);
    setUiDisabled(false);
    if (!email.isEmpty())
        ui->emailLineEdit->setText(email);
    else if (VeSessionController::isVisitorMode())
        ui->emailLineEdit->clear();
    else
        ui->emailLineEdit->setText(AppPref::instance()->userEmail());
    // The cursor goes to the first field that still needs input: the password if an address is
    // known, else the address.
    QLineEdit *target = ui->emailLineEdit->text().isEmpty() ? ui->emailLineEdit : ui->passwordLineEdit;
    ui->checkCodeLineEdit->clear();
    ui->checkCodeFrame->hide();
    VeSessionController::instance()->logout();
    target->setFocus();
    // With the sheet as context, the delayed call is dropped if the sheet is destroyed within the
    // 200 ms.
    QTimer::singleShot(200, this, &LoginSheet::initFocus);
}

// Imitates a left click near the corner of the focused field. The event queue takes ownership of
// posted events, so they are created with new and not deleted here. Press and release belong
// together; a press alone would leave the field waiting for the release.
void LoginSheet::initFocus()
{
    QLineEdit *edit = ui->emailLineEdit->hasFocus() ? ui->emailLineEdit : ui->passwordLineEdit;
    const QPoint at(5, 5);
    QCoreApplication::postEvent(edit, new QMouseEvent(QEvent::MouseButtonPress, at, edit->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(edit, new QMouseEvent(QEvent::MouseButtonRelease, at, edit->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void LoginSheet::setAutoLogin(bool autoLogin)
{
    // A real change passes through onAutoLoginChanged and is saved. It is not recorded as a user
    // click.
    ui->autoLogin->setChecked(autoLogin);
}

void LoginSheet::setUiDisabled(bool disabled)
{
    // With a single server the box was disabled by loadServerList and must stay so when the form
    // is enabled again.
    if (ui->servers->count() > 1)
        ui->servers->setDisabled(disabled);
    for (QWidget *widget : {static_cast<QWidget *>(ui->passwordLineEdit),
                            static_cast<QWidget *>(ui->emailLineEdit),
                            static_cast<QWidget *>(ui->checkCodeFrame),
                            static_cast<QWidget *>(ui->vistorsButton), static_cast<QWidget *>(ui->login)})
        widget->setDisabled(disabled);
}

void LoginSheet::onLoginButtonClicked()
{
    const QString email = ui->emailLineEdit->text();
    const QString password = ui->passwordLineEdit->text();
    const QString code = ui->checkCodeLineEdit->text();
    if (email.isEmpty()) {
        ui->emailLineEdit->setFocus();
        return;
    }
    if (password.isEmpty()) {
        ui->passwordLineEdit->setFocus();
        return;
    }
    if (password.size() < kMinPassword || password.size() > kMaxPassword) {
        infoBox(QCoreApplication::translate("RegisterSheet", "Wrong Password"), QString(),
                ui->passwordLineEdit);
        ui->passwordLineEdit->setFocus();
        return;
    }
    // isHidden tells whether the row itself was hidden, regardless of whether the sheet is on
    // screen. An empty code is accepted as long as the row has not been called for.
    if (!ui->checkCodeFrame->isHidden() && code.isEmpty()) {
        infoBox(QCoreApplication::translate("RegisterSheet", "Please Input Check Code"), QString(),
                ui->checkCodeLineEdit);
        ui->checkCodeLineEdit->setFocus();
        return;
    }
    // Disabled before the call, so that an answer arriving during it can enable the form again.
    // After an accepted login it stays disabled until one of the two answer handlers runs.
    setUiDisabled(true);
    if (!VeSessionController::instance()->login(email, password, code)) {
        // Refused (a login or logout is still under way): no answer follows.
        setUiDisabled(false);
        infoBox(tr("A login is already under way, please wait."));
    }
}

// While a check code is asked for, Enter submits only from the code field. Otherwise it submits
// from here, and with an empty password the validation moves the cursor there.
void LoginSheet::onEmailEntered()
{
    if (ui->checkCodeFrame->isHidden())
        onLoginButtonClicked();
}

void LoginSheet::onPasswordEntered()
{
    if (ui->checkCodeFrame->isHidden())
        onLoginButtonClicked();
}

void LoginSheet::onCheckCodeEntered()
{
    onLoginButtonClicked();
}

void LoginSheet::onLoginFailed(const QString &message)
{
    if (!isVisible())
        return;
    setUiDisabled(false);
    VeSessionController *session = VeSessionController::instance();
    // The code row is shown and a picture requested before the message opens, so the user finds
    // the row ready after closing it.
    if (session->errorCode() == kNeedCheckCode) {
        ui->checkCodeFrame->show();
        session->getCheckCode();
    }
    infoBox(UxMessageBox::plainText(message), QStringLiteral("notifyLast"));
}

// A success can also mean the offline state. The user then has to agree before the sheet closes;
// No is the default and leaves the form open for another try. The steps after the visible part run
// for a hidden sheet as well.
void LoginSheet::onLoginSucceed()
{
    VeSessionController *session = VeSessionController::instance();
    const bool offline = session->loginState() == kOffline;
    if (isVisible()) {
        setUiDisabled(false);
        ui->checkCodeFrame->hide();
        if (offline) {
            UxMessageBox *box = UxMessageBox::question(
                tr("Can't login server, continue offline?"), tr("Network Error"),
                QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, true);
            const int answer = box->exec();
            box->close();
            box->deleteLater();
            if (answer == QDialogButtonBox::Yes)
                onOK();
        } else {
            onOK();
        }
    }
    AppPref *pref = AppPref::instance();
    // Announced only for an online login to a real account that has not synced yet; offline and
    // visitor sessions are left out.
    if (!offline && !VeSessionController::isVisitorMode() && !VeMem::instance()->hasSynced(pref->userId()))
        emit firstLoginSucceed();
    // Written only when it is set, which spares a needless write on an ordinary login.
    if (pref->value(QStringLiteral("logout"), 0).toInt() != 0)
        pref->setValue(QStringLiteral("logout"), 0);
}

void LoginSheet::onGetBackPasswordClicked()
{
    openServerPage(QStringLiteral("site/askForRecoverPassword"));
}

void LoginSheet::onGetCheckCodeClicked()
{
    VeSessionController::instance()->getCheckCode();
}

void LoginSheet::onCheckCodeSucceed()
{
    showCheckCode(ui->checkCodeIcon);
}

// A failed request leaves the picture as it was, and the user can ask for another with the button.
void LoginSheet::onCheckCodeFailed() {}

void LoginSheet::onVisitorButtonClicked()
{
    VeVisitorAlertDialog *notice = VeVisitorAlertDialog::instance();
    // The dialog is shared and outlives a single click. Without the unique connection, each
    // further click would add one more call of onStartContinue.
    connect(notice, &VeVisitorAlertDialog::startContinue, this, &LoginSheet::onStartContinue,
            Qt::UniqueConnection);
    notice->show();
}

void LoginSheet::onStartContinue()
{
    // The shared dialog may answer when this sheet is no longer shown; visitor mode must not start
    // from here then.
    if (!isVisible())
        return;
    VeSessionController::instance()->enterVisitorMode();
    onOK();
}

void LoginSheet::onAutoLoginChanged(int state)
{
    AppPref::instance()->setAutoLogin(state == Qt::Checked);
}

void LoginSheet::onAutoLoginToggled(bool checked)
{
    m_lastClickedAutoLogin = checked;
}

void LoginSheet::onEmailEditChanged()
{
    // The box keeps what the user chose; only its own changes write the
    // setting.
    refocus(ui->emailLineEdit);
}

void LoginSheet::onPasswordEditChanged()
{
    refocus(ui->passwordLineEdit);
}

void LoginSheet::onCheckCodeEditChanged()
{
    refocus(ui->checkCodeLineEdit);
}

void LoginSheet::onEmailEditClicked(bool active)
{
    markInput(ui->emailFrame, "login_input", active);
}

void LoginSheet::onPasswordEditClicked(bool active)
{
    markInput(ui->passwordFrame, "login_input", active);
}

void LoginSheet::onCheckCodeEditClicked(bool active)
{
    markInput(ui->checkCodeEditFrame, "login_input", active);
}

// Follows the focus of the three fields to mark the frame around the active one. Events are only
// observed and passed on to the base class, so the fields still receive them unless the base class
// stops them.
bool LoginSheet::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const bool in = type == QEvent::FocusIn;
        if (watched == ui->emailLineEdit)
            onEmailEditClicked(in);
        else if (watched == ui->passwordLineEdit)
            onPasswordEditClicked(in);
        else if (watched == ui->checkCodeLineEdit)
            onCheckCodeEditClicked(in);
    }
    return WebBottomBarSheet::eventFilter(watched, event);
}
