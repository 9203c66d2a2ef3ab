#pragma once

#include <QApplication>
#include <QList>
#include <QStringList>

class UxMainWindow;
class VePref;
class QTranslator;

// The application object of both programs: holds the main window and the
// settings object that the framework reaches through the application instance.
class VeApplication : public QApplication
{
    Q_OBJECT
public:
    VeApplication(int &argc, char **argv);
    ~VeApplication() override;

    static VeApplication *veInstance();

    void setMainWindow(UxMainWindow *window) { m_mainWindow = window; }
    UxMainWindow *mainWindow() const { return m_mainWindow; }
    void setPref(VePref *pref) { m_pref = pref; }
    VePref *pref() const { return m_pref; }

    // Installs every "<name>_<language>.qm" of the folder; returns the files
    // it installed, in the order of installation.
    QStringList installTranslators(const QString &folder, const QString &language);

    // Loads the skin of the folder, applies it to the application and hands a
    // copy to the window position manager.
    void initSkin(const QString &path);

private:
    UxMainWindow *m_mainWindow = nullptr;
    VePref *m_pref = nullptr;
    QList<QTranslator *> m_translators;
};
