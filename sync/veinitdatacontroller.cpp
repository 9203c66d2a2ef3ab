/*
 * Runs a build as a chain of four sync jobs driven by signals. start() asks for the first one;
 * each syncEnded then brings control to onSyncEnded(), which uses m_step to collect the errors of
 * the job that ended, report progress and ask for the next. m_failed, once set during a build,
 * stays set and becomes the exit status. prepare() stands apart and checks the arguments
 * beforehand.
 */
#include "veinitdatacontroller.h"

#include "apppref.h"
#include "vedatasynccontroller.h"
#include "veserverlist.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QTextStream>

VeInitDataController *VeInitDataController::instance()
{
    static VeInitDataController controller;
    return &controller;
}

VeInitDataController::VeInitDataController()
{
    AppPref::instance()->setSyncMode(false);
    VeDataSyncController *sync = VeDataSyncController::instance();
    connect(sync, &VeDataSyncController::syncStarted, this, &VeInitDataController::onSyncStarted);
    connect(sync, &VeDataSyncController::syncFailed, this, &VeInitDataController::onSyncFailed);
    connect(sync, &VeDataSyncController::syncEnded, this, &VeInitDataController::onSyncEnded);
    connect(sync, &VeDataSyncController::krecordDonwloadProgress, this,
            &VeInitDataController::onBookProgress);
}

bool VeInitDataController::prepare(const QStringList &arguments)
{
    AppPref::instance()->setSyncMode(false);
    // One to nine digits without a leading zero, so the number fits an int: 999999999 passes,
    // while 0, 007 and 1234567890 do not.
    static const QRegularExpression decimal(QStringLiteral("^[1-9][0-9]{0,8}$"));
    if (arguments.size() < 2 || !decimal.match(arguments.at(1)).hasMatch()) {
        qWarning("data building: the client id must be a positive decimal number");
        return false;
    }
    if (arguments.size() >= 3 && !AppPref::isSafeName(arguments.at(2))) {
        qWarning("data building: refused app key %s", qPrintable(arguments.at(2)));
        return false;
    }
    // Tested last because it also selects the server: a refused id or key leaves the server as it
    // was.
    if (arguments.size() >= 4 && !VeServerList::initServerDomain(arguments.at(3))) {
        qWarning("data building: no server list entry has the address %s",
                 qPrintable(arguments.at(3)));
        return false;
    }
    return true;
}

bool VeInitDataController::start()
{
    m_failed = false;
    // Set before the request, so that an ending is handled as step 1; a refusal puts it back to 0,
    // where onSyncEnded() does nothing.
    m_step = 1;
    if (!VeDataSyncController::instance()->syncBaseData()) {
        m_step = 0;
        m_failed = true;
        return false;
    }
    emit initStarted();
    return true;
}

void VeInitDataController::progress(int percent)
{
    if (m_console) {
        *m_console << "build: " << percent << "%" << Qt::endl;
    }
    emit initProgress(percent);
}

void VeInitDataController::onBookProgress(QString bookId, int percent)
{
    // Repeated reports of the same book and percentage print one line.
    if (!m_console || (bookId == m_lastBook && percent == m_lastPercent))
        return;
    m_lastBook = bookId;
    m_lastPercent = percent;
    *m_console << "  book " << bookId << ": " << percent << "%" << Qt::endl;
}

void VeInitDataController::collectErrors(int type)
{
    VeDataSyncBase *job =
        VeDataSyncController::instance()->getSyncObject(VeDataSyncBase::SYNC_TYPE(type));
    if (job && job->takeErrors())
        m_failed = true;
}

void VeInitDataController::refused()
{
    m_failed = true;
    // Queued, so onSyncEnded() returns before it is entered again. m_step is already advanced:
    // when syncBook() is refused, the queued call runs as step 2 and goes on to the apps.
    QMetaObject::invokeMethod(this, &VeInitDataController::onSyncEnded, Qt::QueuedConnection);
}

void VeInitDataController::onSyncEnded()
{
    VeDataSyncController *sync = VeDataSyncController::instance();
    switch (m_step) {
    case 1:
        collectErrors(VeDataSyncBase::SYNC_BASE_DATA);
        progress(10);
        m_step = 2;
        if (!sync->syncBook())
            refused();
        break;
    case 2:
        collectErrors(VeDataSyncBase::SYNC_BOOKS);
        progress(20);
        m_step = 3;
        if (!sync->syncApps())
            refused();
        break;
    case 3:
        collectErrors(VeDataSyncBase::SYNC_APPS);
        progress(40);
        m_step = 4;
        // No book that needs its krecords: nothing is queued, the build ends.
        if (!sync->syncKrecordAdded(QString()))
            finish();
        break;
    case 4:
        collectErrors(VeDataSyncBase::SYNC_KRECORDS);
        finish();
        break;
    default:
        break;
    }
}

void VeInitDataController::onSyncFailed()
{
    // Recorded; the chain goes on when the sync has ended.
    m_failed = true;
}

void VeInitDataController::onSyncStarted()
{
    qDebug() << "data building: sync started at step" << m_step;
}

void VeInitDataController::finish()
{
    // Back to 0 first, so a late syncEnded does not move the chain again. After errors initFailed
    // comes before initEnded, which is emitted either way.
    m_step = 0;
    progress(100);
    if (m_failed) {
        if (m_console)
            *m_console << "build: ended with errors" << Qt::endl;
        emit initFailed();
    }
    emit initEnded();
    QCoreApplication::exit(exitCode());
}
