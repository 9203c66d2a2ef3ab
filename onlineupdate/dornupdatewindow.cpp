/*
 * Runs the update wizard from the check to the start of an update. Init() has to supply the
 * product key, version and service address first. checkUpate() gives way to a running updater or
 * an open wizard; an automatic check then asks at once, while a manual one shows a small dialog
 * and waits for a timer. Both end in checkUpate222(), which fetches the answer, copies it into
 * members and picks the page to show. The buttons there start the updater program or hand over a
 * package already on disk.
 */
#include "dornupdatewindow.h"

#include "dorncheckupdate.h"
#include "qtlocalpeer.h"
#include "shared/veupdatepackage.h"
#include "thread_ols.h"
#include "uxmessagebox.h"
#include "uxwidgethelper.h"
#include "ve.h"
#include "veapplication.h"
#include "vepref.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QVersionNumber>
#include <QWebFrame>
#include <QWebPage>

// Created by isShowUpdating() and deleted just before the updater is started. In between, this
// process holds the id.
QtLocalPeer *g_onlyLocalPeer = nullptr;

namespace {

const QSize kWizardSize(410, 300);
const QSize kLatestSize(410, 160);

// Null when there is no application object; callers then fall back on the values from Init() or on
// defaults.
VePref *appPref()
{
    VeApplication *app = VeApplication::veInstance();
    return app ? app->pref() : nullptr;
}

UxUpdateWindow *makeWizard(QWidget *parent, Qt::WindowFlags flags)
{
    return new dornUpdateWindow(parent, flags);
}

} // namespace

dornUpdateWindow::dornUpdateWindow(QWidget *parent, Qt::WindowFlags flags)
    : UxUpdateWindow(parent, flags)
{
    ui.setupUi(this);
    ui.widget_web->setContextMenuPolicy(Qt::NoContextMenu);
    VeUpdatePackage::hardenWebView(ui.widget_web);
    VeUpdatePackage::hardenWebView(ui.widget_ad);
    setObjectName(QStringLiteral("ve_updatewindow"));
    widgetFrame()->setObjectName(QStringLiteral("uxfc_updatewindow_frame"));
    widgetHelper()->enableRestoreFrameGeometry(true, true, false);
    widgetHelper()->restoreFrameGeometry(true, true, false);
    ui.centralLayout->setContentsMargins(0, 0, 0, 0);
    connect(ui.widget_web, &QWebView::linkClicked, this, &dornUpdateWindow::on_linkClicked);
    connect(ui.widget_ad, &QWebView::linkClicked, this, &dornUpdateWindow::on_ADLinkClicked);
    connect(ui.pushButton_update, &QPushButton::clicked, this,
            &dornUpdateWindow::on_pushButton_update_clicked);
    connect(ui.pushButton_7, &QPushButton::clicked, this, &dornUpdateWindow::on_pushButton_7_clicked);
    connect(ui.pushButton_6, &QPushButton::clicked, this, &dornUpdateWindow::on_pushButton_6_clicked);
    connect(ui.pushButton_cancel, &QPushButton::clicked, this,
            &dornUpdateWindow::on_pushButton_cancel_clicked);
    connect(ui.pushButton_5, &QPushButton::clicked, this, &dornUpdateWindow::on_pushButton_5_clicked);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setObjectName(QStringLiteral("checkTimer"));
    // The slot is overloaded, so the cast selects the version without parameters.
    connect(m_checkTimer, &QTimer::timeout, this,
            static_cast<void (dornUpdateWindow::*)()>(&dornUpdateWindow::checkUpate222));
    // Starts hidden, because checkUpate() takes a visible frame to mean that the wizard is already
    // in use.
    widgetFrame()->hide();
}

dornUpdateWindow::~dornUpdateWindow()
{
    // The dialog is created without a parent, so it is deleted here. The guarded pointer is null
    // if it is already gone, and deleting null does nothing.
    delete m_checkDialog.data();
}

void dornUpdateWindow::registerFactory()
{
    UxUpdateWindow::setFactory(&makeWizard);
}

void dornUpdateWindow::Init(const QString &productKey, const QString &version,
                            const QString &appName, const QString &serviceUrl)
{
    m_productKey = productKey;
    m_version = version;
    m_appName = appName;
    m_serviceUrl = serviceUrl;
    if (!widgetFrame()->isVisible())
        retranslate();
}

