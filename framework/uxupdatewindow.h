#pragma once

#include "uxmainwindow.h"

// What the main window needs of the update wizard: it is made on first use,
// given the check parameters and asked for an automatic or a manual check.
// The framework does not carry the wizard itself (the updater program links
// the framework too); the main program hands it a factory at start-up.
class UxUpdateWindow : public UxMainWindow
{
    Q_OBJECT
public:
    using UxMainWindow::UxMainWindow;

    virtual void Init(const QString &productKey, const QString &version, const QString &appName,
                      const QString &serviceUrl) = 0;
    virtual void checkUpate(bool manual) = 0;

    using Factory = UxUpdateWindow *(*)(QWidget *parent, Qt::WindowFlags flags);
    static void setFactory(Factory factory);
    // A new wizard, or null when the program has none.
    static UxUpdateWindow *create(QWidget *parent, Qt::WindowFlags flags);
};
