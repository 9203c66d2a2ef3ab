/*
 * Runs one update from question to installation. checkUpate asks the service, stores the answer as
 * strings and starts the download, so Init must have supplied the service address, version and
 * keys first. The package and its ".md5" arrive through two parallel replies, and whichever ends
 * last calls finishDownload, which checks the files on disk and moves to the install page or gives
 * up through fail. Package path, digest and size stay in members, because the install button
 * repeats the check before handing the file over. Every cancel path ends in quit.
 */
#include "veupdatewindow.h"

#include "shared/veupdatepackage.h"
#include "uxwidgethelper.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"
#include "writelog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QtMath>

namespace {

// Null when there is no application instance. The callers test for that and carry on without
// stored settings.
VePref *appPref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

void trace(int line)
{
    WriteLogRecord("veupdatewindow", line, QString());
}

// A missing status attribute converts to 0 and so counts as failure. 206 passes, 304 does not,
// even when Qt itself reports no error. It can be asked in the middle of a transfer, since the
// status is known once the headers are in.
bool isSuccess(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
}

} // namespace

VeUpdateWindow::VeUpdateWindow(QWidget *parent, Qt::WindowFlags flags) : UxMainWindow(parent, flags)
{
    ui.setupUi(this);
    ui.widget_web->setContextMenuPolicy(Qt::NoContextMenu);
    VeUpdatePackage::hardenWebView(ui.widget_web);
    setObjectName(QStringLiteral("uxfc_updatewindow"));
    widgetFrame()->setObjectName(QStringLiteral("uxfc_updatewindow_frame"));
    setMyFixedSize(QSize(600, 400));
    widgetHelper()->enableRestoreFrameGeometry(true, false, false);
    widgetHelper()->restoreFrameGeometry(true, false, false);
    // Both objects are children of the window, so Qt deletes them after the destructor body has
    // run and abortDownload can still use them there.
    m_network = new QNetworkAccessManager(this);
    m_timer = new QTimer(this);
    // One tick is one second, which lets m_elapsed count ticks and be printed as seconds.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &VeUpdateWindow::on_timer_update_time);
    // setupUi does not call connectSlotsByName, so these lines do the wiring in spite of the on_
    // names. Adding that call as well would run a slot twice for one click.
    connect(ui.pushButton, &QPushButton::clicked, this, &VeUpdateWindow::on_pushButton_clicked);
    connect(ui.pushButton_2, &QPushButton::clicked, this, &VeUpdateWindow::on_pushButton_2_clicked);
    connect(ui.pushButton_3, &QPushButton::clicked, this, &VeUpdateWindow::on_pushButton_3_clicked);
    connect(ui.pushButton_4, &QPushButton::clicked, this, &VeUpdateWindow::on_pushButton_4_clicked);
    ui.centralLayout->setContentsMargins(0, 0, 0, 0);
}

// Aborting emits finished, whose handlers still use the files, the labels and the timer. It
// therefore has to happen here, while the members exist.
VeUpdateWindow::~VeUpdateWindow()
{
    abortDownload();
}

void VeUpdateWindow::Init(const QString &productKey, const QString &version,
                          const QString &appName, const QString &third, const QString &serviceUrl)
{
    m_productKey = productKey;
    m_version = version;
    m_appName = appName;
    m_third = third;
    m_serviceUrl = serviceUrl;
    widgetHelper()->setAllWindowTitle(m_appName);
    retranslate();
}

// The scale runs downwards: 1 is the most important. Text from the service that is not a number
// arrives here as 0 and gives an empty string.
QString VeUpdateWindow::trImportanceString(int importance)
{
    switch (importance) {
    case 3:
        return tr("Low");
    case 2:
        return tr("Medium");
    case 1:
        return tr("High");
    default:
        return QString();
    }
}

