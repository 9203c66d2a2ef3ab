/*
 * Filters messages by a level and passes the accepted ones on twice: as plain text through
 * qDebug(), and as an HTML line through newLog. The first call of instance() installs the handler
 * defined at the end, so the qDebug() call in log() comes back into customMessageHandler(), which
 * appends it to the log file. That handler receives the Qt messages of the whole process, not just
 * those sent through log(). The level is shared as an atomic, the file is guarded by one mutex.
 */
#include "velog.h"

#include "apppref.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QTextStream>
#include <QtDebug>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> g_level{VeLog::VELOG_NONE};

// Built on first use, so a message arriving during static initialisation finds a ready mutex.
QMutex &fileMutex()
{
    static QMutex mutex;
    return mutex;
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

VeLog::VeLog()
{
    qInstallMessageHandler(customQtMessageHandler);
}

VeLog::~VeLog() = default;

VeLog *VeLog::instance()
{
    static VeLog log;
    return &log;
}

void VeLog::setLogLevel(VELOG_LEVEL level)
{
    g_level.store(level);
}

VeLog::VELOG_LEVEL VeLog::logLevel() const
{
    return static_cast<VELOG_LEVEL>(g_level.load());
}

QString VeLog::lastLog(int lines) const
{
    Q_UNUSED(lines)
    return QString();
}

QString VeLog::htmlLine(VELOG_LEVEL level, const QString &text)
{
    // Messages carry server replies and user input: escape them so that they
    // cannot inject markup into the log view.
    const QString line = QStringLiteral("%1 : %2").arg(nowText(), text.toHtmlEscaped());
    // Just errors become list items; the other levels end in a line break.
    if (level == VELOG_ERROR)
        return QStringLiteral("<li style=\"color:red;\">%1</li>").arg(line);
    return QStringLiteral("%1<br>").arg(line);
}

void VeLog::log(VELOG_LEVEL level, const QString &text)
{
    // At level 2, messages of level 1 and 2 pass and level 3 stops here.
    if (g_level.load() < level)
        return;
    qDebug().noquote() << QStringLiteral("\"%1\" ").arg(text);
    const QString line = htmlLine(level, text);
    if (AppPref::instance()->value(QStringLiteral("show_log"), false).toBool())
        emit newLog(line);
}

void veErrorLog(const QString &text)
{
    VeLog::instance()->log(VeLog::VELOG_ERROR, text);
}

void veGeneralLog(const QString &text)
{
    VeLog::instance()->log(VeLog::VELOG_GENERAL, text);
}

void veVerboseLog(const QString &text)
{
    VeLog::instance()->log(VeLog::VELOG_VERBOSE, text);
}

void customMessageHandler(QtMsgType type, const char *message)
{
    switch (type) {
    case QtDebugMsg: {
        // Threads append at once; one lock keeps their lines whole.
        QMutexLocker lock(&fileMutex());
        QFile file(QStringLiteral("debug.log"));
        // Gives up silently: a Qt debug message from here would re-enter the handler and block on
        // the non-recursive mutex already held.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QTextStream out(&file);
        out.setCodec("UTF-8");
        out << QStringLiteral("%1 : %2").arg(nowText(), QString::fromUtf8(message)) << '\n';
        break;
    }
    case QtWarningMsg:
        fprintf(stderr, "Warning: %s\n", message);
        break;
    case QtCriticalMsg:
        fprintf(stderr, "Critical: %s\n", message);
        break;
    // Qt itself ends the process once the handler returns from a fatal message.
    case QtFatalMsg:
        fprintf(stderr, "Fatal: %s\n", message);
        break;
    // QtInfoMsg lands here, so qInfo() output is dropped.
    default:
        break;
    }
}

void customQtMessageHandler(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    // The temporary UTF-8 array lives until the call below returns, so the pointer must not be
    // kept by the callee.
    Q_UNUSED(context)
    customMessageHandler(type, message.toUtf8().constData());
}
