/*
 * Builds message boxes whose icon, button labels and size depend on the type and text given. The
 * constructor does all the set-up, and the static functions then take one of two paths.
 * showNonModal() creates a box that deletes itself on closing and answers through the clicked
 * signal, while runModal() keeps the box on the stack, waits and returns the button. On both paths
 * a click goes through on_btnbox_clicked(), which sets the "notified" property so that
 * closeEvent() does not report a second answer.
 */
#include "uxmessagebox.h"

#include "uxwidgethelper.h"
#include "veapplication.h"
#include "vepref.h"
#include "writelog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// The widgets of a message box, in the order the box lays them out.
struct Ui_UxMessageBoxClass
{
    QVBoxLayout *verticalLayout_2 = nullptr;
    QFrame *frame = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *UxMsgBoxFrame = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label_icon = nullptr;
    QLabel *UxTextLabel = nullptr;
    QFrame *UxMsgBoxBottomFrame = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QDialogButtonBox *buttonBox = nullptr;

    // Builds the widget tree: a frame holding the icon and text side by side, with the button box
    // below. Each widget has a Qt parent and is deleted with the dialog; the pointers here own
    // nothing.
    void setupUi(QDialog *dialog)
    {
        // A name the dialog already has is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("UxMessageBoxClass"));
        dialog->resize(448, 138);
        dialog->setMinimumSize(QSize(400, 0));

        verticalLayout_2 = new QVBoxLayout(dialog);
        verticalLayout_2->setSpacing(6);
        verticalLayout_2->setContentsMargins(11, 11, 11, 11);
        verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));

        frame = new QFrame(dialog);
        frame->setObjectName(QStringLiteral("frame"));
        verticalLayout = new QVBoxLayout(frame);
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

        UxMsgBoxFrame = new QFrame(frame);
        UxMsgBoxFrame->setObjectName(QStringLiteral("UxMsgBoxFrame"));
        horizontalLayout = new QHBoxLayout(UxMsgBoxFrame);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));

        label_icon = new QLabel(UxMsgBoxFrame);
        label_icon->setObjectName(QStringLiteral("label_icon"));
        // With the maximum on the next line this fixes the icon column at 50 pixels wide, while
        // its height can grow.
        label_icon->setMinimumSize(QSize(50, 50));
        label_icon->setMaximumSize(QSize(50, QWIDGETSIZE_MAX));
        // Stays only if the constructor gets an unknown type; known types replace it or hide the
        // label.
        label_icon->setPixmap(QPixmap(QStringLiteral("://images/mac/textjustify.png")));
        label_icon->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignHCenter |
                                 Qt::AlignVCenter);
        horizontalLayout->addWidget(label_icon);

        UxTextLabel = new QLabel(UxMsgBoxFrame);
        UxTextLabel->setObjectName(QStringLiteral("UxTextLabel"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A new policy starts with height-for-width off, so the label's own flag is copied over
        // before the policy is replaced.
        policy.setHeightForWidth(UxTextLabel->sizePolicy().hasHeightForWidth());
        UxTextLabel->setSizePolicy(policy);
        UxTextLabel->setScaledContents(true);
        UxTextLabel->setAlignment(Qt::AlignCenter);
        // Links in the text are opened by the label itself, without a linkActivated signal.
        UxTextLabel->setOpenExternalLinks(true);
        horizontalLayout->addWidget(UxTextLabel);
        verticalLayout->addWidget(UxMsgBoxFrame);

        UxMsgBoxBottomFrame = new QFrame(frame);
        UxMsgBoxBottomFrame->setObjectName(QStringLiteral("UxMsgBoxBottomFrame"));
        UxMsgBoxBottomFrame->setFrameShape(QFrame::NoFrame);
        UxMsgBoxBottomFrame->setFrameShadow(QFrame::Raised);
        verticalLayout_3 = new QVBoxLayout(UxMsgBoxBottomFrame);
        verticalLayout_3->setSpacing(0);
        verticalLayout_3->setContentsMargins(0, 0, 0, 0);
        verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));

        buttonBox = new QDialogButtonBox(UxMsgBoxBottomFrame);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Provisional buttons; the constructor replaces them with the caller's set.
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        verticalLayout_3->addWidget(buttonBox);
        verticalLayout->addWidget(UxMsgBoxBottomFrame);

        verticalLayout_2->addWidget(frame);
        retranslateUi(dialog);
    }

    // Sets provisional texts only; the constructor puts the real title and text in their place.
    void retranslateUi(QDialog *dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("UxMessageBoxClass", "UxMessageBox"));
        UxTextLabel->setText(QCoreApplication::translate("UxMessageBoxClass", "TextLabeldfd"));
    }
};

