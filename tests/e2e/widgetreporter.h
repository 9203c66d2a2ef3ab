#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>

class QTimer;

// Watches <dir>/request; when it appears, writes <dir>/report.json (through
// a temporary name, so the walk never reads half a report) and removes the
// request. Every show and hide of a named widget is appended to
// <dir>/events.log ("<ms since start> show|hide|enabled|disabled <name> <class>"), so the walk
// can tell a box was up even when it closed before a report was asked.
class WidgetReporter : public QObject
{
    Q_OBJECT
public:
    explicit WidgetReporter(const QString &dir, QObject *parent = nullptr);

    // The report of every visible widget, as JSON.
    static QByteArray report();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void poll();
    void logEvent(const char *what, QObject *widget);

    QString m_dir;
    QTimer *m_timer;
    QFile *m_events;
    QElapsedTimer m_clock;
};
