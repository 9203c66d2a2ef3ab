/*
 * Declares a message box that is shown through two families of static functions. Those that return
 * a UxMessageBox pointer leave the caller a box to connect to or adjust, while questionEx() and
 * messageEx() take a height and return a plain number. The private showNonModal() and runModal()
 * mirror that split, and the chosen button is held as an integer in clickedButton.
 */
#pragma once

#include "uxdialog.h"

#include <QDialogButtonBox>

// Declared but not included: the class handles these types through pointers, so users of this
// header need not pull in their definitions.
class QAbstractButton;
class QLabel;
struct Ui_UxMessageBoxClass;

// The skinned message box: an icon by message type, a text, a title and a row
// of standard buttons labelled by the program's own translations.
class UxMessageBox : public UxDialog
{
    Q_OBJECT
public:
    // The constructor takes the type as an int, so the compiler does not check that a value passed
    // there belongs to this enum.
    enum MsgType { Alert = 0, Info = 1, Question = 2, Message = 3 };

    UxMessageBox(int type, const QString &text, const QString &title,
                 QDialogButtonBox::StandardButtons buttons,
                 QDialogButtonBox::StandardButton defaultButton, bool wordWrap);
    ~UxMessageBox() override;

    int exec() override;
    void setLabelText(const QString &text);
    // Zero equals QDialogButtonBox::NoButton, so the initial value cannot be mistaken for a
    // standard button.
    int clickedButtonValue() const { return clickedButton; }

    QLabel *iconLabel() const;
    QLabel *textLabel() const;
    QDialogButtonBox *buttonBox() const;

    static UxMessageBox *alert(const QString &text, const QString &title = QString(),
                               bool wordWrap = false);
    static UxMessageBox *info(const QString &text, const QString &title = QString(),
                              bool wordWrap = false);
    static UxMessageBox *question(const QString &text, const QString &title,
                                  QDialogButtonBox::StandardButtons buttons,
                                  QDialogButtonBox::StandardButton defaultButton,
                                  bool wordWrap = false);
    static UxMessageBox *message(const QString &text, const QString &title = QString(),
                                 bool wordWrap = false);
    static int questionEx(const QString &text, const QString &title, int height,
                          QDialogButtonBox::StandardButtons buttons,
                          QDialogButtonBox::StandardButton defaultButton, bool wordWrap = false);
    static int messageEx(const QString &text, const QString &title, int height,
                         bool wordWrap = false);

    // Text from outside the program (a server reply, a file) made safe to
    // show: its characters appear as they are, never as markup or links.
    static QString plainText(const QString &text);

signals:
    void clicked(int button);

public slots:
    // The name has the object and signal form that QMetaObject::connectSlotsByName looks for.
    // Where that mechanism is used, renaming this slot or the btnbox object drops the connection
    // without a compile error.
    void on_btnbox_clicked(QAbstractButton *button);
    void set_standardButtonText(QDialogButtonBox::StandardButton button);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Receives events just for objects on which this box was installed as a filter; returning true
    // keeps an event from its target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static UxMessageBox *showNonModal(int type, const QString &text, const QString &title,
                                      QDialogButtonBox::StandardButtons buttons,
                                      QDialogButtonBox::StandardButton defaultButton,
                                      bool wordWrap);
    static int runModal(int type, const QString &text, const QString &title, int height,
                        QDialogButtonBox::StandardButtons buttons,
                        QDialogButtonBox::StandardButton defaultButton, bool wordWrap);

    int clickedButton = 0;
    // A plain pointer to a type that is incomplete here: it does not delete itself, and code that
    // uses or deletes it needs the full definition.
    Ui_UxMessageBoxClass *ui = nullptr;
};