// 1 is high and 3 is low. Everything else is medium, including the 0 that toInt() returns for
// empty or non-numeric text.
QString dornUpdateWindow::trImportanceString(int importance)
{
    switch (importance) {
    case 3:
        return tr("Low");
    case 1:
        return tr("High");
    default:
        return tr("Medium");
    }
}

QString dornUpdateWindow::versionText() const
{
    return tr("Version") + QStringLiteral(": ") + m_shownVersion;
}

QString dornUpdateWindow::importanceText() const
{
    return tr("Importance:") + trImportanceString(m_importance.toInt());
}

QString dornUpdateWindow::downloadedText() const
{
    VePref *pref = appPref();
    const QString stored = pref ? pref->value(QStringLiteral("update_version")).toString() : QString();
    // The two-argument arg() fills both places in one pass, so a percent sign in the stored
    // version is not taken for a marker.
    return tr("The latest update is already downloaded on your computer: Update Package: %1, "
              "Importance: %2.\nPlease choose to directly install or re-download the update. "
              "Clicking \"Cancel\" button will exit the update wizard.")
        .arg(stored, trImportanceString(m_importance.toInt()));
}

// Refills the texts of the current page, so the page index must be set before the call.
void dornUpdateWindow::retranslate()
{
    ui.retranslateUi(this);
    const int page = ui.verticalStackedWidget->currentIndex();
    if (page == 0 || page == 3) {
        ui.label_name->setText(tr("Find new version,update or not?"));
        ui.label_version->setText(versionText());
        ui.label_importance->setText(importanceText());
    }
    if (page == 3)
        ui.textBrowser_2->setPlainText(downloadedText());
}

// Returns true when another process already holds the id "<key>_update", after sending it a
// message with a 5000 ms timeout. Whether the message arrived does not change the result.
// Otherwise this process keeps the id through the global peer and the check may go on.
bool dornUpdateWindow::isShowUpdating()
{
    VePref *pref = appPref();
    const QString id = (pref ? pref->serviceProductKey() : m_productKey) + QStringLiteral("_update");
    if (!g_onlyLocalPeer)
        g_onlyLocalPeer = new QtLocalPeer(QCoreApplication::instance(), id);
    if (!g_onlyLocalPeer->isClient())
        return false;
    g_onlyLocalPeer->sendMessage(id, 5000);
    return true;
}

// With folder "/opt/ve" and key "Foo" it prefers "/opt/ve/Foo Update" if that exists. The fallback
// "/opt/ve/update" is returned without looking whether it is there.
QString dornUpdateWindow::update_exe() const
{
    VePref *pref = appPref();
    const QString dir = pref ? pref->appDir() : QCoreApplication::applicationDirPath();
    if (pref && !pref->product_key().isEmpty()) {
        const QString named = dir + QLatin1Char('/') + pref->product_key() + QStringLiteral(" Update");
        if (QFileInfo::exists(named))
            return named;
    }
    return dir + QStringLiteral("/update");
}

void dornUpdateWindow::showUpdateinfoAndAdinfo()
{
    const struct
    {
        QWebView *view;
        // Refers to the member strings without copying them; the table lives only for this call.
        const QString &html;
    } views[] = {{ui.widget_web, m_infoHtml}, {ui.widget_ad, m_adHtml}};
    for (const auto &v : views) {
        if (v.html.isEmpty()) {
            v.view->hide();
            continue;
        }
        v.view->setHtml(v.html, QUrl());
        // Makes a click arrive as linkClicked, handled by this class, instead of loading the page
        // inside the view.
        v.view->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
        v.view->settings()->setAttribute(QWebSettings::AutoLoadImages, true);
        v.view->show();
    }
}

void dornUpdateWindow::checkUpate(bool manual)
{
    if (isShowUpdating())
        return;
    if (widgetFrame()->isVisible()) {
        widgetFrame()->activateWindow();
        widgetFrame()->raise();
        return;
    }
    // An automatic check uses neither dialog nor timer and stays silent unless a new version is
    // found.
    if (!manual) {
        retranslate();
        checkUpate222(false);
        return;
    }
    // A second manual request during the wait only brings the dialog forward; the running timer is
    // not restarted.
    if (m_checkDialog && m_checkDialog->isVisible()) {
        m_checkDialog->activateWindow();
        return;
    }
    // Also gives the cancel button its usual text back, after an earlier check that found nothing
    // newer renamed it to "Close".
    retranslate();
    // The service is asked only after 3000 ms, which leaves time to call the check off by closing
    // the dialog.
    m_checkTimer->start(3000);
    delete m_checkDialog.data();
    m_checkDialog = new dorncheckupdate(Qt::WindowSystemMenuHint | Qt::MSWindowsFixedSizeDialogHint);
    connect(m_checkDialog.data(), &dorncheckupdate::sigClose, this,
            &dornUpdateWindow::onCheckupdateDlgClose);
    m_checkDialog->show();
}

