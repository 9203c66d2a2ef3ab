/*
 * Appends lines to a trace file named after the running program. Both WriteLog() overloads fill a
 * fixed buffer and hand it to appendLine(), which opens, writes and closes the file for each line
 * and rolls it over by size. A line that cannot be written is dropped without notice to the
 * caller.
 */
#include "writelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Leaves room for 1023 bytes and the terminator; longer text is cut.
constexpr int kBufferSize = 1024;
constexpr qint64 kRollSize = 8192;

QMutex &traceMutex()
{
    static QMutex m;
    return m;
}

void appendLine(const char *buffer)
{
    QString program;
    GetModuleName(program);
    const QString path = traceFilePath(program);
    if (path.isEmpty())
        return;

    // Held until the rollover is done, so no other thread of this process writes between the size
    // check and the rename.
    QMutexLocker lock(&traceMutex());
    // Never follow a link planted in the shared temporary folder.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    QFile file;
    // QFile takes over the descriptor only when this succeeds; otherwise it must be closed by
    // hand.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    {
        QTextStream out(&file);
        out << QString::fromLatin1(buffer) << '\n';
    }
    file.flush();
    const qint64 size = file.size();
    file.close();

    if (size >= kRollSize) {
        QString second = path;
        // The last '1' is the one in ".1.log", even if the program name has digits: "tool1.1.log"
        // becomes "tool1.2.log".
        const int one = second.lastIndexOf(QLatin1Char('1'));
        second.replace(one, 1, QLatin1Char('2'));
        // QFile::rename() does not overwrite, so the older file has to go first.
        QFile::remove(second);
        QFile::rename(path, second);
    }
}
} // namespace

QString traceFilePath(const QString &programPath)
{
    const int slash = programPath.lastIndexOf(QLatin1Char('/'));
    // "/opt/ve/app" yields "app.1.log"; a path without a folder, or directly under the root,
    // yields nothing.
    if (programPath.isEmpty() || slash <= 0)
        return QString();
    return QDir::tempPath() + QLatin1Char('/') + programPath.mid(slash + 1) +
           QStringLiteral(".1.log");
}

QByteArray traceSourceName(const char *file)
{
    QByteArray name(file ? file : "");
#ifdef VELMORA_SOURCE_DIR
    const QByteArray root = QByteArray(VELMORA_SOURCE_DIR) + '/';
    if (name.startsWith(root))
        name = name.mid(root.size());
#endif
    const int dot = name.lastIndexOf('.');
    // Only a dot after the last slash starts an extension, so a dotted folder name stays whole.
    if (dot > name.lastIndexOf('/'))
        name.truncate(dot);
    return name;
}

void GetModuleName(QString &path)
{
    path = QCoreApplication::applicationFilePath();
}

void WriteLog(const QString &text)
{
    char buffer[kBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    const QByteArray bytes = text.toUtf8();
    std::strncpy(buffer, bytes.constData(), kBufferSize - 1);
    appendLine(buffer);
}

void WriteLog(QString format, const char *file, int line, const char *time, unsigned value)
{
    char buffer[kBufferSize];
    std::memset(buffer, 0, sizeof buffer);
    // The format is the fixed header of a record; only it is interpreted.
    const QByteArray fmt = format.toUtf8();
    // Any other format is written as plain text and the remaining arguments are ignored.
    if (fmt != "%s(%d) : %s %08x") {
        std::strncpy(buffer, fmt.constData(), kBufferSize - 1);
    } else {
        std::snprintf(buffer, kBufferSize, "%s(%d) : %s %08x", file ? file : "", line,
                      time ? time : "", value);
    }
    appendLine(buffer);
}

void WriteLogRecord(const char *source, int line, const QString &message)
{
    const QByteArray time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")).toUtf8();
    WriteLog(QStringLiteral("%s(%d) : %s %08x"), source, line, time.constData(), 0);
    WriteLog(message);
}
