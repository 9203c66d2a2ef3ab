#pragma once

#include "dorncheckupdate.h"
#include "dornupdatewindow_ui.h"
#include "shared/dornols.h"
#include "uxupdatewindow.h"

#include <QPointer>
#include <QUrl>

#include <memory>

class QTimer;
class QtLocalPeer;


// The main program's peer for the updater's instance id while no updater runs.
extern QtLocalPeer *g_onlyLocalPeer;

// The update wizard: asks the online service through the worker thread, shows
// a new version, an already downloaded package or the news that nothing is
// newer, and starts the updater program on "Update Now".
class dornUpdateWindow : public UxUpdateWindow
{
    Q_OBJECT
    Q_PROPERTY(QString UpDateWindowSize READ upDateWindowSize WRITE setUpDateWindowSize
                   DESIGNABLE true SCRIPTABLE true)
public:
    explicit dornUpdateWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~dornUpdateWindow() override;

    // Makes this the wizard that the framework's main window creates.
    static void registerFactory();

    void Init(const QString &productKey, const QString &version, const QString &appName,
              const QString &serviceUrl) override;
    void checkUpate(bool manual) override;

    bool isShowUpdating();
    QString update_exe() const;
    void showUpdateinfoAndAdinfo();
    static QString trImportanceString(int importance);

    QString upDateWindowSize() const;
    void setUpDateWindowSize(const QString &size);

    Ui_dornUpdateWindowClass ui;
    dorncheckupdate *checkDialog() const { return m_checkDialog; }
    QTimer *checkTimer() const { return m_checkTimer; }
    QString productKey() const { return m_productKey; }
    QString version() const { return m_version; }
    QString appName() const { return m_appName; }
    QString serviceUrl() const { return m_serviceUrl; }
    QString localPath() const { return m_localPath; }

public slots:
    void checkUpate222(bool showAll);
    void checkUpate222();
    void on_pushButton_update_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_5_clicked();
    void on_linkClicked(const QUrl &url);
    void on_ADLinkClicked(const QUrl &url);
    void onCheckupdateDlgClose();
    virtual void retranslate();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showLocalPackagePage();
    void showWizard(const QSize &minimum);
    QString versionText() const;
    QString importanceText() const;
    QString downloadedText() const;

    QString m_productKey;
    QString m_version;
    QString m_appName;
    QString m_serviceUrl;
    QString m_packageUrl;
    QString m_shownVersion;
    QString m_infoHtml;
    QString m_importance;
    QString m_adHtml;
    QString m_localPath;
    std::unique_ptr<dornols> m_ols;
    QPointer<dorncheckupdate> m_checkDialog;
    QTimer *m_checkTimer = nullptr;
    int m_width = -1;
    int m_height = -1;
};