namespace {

// Empty without an application or settings object; the icon paths built from it then have no skin
// folder in front.
QString skinRoot()
{
    VeApplication *app = VeApplication::veInstance();
    return app && app->pref() ? app->pref()->skinDir() : QString();
}

QString appName()
{
    VeApplication *app = VeApplication::veInstance();
    return app && app->pref() ? app->pref()->appName() : QString();
}

// Returns the untranslated label, or null for a button without one of its own. The macro only
// marks the string for the translation tools; set_standardButtonText() looks it up under the same
// context, so the two context names must stay equal.
const char *buttonText(QDialogButtonBox::StandardButton button)
{
    switch (button) {
    case QDialogButtonBox::Ok:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "OK");
    case QDialogButtonBox::Save:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Save");
    case QDialogButtonBox::SaveAll:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Save All");
    case QDialogButtonBox::Open:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Open");
    case QDialogButtonBox::Yes:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Yes");
    case QDialogButtonBox::YesToAll:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Yes to All");
    case QDialogButtonBox::No:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "No");
    case QDialogButtonBox::NoToAll:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "No to All");
    case QDialogButtonBox::Abort:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Abort");
    case QDialogButtonBox::Retry:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Retry");
    case QDialogButtonBox::Ignore:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Ignore");
    case QDialogButtonBox::Close:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Close");
    case QDialogButtonBox::Cancel:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Cancel");
    case QDialogButtonBox::Discard:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Discard");
    case QDialogButtonBox::Help:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Help");
    case QDialogButtonBox::Apply:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Apply");
    case QDialogButtonBox::Reset:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Reset");
    case QDialogButtonBox::RestoreDefaults:
        return QT_TRANSLATE_NOOP("QDialogButtonBox2222", "Restore Defaults");
    default:
        return nullptr;
    }
}

// The buttons that are relabelled when the box is built and after a language change. A button
// needs an entry here and a case in buttonText() to get its own label.
const QDialogButtonBox::StandardButton kLabelOrder[] = {
    QDialogButtonBox::Ok,      QDialogButtonBox::Save,     QDialogButtonBox::Open,
    QDialogButtonBox::Cancel,  QDialogButtonBox::Close,    QDialogButtonBox::Apply,
    QDialogButtonBox::Reset,   QDialogButtonBox::Help,     QDialogButtonBox::Discard,
    QDialogButtonBox::Yes,     QDialogButtonBox::YesToAll, QDialogButtonBox::No,
    QDialogButtonBox::NoToAll, QDialogButtonBox::SaveAll,  QDialogButtonBox::Abort,
    QDialogButtonBox::Retry,   QDialogButtonBox::Ignore,   QDialogButtonBox::RestoreDefaults};

} // namespace

