#pragma once

#include "shared/dornols.h"
#include "uxmainwindow.h"
#include "veupdatewindow_ui.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

class QNetworkAccessManager;

class QTimer;

// The updater's window: asks the online service once more, downloads the
// package and its ".md5", shows progress and times, verifies the package and
// offers to save a copy of it or hand it to the desktop's opener.
class VeUpdateWindow : public UxMainWindow
{
    Q_OBJECT
    Q_PROPERTY(QString UpDateWindowSize READ upDateWindowSize WRITE setUpDateWindowSize
                   DESIGNABLE true SCRIPTABLE true)
public:
    // The smallest package accepted.
    static constexpr qint64 kMinimumPackageSize = 102400;

    explicit VeUpdateWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~VeUpdateWindow() override;

    void Init(const QString &productKey, const QString &version, const QString &appName,
              const QString &third, const QString &serviceUrl);
    int checkUpate();
    static QString trImportanceString(int importance);
    bool verifyMd5();
    static QString formattime(int seconds);

    QString upDateWindowSize() const;
    void setUpDateWindowSize(const QString &size);

    Ui_UpdateWindowClass ui;
    QString localPath() const { return m_localPath; }
    bool downloadRunning() const { return m_reply || m_md5Reply; }
    int elapsed() const { return m_elapsed; }
    int remaining() const { return m_remaining; }
    bool complete() const { return m_complete; }
    QTimer *timer() const { return m_timer; }

    // The local file name for a package URL; empty when it is not a safe name.
    static QString localFileName(const QString &url);

public slots:
    void on_pushButton_update_clicked();
    void on_pushButton_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_4_clicked();
    void on_download_updateDataReadProgress(qint64 done, qint64 total);
    void on_timer_update_time();
    void on_md5_download_httpRequestFinished();
    void on_download_httpRequestFinished();
    void on_messageReceived(const QString &message);
    virtual void retranslate();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Ends the program (tests keep it running).
    virtual void quit();
    // Asks for the target of "Save As..." (empty when cancelled).
    virtual QString chooseSaveFileName(const QString &start);

private:
    bool askQuit();
    void abortDownload();
    void finishDownload();
    void fail(const QString &title, const QString &text);
    QNetworkReply *get(const QString &url, QFile *file);

    QString m_productKey;
    QString m_version;
    QString m_appName;
    QString m_serviceUrl;
    QString m_third;
    QString m_packageUrl;
    std::unique_ptr<dornols> m_ols;
    QString m_downloadUrl;
    QString m_localPath;
    QNetworkAccessManager *m_network = nullptr;
    bool m_aborted = false;
    QPointer<QNetworkReply> m_reply;
    bool m_httpError = false;
    QFile m_file;
    QFile m_md5File;
    QPointer<QNetworkReply> m_md5Reply;
    int m_elapsed = 0;
    int m_remaining = -1;
    QTimer *m_timer = nullptr;
    QString m_newVersion;
    QString m_infoHtml;
    QString m_importance;
    QString m_sha256;
    QString m_size;
    bool m_complete = false;
    int m_width = -1;
    int m_height = -1;
};