void dornUpdateWindow::checkUpate222()
{
    checkUpate222(true);
}

void dornUpdateWindow::checkUpate222(bool showAll)
{
    // A repeating timer must not ask again while the first answer is shown.
    m_checkTimer->stop();
    const QByteArray url = m_serviceUrl.toUtf8();
    // Destroys the previous worker before the next is built; a single reset(new ...) would build
    // the new one while the old still existed.
    m_ols.reset();
    m_ols.reset(new dornols(const_cast<char *>(url.constData())));

    // Neutral state while the answer is pending: the old texts are gone and the update button
    // cannot be pressed.
    ui.verticalStackedWidget->setCurrentIndex(0);
    ui.label_name->setText(tr("Checking for updates..."));
    ui.label_version->clear();
    ui.label_importance->clear();
    ui.widget_web->setHtml(QString());
    ui.pushButton_update->setEnabled(false);

    // Being static, it still holds the previous answer, so it is cleared before each request.
    static ns2__getUpdateInfoResponse res;
    res.clear();
    // Noted before close(), after which the dialog no longer counts as visible. The close also
    // emits sigClose, but the timer it stops has already been stopped above.
    bool dialogWasOpen = false;
    if (m_checkDialog && m_checkDialog->isVisible()) {
        m_checkDialog->finished();
        m_checkDialog->close();
        dialogWasOpen = true;
    }
    const int result = olsGetUpdateInfo(m_productKey.toStdString(), m_version.toStdString(), res);
    // A manual check whose dialog was no longer open counts as called off: its answer is dropped
    // without a message.
    if (!dialogWasOpen && showAll)
        return;
    if (result != 0) {
        if (showAll)
            UxMessageBox::alert(tr("Failed to connect Network, please check your device and "
                                   "Network connection."),
                                QString(), true);
        return;
    }
    const QString count = QString::fromStdString(res.count);
    // An empty count ends the check without a message; it is not the same as "0", which leads to
    // the news that nothing is newer.
    if (count.isEmpty())
        return;
    VePref *pref = appPref();
    // The updater is another process: take in what it stored.
    if (pref)
        pref->sync();
    // Undoes the hiding done below when an earlier check found nothing newer.
    ui.frame_Web->show();
    ui.label_importance->show();
    // "2" takes this branch; "0" and text that is not a number both convert to 0 and pass it by.
    if (count.toInt() > 0) {
        ui.pushButton_update->show();
        ui.verticalStackedWidget->setCurrentIndex(0);
        ui.pushButton_update->setEnabled(true);
        ui.pushButton_update->setFocus();
        m_packageUrl = QString::fromStdString(res.url);
        m_shownVersion = QString::fromStdString(res.version);
        m_infoHtml = QString::fromStdString(res.info);
        m_importance = QString::fromStdString(res.importance);
        ui.label_name->setText(tr("Find new version,update or not?"));
        ui.label_version->setText(versionText());
        ui.label_importance->setText(importanceText());
        showUpdateinfoAndAdinfo();
        // The offered version was downloaded before. The page changes only if the package still
        // verifies; otherwise the new-version page stays.
        if (pref && pref->value(QStringLiteral("update_version")).toString() == m_shownVersion)
            showLocalPackagePage();
        showWizard(kWizardSize);
        return;
    }
    if (!showAll)
        return;
    ui.verticalStackedWidget->setCurrentIndex(0);
    ui.pushButton_update->setEnabled(true);
    ui.pushButton_update->setFocus();
    m_packageUrl = QString::fromStdString(res.url);
    m_infoHtml = QString::fromStdString(res.info);
    m_importance = QString::fromStdString(res.importance);
    // Nothing newer is offered, so the page names the running version.
    m_shownVersion = m_version;
    ui.frame_Web->hide();
    ui.label_name->setText(tr("The current version you are using is the latest one."));
    ui.label_version->setText(versionText());
    ui.label_importance->hide();
    showUpdateinfoAndAdinfo();
    ui.pushButton_update->hide();
    const QString close = QCoreApplication::translate("UxTitleBar", "Close");
    // With the update button hidden this is the only button left, and there is nothing to be
    // reminded of.
    ui.pushButton_cancel->setText(close);
    ui.pushButton_cancel->setToolTip(close);
    const QString stored = pref ? pref->value(QStringLiteral("update_version")).toString() : QString();
    if (!stored.isEmpty() &&
        QVersionNumber::fromString(m_version) < QVersionNumber::fromString(stored))
        showLocalPackagePage();
    showWizard(kLatestSize);
}