UxMessageBox::UxMessageBox(int type, const QString &text, const QString &title,
                           QDialogButtonBox::StandardButtons buttons,
                           QDialogButtonBox::StandardButton defaultButton, bool wordWrap)
    : UxDialog(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui_UxMessageBoxClass)
{
    // Has to come first, as everything below works on the widgets it creates.
    ui->setupUi(this);

    switch (type) {
    case Alert:
        ui->label_icon->setPixmap(QPixmap(skinRoot() + QStringLiteral("/msg_alert.png")));
        break;
    case Info:
        ui->label_icon->setPixmap(QPixmap(skinRoot() + QStringLiteral("/msg_info.png")));
        break;
    case Question:
        ui->label_icon->setPixmap(QPixmap(skinRoot() + QStringLiteral("/msg_question.png")));
        break;
    case Message:
        // A plain message has no icon, so the text gets the full width.
        ui->label_icon->hide();
        break;
    default:
        // An unknown type is logged and the box is still built.
        WriteLogRecord("uxmessagebox", 39, QString());
        break;
    }

    widgetHelper()->enableRestoreFrameGeometry(false, false, false);

    ui->UxTextLabel->setText(text);
    // Creates new button objects, so labels set before this call would be lost. Buttons the caller
    // did not ask for are skipped in the loop below.
    ui->buttonBox->setStandardButtons(buttons);
    for (QDialogButtonBox::StandardButton button : kLabelOrder)
        set_standardButtonText(button);

    // An empty title falls back to the application's name.
    widgetHelper()->setAllWindowTitle(title.isEmpty() ? appName() : title);
    ui->UxTextLabel->setWordWrap(wordWrap);
    adjustSizeV2();

    // Null when the default button is not in the set, as with NoButton for plain messages.
    // setFocus() works whatever the focus policy is, so the button gets the initial focus although
    // clicking or tabbing cannot give it focus.
    if (QPushButton *button = ui->buttonBox->button(defaultButton)) {
        button->setFocus();
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &UxMessageBox::on_btnbox_clicked);
    // The button box puts Qt's own texts back on a language change.
    ui->buttonBox->installEventFilter(this);

    // Text with line breaks gets extra room on top of the size reached so far, and the box is
    // fixed at that size. "a\nb\nc" has two breaks, so it adds 40 to the width and 20 * 3 = 60 to
    // the height; text without a break skips this.
    const int breaks = text.count(QLatin1Char('\n'));
    if (breaks >= 1)
        setFixedSize(width() + 40, height() + 20 * (breaks + 1));
}

UxMessageBox::~UxMessageBox()
{
    // Frees only the struct of pointers; the widgets go with the dialog as its children. The
    // struct is defined in this source file, so the destructor has to be here as well.
    delete ui;
}

QLabel *UxMessageBox::iconLabel() const
{
    return ui->label_icon;
}

QLabel *UxMessageBox::textLabel() const
{
    return ui->UxTextLabel;
}

QDialogButtonBox *UxMessageBox::buttonBox() const
{
    return ui->buttonBox;
}

// Drops the dialog's accepted or rejected result and returns the button recorded by
// on_btnbox_clicked().
int UxMessageBox::exec()
{
    UxDialog::exec();
    return clickedButton;
}

// Changes the text only; the extra room for line breaks was worked out once in the constructor and
// is not recalculated.
void UxMessageBox::setLabelText(const QString &text)
{
    ui->UxTextLabel->setText(text);
}

bool UxMessageBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->buttonBox && event->type() == QEvent::LanguageChange) {
        // The filter sees the event before the button box does, so labels set right here would be
        // overwritten when the box handles it. Queuing the call puts it after that, and having
        // this object as context drops it if the message box is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                for (QDialogButtonBox::StandardButton button : kLabelOrder)
                    set_standardButtonText(button);
            },
            Qt::QueuedConnection);
    }
    // The event is passed on, so the button box still reacts to it.
    return UxDialog::eventFilter(watched, event);
}

void UxMessageBox::set_standardButtonText(QDialogButtonBox::StandardButton button)
{
    // Null for a button that is not in this box, which lets callers run through the whole of
    // kLabelOrder.
    QPushButton *pushButton = ui->buttonBox->button(button);
    const char *text = buttonText(button);
    if (!pushButton || !text)
        return;
    // Translated on each call, so running this again picks up a newly installed language.
    pushButton->setText(QCoreApplication::translate("QDialogButtonBox2222", text));
    pushButton->setFocusPolicy(Qt::NoFocus);
}

