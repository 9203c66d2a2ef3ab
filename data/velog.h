#pragma once

#include <QObject>
#include <QString>

// The main program's logger. A message is accepted when its level is at most
// the current level (0 = nothing, the start value). An accepted message goes to
// the debug channel (and so to "debug.log") and, while the setting "show_log"
// is true, is emitted through newLog as one HTML line. log() may be called
// from any thread; receivers of newLog connect queued.
class VeLog : public QObject
{
    Q_OBJECT
public:
    enum VELOG_LEVEL { VELOG_NONE = 0, VELOG_ERROR = 1, VELOG_GENERAL = 2, VELOG_VERBOSE = 3 };
    Q_ENUM(VELOG_LEVEL)

    // The process-wide logger; creating it installs the message handler.
    static VeLog *instance();

    void setLogLevel(VELOG_LEVEL level);
    VELOG_LEVEL logLevel() const;
    // No history is kept: always an empty string.
    QString lastLog(int lines) const;
    void log(VELOG_LEVEL level, const QString &text);

    // The HTML line for one message at a level (text escaped, then wrapped).
    static QString htmlLine(VELOG_LEVEL level, const QString &text);

signals:
    void newLog(const QString &line);

private:
    VeLog();
    ~VeLog() override;
};

void veErrorLog(const QString &text);
void veGeneralLog(const QString &text);
void veVerboseLog(const QString &text);

// Debug messages are appended to "debug.log" in the working folder; warning,
// critical and fatal messages go to standard error with their prefix.
void customMessageHandler(QtMsgType type, const char *message);
// The form Qt installs; forwards to the one above.
void customQtMessageHandler(QtMsgType type, const QMessageLogContext &context,
                            const QString &message);