// Zero and negative values give an empty string, so an unknown remaining time of -1 shows as
// nothing. 3725 gives 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, printed as "01:02:05". Hours
// are not capped and may take more than two digits.
QString VeUpdateWindow::formattime(int seconds)
{
    if (seconds <= 0)
        return QString();
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void VeUpdateWindow::retranslate()
{
    // This puts back the fixed texts of all pages, including the placeholder times, so the
    // page-dependent texts must be set after it.
    ui.retranslateUi(this);
    switch (ui.verticalStackedWidget->currentIndex()) {
    case 0:
        ui.label_name->setText(tr("Find new version,update or not?"));
        ui.label_version->setText(tr("Version") + QStringLiteral(":") + m_newVersion);
        ui.label_importance->setText(tr("Importance:") +
                                     trImportanceString(m_importance.toInt()));
        break;
    case 1:
        ui.download_status->setText(tr("Downloading updates, please wait..."));
        break;
    case 2:
        ui.download_status->setText(tr("Update Finished"));
        // The text has a translation context of its own, which must stay in step with the
        // translation data. %1 becomes the application name.
        ui.textBrowser->setPlainText(
            QCoreApplication::translate("VeUpdateWindow22",
                                        "Update installation needs to close %1. Click \"Cancel\" "
                                        "to install next time.")
                .arg(m_appName));
        break;
    default:
        break;
    }
}

// Returns 1 when a newer version was announced and its download has been started, and 0 when the
// service failed or has nothing new; in those two cases the user has already seen a message. The
// answer is read right after the call, so the window does not react while the service is being
// asked.
int VeUpdateWindow::checkUpate()
{
    const QByteArray url = m_serviceUrl.toUtf8();
    // The old client is destroyed before the new one is built. With the second reset alone, both
    // would exist for a moment.
    m_ols.reset();
    m_ols.reset(new dornols(const_cast<char *>(url.constData())));
    ui.verticalStackedWidget->setCurrentIndex(0);
    ui.pushButton_update->setFocus();
    ui.label_name->setText(tr("Checking for updates..."));
    ui.label_version->clear();
    ui.label_importance->clear();
    ui.widget_web->setHtml(QString());
    ui.pushButton_update->setEnabled(false);

    ns2__getUpdateInfoResponse answer;
    const int result = m_ols->getUpdateInfo(m_productKey.toStdString(), m_version.toStdString(),
                                            m_third.toStdString(), answer);
    if (result != 0) {
        QMessageBox::information(this, m_appName,
                                 tr("Unable to connect validation server.\nPlease check your "
                                    "network connection."),
                                 QMessageBox::Ok);
        return 0;
    }
    // The count comes as text. An empty or non-numeric value converts to 0 and is treated as "no
    // update".
    const QString count = QString::fromStdString(answer.count);
    if (!count.isEmpty() && count.toInt() > 0) {
        ui.pushButton_update->setEnabled(true);
        m_packageUrl = QString::fromStdString(answer.url);
        m_newVersion = QString::fromStdString(answer.version);
        m_infoHtml = QString::fromStdString(answer.info);
        m_importance = QString::fromStdString(answer.importance);
        // Digest and size are kept as received. Whether they are usable is decided only in
        // finishDownload, and an answer without them makes the package fail there.
        m_sha256 = QString::fromStdString(answer.sha256);
        m_size = QString::fromStdString(answer.size);
        // Called directly, so the download begins without a click and the window appears with page
        // 1 in front.
        on_pushButton_update_clicked();
        show(true);
        return 1;
    }
    QMessageBox::information(this, m_appName,
                             tr("The current version you are using is the latest one."),
                             QMessageBox::Ok);
    return 0;
}

QString VeUpdateWindow::localFileName(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QString();
    // The path is split at its last slash while still encoded and decoded afterwards.
    // "/pool/app%201.deb" gives "app 1.deb", whereas "/pool/a%2Fb" decodes to "a/b" and is refused
    // below. Query and fragment are not part of the path and drop out.
    const QString encoded = parsed.path(QUrl::FullyEncoded);
    const QString segment =
        QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    // Such names would make the joined local path point at a folder or somewhere other than a file
    // directly in the data folder. A URL that ends in a slash has an empty segment and is refused
    // too.
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..") ||
        segment.contains(QLatin1Char('/')) || segment.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : segment) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return Ve::getFileName(segment);
}

// Starts a request whose body goes to the file chunk by chunk. The file must be open and must
// outlive the reply, which holds for the two member files. The finished handlers release the reply
// with deleteLater.
QNetworkReply *VeUpdateWindow::get(const QString &url, QFile *file)
{
    QNetworkRequest request{QUrl(url)};
    // A redirect from https to http is refused, while http to https is followed. More than five
    // redirects end the reply with an error.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::readyRead, this, [reply, file] {
        // Only a 2xx body is data.
        if (isSuccess(reply))
            file->write(reply->readAll());
        else
            reply->readAll();
    });
    return reply;
}