void UxMessageBox::on_btnbox_clicked(QAbstractButton *button)
{
    // Recorded before accept(), because accept() ends the wait in exec(), which returns this
    // value.
    clickedButton = ui->buttonBox->standardButton(button);
    accept();
    // Tells closeEvent() that an answer has been given. Using the object after accept() works even
    // with WA_DeleteOnClose, since Qt defers that deletion to the event loop.
    setProperty("notified", true);
    emit clicked(clickedButton);
}

void UxMessageBox::closeEvent(QCloseEvent *event)
{
    // Closing the window without a click is reported as Close, so a listener still gets an answer.
    // A modal box never sets the property to false, but an unset property reads as false too.
    if (!property("notified").toBool())
        emit clicked(QDialogButtonBox::Close);
    UxDialog::closeEvent(event);
}

QString UxMessageBox::plainText(const QString &text)
{
    // Marked up as rich text on purpose, so the label never guesses: every
    // character is escaped and line breaks stay where they were.
    QString escaped = text.toHtmlEscaped();
    // Must follow the escaping, or the inserted break tags would be escaped and shown as text. The
    // newline kept after each tag lets the constructor still count the lines.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>\n"));
    return QStringLiteral("<span>") + escaped + QStringLiteral("</span>");
}

// Shows the box and returns at once; the answer comes through the clicked signal. The returned
// pointer is valid only until the box has closed, so it should not be kept beyond that.
UxMessageBox *UxMessageBox::showNonModal(int type, const QString &text, const QString &title,
                                         QDialogButtonBox::StandardButtons buttons,
                                         QDialogButtonBox::StandardButton defaultButton,
                                         bool wordWrap)
{
    auto *box = new UxMessageBox(type, text, title, buttons, defaultButton, wordWrap);
    box->setProperty("notified", false);
    // Nobody owns a box shown without waiting for it: closed, it goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

// Blocks until the box is finished and returns the recorded button. The box is on the stack and is
// gone on return.
int UxMessageBox::runModal(int type, const QString &text, const QString &title, int height,
                           QDialogButtonBox::StandardButtons buttons,
                           QDialogButtonBox::StandardButton defaultButton, bool wordWrap)
{
    UxMessageBox box(type, text, title, buttons, defaultButton, wordWrap);
    box.setObjectName(QStringLiteral("msgDialog"));
    // Keeps the width the constructor arrived at, including the 40 added for line breaks, but
    // replaces its height with the caller's.
    box.setMyFixedSize(QSize(box.width(), height));
    return box.exec();
}

UxMessageBox *UxMessageBox::alert(const QString &text, const QString &title, bool wordWrap)
{
    return showNonModal(Alert, text, title, QDialogButtonBox::Ok, QDialogButtonBox::Ok, wordWrap);
}

UxMessageBox *UxMessageBox::info(const QString &text, const QString &title, bool wordWrap)
{
    return showNonModal(Info, text, title, QDialogButtonBox::Ok, QDialogButtonBox::Ok, wordWrap);
}

UxMessageBox *UxMessageBox::question(const QString &text, const QString &title,
                                     QDialogButtonBox::StandardButtons buttons,
                                     QDialogButtonBox::StandardButton defaultButton, bool wordWrap)
{
    return showNonModal(Question, text, title, buttons, defaultButton, wordWrap);
}

// There are no buttons to click, so a listener hears only the Close sent by closeEvent().
UxMessageBox *UxMessageBox::message(const QString &text, const QString &title, bool wordWrap)
{
    return showNonModal(Message, text, title, QDialogButtonBox::NoButton,
                        QDialogButtonBox::NoButton, wordWrap);
}

int UxMessageBox::questionEx(const QString &text, const QString &title, int height,
                             QDialogButtonBox::StandardButtons buttons,
                             QDialogButtonBox::StandardButton defaultButton, bool wordWrap)
{
    return runModal(Question, text, title, height, buttons, defaultButton, wordWrap);
}

// Waits like questionEx(), but without buttons no click can set the result, so the return value
// carries no choice.
int UxMessageBox::messageEx(const QString &text, const QString &title, int height, bool wordWrap)
{
    return runModal(Message, text, title, height, QDialogButtonBox::NoButton,
                    QDialogButtonBox::NoButton, wordWrap);
}
