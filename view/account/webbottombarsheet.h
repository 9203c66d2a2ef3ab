#pragma once

#include "vesheet.h"

class QLabel;
class QPushButton;

// A sheet whose bottom tool bar carries the row of links to the server's web
// pages (about, help, law, contact) and the maker's notice.
class WebBottomBarSheet : public VeSheet
{
    Q_OBJECT
public:
    explicit WebBottomBarSheet(QWidget *parent = nullptr);

    void addWidgetOnBottomBar();
    static void initFlatPushButton(QPushButton *button, const QString &color);

public slots:
    void onAboutUs();
    void onHelpCenter();
    void onDeclare();
    void onContactUs();

protected:
    // Opens the server's page at the path in the browser.
    static void openServerPage(const QString &path);
    // An information box with an empty title that the sheet closes when
    // answered; the text is shown as it stands (callers escape outside text).
    // The box disables the sheet while it is open, so the edit named gets
    // the focus once more when the box is answered.
    void infoBox(const QString &text, const QString &objectName = QString(),
                 QWidget *focusAfter = nullptr);
    // Tells the skin which input row is active through the dynamic property
    // and re-polishes the row.
    static void markInput(QWidget *frame, const char *property, bool active);
    // Shows the session's last check-code picture in the label, at the
    // height of an input row; a picture that cannot be read leaves the old.
    static void showCheckCode(QLabel *label);
    // Takes the focus from an edit that has it and gives it back, so that its
    // row's highlighting runs again.
    static void refocus(QWidget *edit);
};
