#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The framework's trace file in the system temporary folder: "<program>.1.log",
// rolled over into "<program>.2.log" once it reaches 8192 bytes.
//
// A record is two calls: WriteLog("%s(%d) : %s %08x", file, line, time, 0) and
// then WriteLog(message). The message text is never used as a format: a call
// with a single argument writes it as it stands.
void WriteLog(const QString &text);
void WriteLog(QString format, const char *file, int line, const char *time, unsigned value);
void GetModuleName(QString &path);

// The trace file path for a program file path (empty when none can be made).
QString traceFilePath(const QString &programPath);

// The name of a source file as the header line shows it: its path inside the
// source tree, without the extension.
QByteArray traceSourceName(const char *file);

// Writes a complete record: the header line for that source name and line at
// the current local time, then the message.
void WriteLogRecord(const char *source, int line, const QString &message);

// Writes a complete record with the framework's header line.
#define VE_TRACE(message)                                                                          \
    do {                                                                                           \
        WriteLog(QStringLiteral("%s(%d) : %s %08x"), traceSourceName(__FILE__).constData(), __LINE__,                           \
                 QDateTime::currentDateTime()                                                      \
                     .toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"))                              \
                     .toUtf8()                                                                     \
                     .constData(),                                                                 \
                 0);                                                                               \
        WriteLog(message);                                                                         \
    } while (0)