void VeUpdateWindow::on_pushButton_update_clicked()
{
    ui.download_status->setText(tr("Downloading updates, please wait..."));
    ui.progressBar->setValue(0);
    m_elapsed = 0;
    m_remaining = 0;
    m_complete = false;
    // Refreshes both time labels at once. It also adds a second to m_elapsed, so the counter goes
    // back to 0 before the timer starts.
    on_timer_update_time();
    ui.verticalStackedWidget->setCurrentIndex(1);
    ui.pushButton->setFocus();

    m_aborted = false;
    m_httpError = false;
    m_downloadUrl = m_packageUrl;
    const QString name = localFileName(m_downloadUrl);
    // A refused name leaves the path empty, and the test below catches that before anything is
    // opened.
    m_localPath = name.isEmpty() ? QString() : Ve::appDataPath() + QLatin1Char('/') + name;
    // The stored record goes before the old file is truncated. A new one is written only after
    // this run's package has passed its checks.
    if (VePref *pref = appPref())
        VeUpdatePackage::clearDownload(pref);

    m_file.close();
    const QUrl url(m_downloadUrl);
    const QString scheme = url.scheme().toLower();
    const bool webUrl = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    m_file.setFileName(m_localPath);
    // Opening comes last in the condition, so a refused name or scheme neither creates nor
    // truncates a file. The scheme test matters because QNetworkAccessManager would also serve
    // file URLs. The return comes before the timer and the requests start.
    if (m_localPath.isEmpty() || !webUrl || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ui.download_status->setText(tr("Download failed!"));
        return;
    }
    m_md5File.close();
    m_md5File.setFileName(m_localPath + QStringLiteral(".md5"));
    if (m_md5File.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QUrl md5Url = url;
        // The suffix belongs to the path, not behind a query: "/p/app.deb?x=1" becomes
        // "/p/app.deb.md5". Reading and setting the path in encoded form keeps sequences such as
        // %2F intact.
        md5Url.setPath(url.path(QUrl::FullyEncoded) + QStringLiteral(".md5"), QUrl::StrictMode);
        md5Url.setQuery(QString());
        md5Url.setFragment(QString());
        m_md5Reply = get(md5Url.toString(), &m_md5File);
        connect(m_md5Reply.data(), &QNetworkReply::finished, this,
                &VeUpdateWindow::on_md5_download_httpRequestFinished);
    } else {
        // The package is still fetched. With m_md5Reply null, its end alone leads to
        // finishDownload, where verifyMd5 decides.
        trace(374);
    }
    ui.progressBar->setValue(0);
    m_reply = get(m_downloadUrl, &m_file);
    connect(m_reply.data(), &QNetworkReply::downloadProgress, this,
            &VeUpdateWindow::on_download_updateDataReadProgress);
    // The reply reports progress at most every few hundred milliseconds; the
    // bytes on disk tell it at every chunk.
    connect(m_reply.data(), &QNetworkReply::readyRead, this, [this] {
        if (!m_reply)
            return;
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // Slots run in the order of connection, and get connected its writer first, so the chunk
        // that raised this signal is already counted in the file size. A missing length header is
        // passed on as -1.
        on_download_updateDataReadProgress(m_file.size(), length.isValid() ? length.toLongLong() : -1);
    });
    connect(m_reply.data(), &QNetworkReply::finished, this,
            &VeUpdateWindow::on_download_httpRequestFinished);
    // Starts the clock with the transfer; -1 keeps the remaining time blank until a progress
    // report allows an estimate.
    m_elapsed = 0;
    m_remaining = -1;
    m_timer->start();
}

// Turns byte counts into a percentage and an estimate that assumes a constant speed. With 25 of
// 100 MB after 10 seconds, p is 25 and the rest takes (100 - 25) * 10 / 25 = 30 seconds.
void VeUpdateWindow::on_download_updateDataReadProgress(qint64 done, qint64 total)
{
    if (total < 0)
        total = 0; // unknown
    // With an unknown total of 0 the first report already sets the flag. The size and digest
    // checks in finishDownload then have to tell whether the file is whole.
    if (done >= total)
        m_complete = true;
    const qint64 t = qAbs(total);
    int p = t > 0 ? int(double(qAbs(done)) / double(t) * 100.0) : 0;
    // Below one percent there is nothing to extrapolate from, and the division further down would
    // be by zero.
    if (t == 0 || p <= 0) {
        m_remaining = -1;
        p = 0;
    } else if (p > 100) {
        m_remaining = 0;
        p = 100;
    } else {
        m_remaining = (100 - p) * m_elapsed / p;
    }
    ui.progressBar->setValue(p);
    ui.label_6->setText(QString::number(p) + QStringLiteral("%"));
}

// Only the elapsed time moves here. The remaining time is the value of the last progress report
// and stands still between reports.
void VeUpdateWindow::on_timer_update_time()
{
    ++m_elapsed;
    ui.label_2->setText(tr("Elapsed Time: %1").arg(formattime(m_elapsed)));
    ui.label_3->setText(QStringLiteral("%1: %2").arg(tr("Remaining Time"), formattime(m_remaining)));
}

