#include "dornupdatewindow.h"

#include "uxmessagebox.h"
#include "uxwidgethelper.h"

#include <QLabel>
#include <QVBoxLayout>

dornUpdateWindow::dornUpdateWindow(QWidget *parent, Qt::WindowFlags flags)
    : UxMainWindow(parent, flags)
{
    setObjectName(QStringLiteral("ve_updatewindow"));
    widgetFrame()->setObjectName(QStringLiteral("uxfc_updatewindow_frame"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(central));
    setCentralWidget(central);
    retranslate();
    widgetHelper()->restoreFrameGeometry(true, true, true);
    widgetFrame()->hide();
}

dornUpdateWindow::~dornUpdateWindow()
{
    delete m_checkDialog.data();
}

void dornUpdateWindow::retranslate()
{
    widgetHelper()->setAllWindowTitle(tr("Check for Updates"));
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

void dornUpdateWindow::checkUpate(bool manual)
{
    if (widgetFrame()->isVisible()) {
        widgetFrame()->activateWindow();
        return;
    }
    if (!manual) {
        // Nothing to ask: an automatic check that reaches no service is silent.
        retranslate();
        ++m_automaticChecks;
        return;
    }
    if (m_checkDialog && m_checkDialog->isVisible()) {
        m_checkDialog->activateWindow();
        return;
    }
    ++m_manualChecks;
    retranslate();
    delete m_checkDialog.data();
    m_checkDialog = UxMessageBox::info(tr("The online update service is not available."),
                                       tr("Check for Updates"));
    connect(m_checkDialog.data(), &UxMessageBox::clicked, m_checkDialog.data(),
            &QObject::deleteLater);
}