// Leaves the page as it is when no package verifies, so callers set up page 0 first. The path is
// kept for on_pushButton_6_clicked() to compare with.
void dornUpdateWindow::showLocalPackagePage()
{
    // Only a package that is still the one the updater verified counts.
    const QString path = VeUpdatePackage::verifiedStoredPackage(appPref());
    if (path.isEmpty())
        return;
    m_localPath = path;
    ui.verticalStackedWidget->setCurrentIndex(3);
    ui.pushButton_6->setFocus();
    ui.textBrowser_2->setPlainText(downloadedText());
}

void dornUpdateWindow::showWizard(const QSize &minimum)
{
    widgetFrame()->setMinimumSize(minimum);
    widgetHelper()->setDefaultSize(minimum);
    widgetHelper()->restoreFrameGeometry(true, true, false);
    show(true);
    widgetHelper()->setAllWindowTitle(m_appName + QLatin1Char(' ') + tr("Update Wizard"));
}

void dornUpdateWindow::on_pushButton_update_clicked()
{
    VePref *pref = appPref();
    QStringList arguments;
    if (pref) {
        VeUpdatePackage::clearDownload(pref);
        // The arguments are positional: the empty strings hold places 0, 1 and 6, so that key,
        // version, name and address stay at 2 to 5.
        arguments << QString() << QString() << pref->serviceProductKey() << pref->appVersion()
                  << pref->appName() << pref->updateUrl() << QString();
    } else {
        arguments << QString() << QString() << m_productKey << m_version << m_appName
                  << m_serviceUrl << QString();
    }
    qDebug() << arguments;
    // Gives up the instance id before the launch; otherwise the new process would find it taken.
    delete g_onlyLocalPeer;
    g_onlyLocalPeer = nullptr;
    Ve::openNewProcessWithNoJob(update_exe(), arguments, QDir::currentPath());
    widgetFrame()->hide();
}

void dornUpdateWindow::on_pushButton_7_clicked()
{
    on_pushButton_update_clicked();
}

void dornUpdateWindow::on_pushButton_6_clicked()
{
    // Verified again on the click, since the file may have changed while the page was open.
    const QString path = VeUpdatePackage::verifiedStoredPackage(appPref());
    if (path.isEmpty() || path != m_localPath) {
        // The file changed since the check: it is not offered any more.
        m_localPath.clear();
        ui.verticalStackedWidget->setCurrentIndex(0);
        ui.pushButton_update->show();
        ui.pushButton_update->setEnabled(true);
        // Has to follow the page change, because it fills in the texts of the current page.
        retranslate();
        return;
    }
    // On failure the wizard stays open and the message names the folder, so the package can be
    // opened by hand.
    if (!VeUpdatePackage::handOff(path)) {
        UxMessageBox::alert(tr("No program could open the update package. You will find it in "
                               "the folder %1.")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                            QString(), true);
        return;
    }
    widgetFrame()->hide();
}

void dornUpdateWindow::on_pushButton_cancel_clicked()
{
    widgetFrame()->close();
}

void dornUpdateWindow::on_pushButton_5_clicked()
{
    widgetFrame()->hide();
}

void dornUpdateWindow::on_linkClicked(const QUrl &url)
{
    VeUpdatePackage::openExternalLink(url);
}

void dornUpdateWindow::on_ADLinkClicked(const QUrl &url)
{
    VeUpdatePackage::openExternalLink(url);
}

void dornUpdateWindow::onCheckupdateDlgClose()
{
    // Stopping the timer is what calls the check off: its timeout would have asked the service.
    m_checkTimer->stop();
}

void dornUpdateWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Names UxMainWindow directly, so a closeEvent() in the immediate base UxUpdateWindow would
    // not run.
    UxMainWindow::closeEvent(event);
}

QString dornUpdateWindow::upDateWindowSize() const
{
    return VeUpdatePackage::formatWindowSize(m_width, m_height);
}

void dornUpdateWindow::setUpDateWindowSize(const QString &size)
{
    // The wizard keeps the numbers for style sheets and does nothing else with them.
    VeUpdatePackage::parseWindowSize(size, &m_width, &m_height);
}
