/*
 * Gathers the sign-up fields, checks them on the spot and hands them to the shared session
 * controller, whose signals later bring the outcome back. A refusal, whether from the local checks
 * or from the server, ends in one message box and the focus on the edit concerned. Focus changes
 * of the edits pass through the event filter, which switches the highlighting of the row around
 * them. The register button stays disabled between a sign-up that was started and its answer, and
 * both answers enable it again.
 */
#include "registersheet.h"

#include "apppref.h"
#include "ui_registersheet.h"
#include "uxmessagebox.h"
#include "ve.h"
#include "vesessioncontroller.h"

#include <QEvent>
#include <QPixmap>
#include <QRegularExpression>

namespace {
// Both ends of these ranges are accepted: a nickname of 2 or 30 is taken, one of 1 or 31 is
// refused. QString::size() counts UTF-16 units, so a character outside the basic plane, such as
// most emoji, counts as two.
const int kMinNickName = 2;
const int kMaxNickName = 30;
const int kMinPassword = 6;
const int kMaxPassword = 16;
// The error codes of a refused sign-up that name a field.
const int kNickNameError = 4;
const int kPasswordError = 6;
const int kCheckCodeError = 7;
} // namespace

RegisterSheet::RegisterSheet(QWidget *parent) : WebBottomBarSheet(parent), ui(new Ui_registersheet)
{
    // The form is a child of the sheet, and the widgets setupUi() makes are children of the form,
    // so Qt deletes them all with the sheet. The ui object only holds pointers to them and is
    // deleted separately in the destructor.
    auto *form = new QFrame(this);
    ui->setupUi(form);
    m_form = form;
    m_email = ui->registerEmailLineEdit;
    m_nickName = ui->registerNickNameLineEdit;
    m_password = ui->registerPasswordLineEdit;
    m_confirm = ui->registerConfirmLineEdit;
    m_checkCode = ui->registerCheckCodeLineEdit;
    m_checkCodeIcon = ui->registerCheckCodeIconLabel;
    m_getCheckCode = ui->registerCheckCodeButton;
    m_register = ui->registerAgreeButton;
    m_clause = ui->registerClauseNameButton;
    init();
    // These connections last as long as the sheet, and the controller is shared, so a check code
    // fetched by another user of it also refreshes the picture here.
    VeSessionController *session = VeSessionController::instance();
    connect(session, &VeSessionController::regSucceed, this, &RegisterSheet::onRegSucceed);
    connect(session, &VeSessionController::regFailed, this, &RegisterSheet::onRegFailed);
    connect(session, &VeSessionController::getCheckCodeSucceed, this, &RegisterSheet::onCheckCodeSucceed);
    connect(session, &VeSessionController::getCheckCodeFailed, this, &RegisterSheet::onCheckCodeFailed);
}

RegisterSheet::~RegisterSheet()
{
    delete ui;
}