void VeUpdateWindow::on_md5_download_httpRequestFinished()
{
    // A late signal from a reply that is no longer the current one must not close the file of the
    // current run.
    if (sender() != m_md5Reply.data())
        return;
    // The reply is still emitting its signal, so it may not be deleted on the spot. Clearing the
    // pointer at once is what tells the other handler that this half is over.
    m_md5Reply->deleteLater();
    m_md5Reply = nullptr;
    // Closing flushes the file before it can be read back. An HTTP error is not examined here: its
    // body was dropped, the file stays empty and verifyMd5 rejects it by length.
    m_md5File.close();
    if (!m_reply)
        finishDownload();
}

void VeUpdateWindow::on_download_httpRequestFinished()
{
    if (sender() != m_reply.data())
        return;
    m_timer->stop();
    // Read while the reply is still held; finishDownload needs the result after m_reply has been
    // cleared.
    m_httpError = !isSuccess(m_reply);
    // Picks up bytes that the readyRead writer has not consumed. The file is closed afterwards, so
    // that the size read from disk is the final one.
    if (m_reply->bytesAvailable() && !m_httpError)
        m_file.write(m_reply->readAll());
    m_reply->deleteLater();
    m_reply = nullptr;
    m_file.close();
    if (!m_md5Reply)
        finishDownload();
}

// Ends the update for good. Both files are removed before the message appears, so they are gone
// even while the box is open. Callers return straight after it, because quit only asks the event
// loop to stop.
void VeUpdateWindow::fail(const QString &title, const QString &text)
{
    QFile::remove(m_localPath);
    QFile::remove(m_localPath + QStringLiteral(".md5"));
    QMessageBox::information(this, title, text, QMessageBox::Ok);
    quit();
}

void VeUpdateWindow::finishDownload()
{
    m_timer->stop();
    // A cancelled download also arrives here, through the finished signals that abort emits. It
    // must not be reported as a failure.
    if (m_aborted) {
        ui.progressBar->setValue(0);
        return;
    }
    const qint64 size = QFileInfo(m_localPath).size();
    qint64 announced = -1;
    const bool described =
        VeUpdatePackage::isSha256(m_sha256) && VeUpdatePackage::parseSize(m_size, &announced);
    // The cheap tests come first, and hashing starts only when they pass. verifyFile runs only if
    // digest and size could be read, so it never sees the -1 in announced. A file of exactly
    // 102400 bytes is refused; 102401 is the least that gets through.
    const bool failed = m_httpError || !m_complete || size <= kMinimumPackageSize || !verifyMd5() ||
                        !described || !VeUpdatePackage::verifyFile(m_localPath, m_sha256, announced);
    if (failed) {
        // Picks the message by what went wrong first. An HTTP error that left an empty file but
        // had m_complete set ends in "Download error!", not in the connection message.
        if (!m_complete)
            fail(m_appName, tr("Update failed."));
        else if ((m_httpError && size >= kMinimumPackageSize) || size == kMinimumPackageSize)
            fail(m_appName, tr("Unable to connect validation server.\nPlease check your network "
                               "connection."));
        else
            fail(QString(), tr("Download error!"));
        return;
    }
    ui.download_status->setText(tr("Update Finished"));
    ui.progressBar->setValue(100);
    ui.verticalStackedWidget->setCurrentIndex(2);
    // Must follow the page change, because retranslate chooses its texts by the current page.
    retranslate();
    ui.pushButton_4->setFocus();
    if (VePref *pref = appPref())
        VeUpdatePackage::storeDownload(pref, m_newVersion, m_localPath, m_sha256, announced);
}

// The side file has to be exactly the 32 hex digits. A trailing newline or a file name after the
// digest makes it fail, and the comparison is byte for byte, so letter case counts.
bool VeUpdateWindow::verifyMd5()
{
    QFile md5(m_localPath + QStringLiteral(".md5"));
    if (!md5.open(QIODevice::ReadOnly)) {
        trace(452);
        return false;
    }
    const QByteArray expected = md5.readAll();
    if (expected.size() != 32)
        return false;
    // Opened only to log an unreadable package separately from a digest that differs. The digest
    // itself is computed from the path.
    QFile package(m_localPath);
    if (!package.open(QIODevice::ReadOnly)) {
        trace(447);
        return false;
    }
    package.close();
    return VeUpdatePackage::fileDigest(m_localPath, QCryptographicHash::Md5).toLatin1() == expected;
}

