#pragma once

// Collects the warnings sent while it lives. The program's log installs its
// own message handler on first use, which hides warnings from QTest's
// ignoreMessage; a catcher sees them whatever handler was there before.

#include <QMessageLogContext>
#include <QStringList>
#include <QtGlobal>

class WarningCatcher
{
public:
    WarningCatcher()
    {
        messages().clear();
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher() { qInstallMessageHandler(m_previous); }
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    // The warnings that contain text.
    int count(const QString &text) const { return messages().filter(text).size(); }
    QStringList all() const { return messages(); }

private:
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtWarningMsg)
            messages() << message;
    }
    QtMessageHandler m_previous = nullptr;
};
