#pragma once

#include "uxmainwindow.h"

#include <QPointer>

#include "uxmessagebox.h"

// The update wizard as the main window sees it: it takes the product key,
// version, application name and service address, and runs an automatic or a
// manual check. This build has no online update service, so a check reaches
// no network: an automatic one stays silent and a manual one says that the
// service is not available.
class dornUpdateWindow : public UxMainWindow
{
    Q_OBJECT
public:
    explicit dornUpdateWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~dornUpdateWindow() override;

    void Init(const QString &productKey, const QString &version, const QString &appName,
              const QString &serviceUrl);
    void checkUpate(bool manual);

    QString productKey() const { return m_productKey; }
    QString version() const { return m_version; }
    QString appName() const { return m_appName; }
    QString serviceUrl() const { return m_serviceUrl; }
    int automaticChecks() const { return m_automaticChecks; }
    int manualChecks() const { return m_manualChecks; }
    UxMessageBox *checkDialog() const { return m_checkDialog; }

private:
    void retranslate();

    QString m_productKey;
    QString m_version;
    QString m_appName;
    QString m_serviceUrl;
    int m_automaticChecks = 0;
    int m_manualChecks = 0;
    QPointer<UxMessageBox> m_checkDialog;
};