bool VeUpdateWindow::askQuit()
{
    return QMessageBox::question(this, m_appName, tr("Are you sure to quit update wizard?"),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// The flag is set first because abort emits finished, and finishDownload would otherwise delete
// the files and show an error. Each handler clears its own pointer, so a second call finds nothing
// to abort and only stops the timer.
void VeUpdateWindow::abortDownload()
{
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
    if (m_md5Reply)
        m_md5Reply->abort();
    m_timer->stop();
}

void VeUpdateWindow::on_pushButton_clicked()
{
    // The question runs its own event loop, so the download continues behind it and may have ended
    // by the time the user answers.
    if (!askQuit())
        return;
    abortDownload();
    quit();
}

void VeUpdateWindow::closeEvent(QCloseEvent *event)
{
    if (!askQuit()) {
        // The window stays and the download goes on.
        event->ignore();
        return;
    }
    abortDownload();
    event->accept();
    quit();
}

// Nothing to abort on this page, since it is shown only after both replies have ended. The
// verified package and its stored record remain.
void VeUpdateWindow::on_pushButton_3_clicked()
{
    if (askQuit())
        quit();
}

QString VeUpdateWindow::chooseSaveFileName(const QString &start)
{
    return QFileDialog::getSaveFileName(this, tr("Save File..."), start);
}

void VeUpdateWindow::on_pushButton_2_clicked()
{
    VePref *pref = appPref();
    QString start = pref ? pref->value(QStringLiteral("update_lastvalue")).toString() : QString();
    if (start.isEmpty())
        start = Ve::docPath() + QLatin1Char('/') + Ve::getFileName(m_localPath);
    const QString chosen = chooseSaveFileName(start);
    if (chosen.isEmpty())
        return;
    const QString target = QFileInfo(chosen).filePath();
    // Remembered before the copy is tried, so the next dialog starts from this path even if
    // writing fails.
    if (pref)
        pref->setValue(QStringLiteral("update_lastvalue"), target, false);
    // Written under a temporary name and renamed into place: a failed copy
    // leaves whatever was there before.
    QFile source(m_localPath);
    QSaveFile copy(target);
    bool ok = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly);
    // Copies in pieces of 65536 bytes, so the package is never held in memory as a whole. An empty
    // read before the end counts as an error, which also keeps the loop from running forever.
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        ok = !chunk.isEmpty() && copy.write(chunk) == chunk.size();
    }
    ok = ok && copy.commit();
    if (!ok) {
        copy.cancelWriting();
        QMessageBox::information(this, m_appName, tr("Failed to save the installation files."),
                                 QMessageBox::Ok);
    }
}

void VeUpdateWindow::on_pushButton_4_clicked()
{
    qint64 size = -1;
    // Checked again although finishDownload did so, because the file has been lying on disk while
    // the window waited and may have changed. The expected size is parsed anew from the stored
    // text.
    const bool valid = VeUpdatePackage::isInsideDownloadFolder(m_localPath) &&
                       VeUpdatePackage::parseSize(m_size, &size) &&
                       VeUpdatePackage::verifyFile(m_localPath, m_sha256, size);
    if (!valid) {
        // The record is cleared before fail deletes the package, so the settings do not point at a
        // missing file.
        if (VePref *pref = appPref())
            VeUpdatePackage::clearDownload(pref);
        fail(QString(), tr("Download error!"));
        return;
    }
    // If nothing opens the package, it stays on disk and the message names its folder. The program
    // ends in both cases.
    if (!VeUpdatePackage::handOff(m_localPath))
        QMessageBox::information(
            this, m_appName,
            tr("No program could open the update package. You will find it in the folder %1.")
                .arg(QDir::toNativeSeparators(QFileInfo(m_localPath).absolutePath())),
            QMessageBox::Ok);
    quit();
}

void VeUpdateWindow::on_messageReceived(const QString &message)
{
    // Every message only brings the window forward (the application does
    // that); the line is for diagnostics.
    qDebug().noquote() << "message received:" << message;
}

void VeUpdateWindow::quit()
{
    QCoreApplication::quit();
}

// Both numbers are -1 until a size has been set through the property; the 600 by 400 of the
// constructor is not recorded here.
QString VeUpdateWindow::upDateWindowSize() const
{
    return VeUpdatePackage::formatWindowSize(m_width, m_height);
}

void VeUpdateWindow::setUpDateWindowSize(const QString &size)
{
    if (VeUpdatePackage::parseWindowSize(size, &m_width, &m_height))
        setMyFixedSize(QSize(m_width, m_height));
}