// Runs once, from the constructor: a second call would connect the signals twice and add a second
// row of links to the bottom bar.
void RegisterSheet::init()
{
    setTitle(tr("Register"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    m_clause->setText(QStringLiteral("%1%2").arg(AppPref::instance()->websiteName(), tr("Service Items")));
    initFlatPushButton(m_clause, QStringLiteral("#0000AA"));
    initFlatPushButton(m_getCheckCode, QStringLiteral("#0000AA"));
    const QList<QLineEdit *> edits{m_email, m_nickName, m_password, m_confirm, m_checkCode};
    for (QLineEdit *edit : edits) {
        // The filter is what brings the focus events of the edits to eventFilter(); an edit left
        // out of this list would never have its row highlighted.
        edit->installEventFilter(this);
        edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    connect(m_getCheckCode, &QPushButton::clicked, this, &RegisterSheet::onGetCheckCodeClicked);
    connect(m_register, &QPushButton::clicked, this, &RegisterSheet::onRegiser);
    connect(m_clause, &QPushButton::clicked, this, &RegisterSheet::onOpenClause);
    setCenterWidget(m_form);
    addWidgetOnBottomBar();
    // Each call puts the second widget after the first, so the chain has to be built from front to
    // back. It skips the button for a new check code.
    setTabOrder(m_email, m_nickName);
    setTabOrder(m_nickName, m_password);
    setTabOrder(m_password, m_confirm);
    setTabOrder(m_confirm, m_checkCode);
    setTabOrder(m_checkCode, m_register);
    // textChanged also fires when code changes the text, as the clearing in onRegSucceed() does;
    // refocus() ignores the edits that do not have the focus.
    connect(m_email, &QLineEdit::textChanged, this, &RegisterSheet::onEmailEditChanged);
    connect(m_nickName, &QLineEdit::textChanged, this, &RegisterSheet::onNickNameEditChanged);
    connect(m_password, &QLineEdit::textChanged, this, &RegisterSheet::onPasswordEditChanged);
    connect(m_confirm, &QLineEdit::textChanged, this, &RegisterSheet::onConfirmEditChanged);
    connect(m_checkCode, &QLineEdit::textChanged, this, &RegisterSheet::onCheckCodeEditChanged);
}

void RegisterSheet::start()
{
    VeSessionController::instance()->getCheckCode();
    // Enabled and shown before the focus is set, because a disabled widget does not accept it.
    setEnabled(true);
    setVisible(true);
    m_email->setFocus();
}

void RegisterSheet::refuse(const QString &text, QLineEdit *edit)
{
    infoBox(text, QString(), edit);
    edit->setFocus();
}

void RegisterSheet::onRegiser()
{
    const QString email = m_email->text();
    const QString nickName = m_nickName->text();
    const QString password = m_password->text();
    // One of these characters anywhere refuses the nickname, a space included: "ab" passes, "a b"
    // does not. Inside the brackets the star and the slash stand for themselves.
    static const QRegularExpression forbidden(QStringLiteral("[%/*<> @]"));
    // The checks follow the order of the rows and stop at the first failure, so the user gets one
    // message at a time and nothing is sent until all of them pass.
    if (!Ve::isEmailAddress(email))
        return refuse(tr("Invalid Email Adress"), m_email);
    if (nickName.size() < kMinNickName || nickName.size() > kMaxNickName || nickName.contains(forbidden))
        return refuse(tr("Invalid NickName"), m_nickName);
    if (password.size() < kMinPassword || password.size() > kMaxPassword)
        return refuse(tr("Wrong Password"), m_password);
    // The length was checked just above, so equality is enough for the repeated password.
    if (password != m_confirm->text())
        return refuse(tr("Wrong Confirm Password"), m_confirm);
    if (m_checkCode->text().isEmpty())
        return refuse(tr("Please Input Check Code"), m_checkCode);
    // Disabled only when regUser() returns true, since then onRegSucceed() or onRegFailed()
    // enables the button again. Disabling it after a false result could leave it dead with no
    // answer to wait for.
    if (VeSessionController::instance()->regUser(email, nickName, password, m_checkCode->text()))
        m_register->setEnabled(false);
}

void RegisterSheet::onRegSucceed()
{
    m_register->setEnabled(true);
    infoBox(tr("The Email of register-confirm has been Send"));
    onOK();
    // Emitted before the edits are cleared; the other way round the signal would carry an empty
    // address.
    emit regSucceed(m_email->text());
    for (QLineEdit *edit : {m_email, m_nickName, m_password, m_confirm, m_checkCode})
        edit->clear();
}

void RegisterSheet::onRegFailed(const QString &message)
{
    m_register->setEnabled(true);
    VeSessionController *session = VeSessionController::instance();
    // The field the server named, read before the new picture's request.
    const int error = session->errorCode();
    // Each refused sign-up asks for a new picture, whatever the reason was; onCheckCodeSucceed()
    // shows it when it arrives.
    session->getCheckCode();
    // The e-mail edit is the fallback for codes that name no field here: 6 leads to the password,
    // while 9 would stay with the e-mail.
    QLineEdit *named = m_email;
    if (error == kNickNameError)
        named = m_nickName;
    else if (error == kPasswordError)
        named = m_password;
    else if (error == kCheckCodeError)
        named = m_checkCode;
    // The message comes from outside and infoBox() shows its text as it stands, so it is turned
    // into plain text first.
    refuse(UxMessageBox::plainText(message), named);
}

void RegisterSheet::onGetCheckCodeClicked()
{
    VeSessionController::instance()->getCheckCode();
}

void RegisterSheet::onCheckCodeSucceed()
{
    showCheckCode(m_checkCodeIcon);
}

// A failed request leaves the former picture in place and shows no message.
void RegisterSheet::onCheckCodeFailed() {}

void RegisterSheet::onOpenClause()
{
    openServerPage(QStringLiteral("site/company/view/agreement"));
}

// This slot and the four after it are called by eventFilter(), with true when the edit gains the
// focus and false when it loses it.
void RegisterSheet::onEmailEditClicked(bool active)
{
    markInput(ui->registerEmailFrame, "register_input", active);
}

void RegisterSheet::onNickNameEditClicked(bool active)
{
    markInput(ui->registerNickNameFrame, "register_input", active);
}

void RegisterSheet::onPasswordEditClicked(bool active)
{
    markInput(ui->registerPasswordFrame, "register_input", active);
}

void RegisterSheet::onConfirmEditClicked(bool active)
{
    markInput(ui->registerConfirmFrame, "register_input", active);
}

void RegisterSheet::onCheckCodeEditClicked(bool active)
{
    markInput(ui->registerCheckCodeEditFrame, "register_input", active);
}

// Typing makes refocus() send a focus-out and a focus-in through eventFilter(), so the row's
// property goes to false and back to true and the row is polished again.
void RegisterSheet::onEmailEditChanged()
{
    refocus(m_email);
}

void RegisterSheet::onNickNameEditChanged()
{
    refocus(m_nickName);
}

void RegisterSheet::onPasswordEditChanged()
{
    refocus(m_password);
}

void RegisterSheet::onConfirmEditChanged()
{
    refocus(m_confirm);
}

void RegisterSheet::onCheckCodeEditChanged()
{
    refocus(m_checkCode);
}

bool RegisterSheet::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
        const bool in = type == QEvent::FocusIn;
        if (watched == m_email)
            onEmailEditClicked(in);
        else if (watched == m_nickName)
            onNickNameEditClicked(in);
        else if (watched == m_password)
            onPasswordEditClicked(in);
        else if (watched == m_confirm)
            onConfirmEditClicked(in);
        else if (watched == m_checkCode)
            onCheckCodeEditClicked(in);
    }
    // The event is only observed here; the base class decides whether it goes on to the edit,
    // which needs it for its cursor.
    return WebBottomBarSheet::eventFilter(watched, event);
}
