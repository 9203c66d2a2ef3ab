#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QTextStream;

// Drives the data-building mode: base data, book lists, book apps, then the
// krecords of every book that needs them, each job asked for when the sync
// before it has ended, and then quits the application. A failed job does not
// stop the chain; the exit status tells whether every step went without error.
class VeInitDataController : public QObject
{
    Q_OBJECT
public:
    static VeInitDataController *instance();

    // Checks the command line of a build before anything is fetched (a
    // positive client id, a safe app key, a server of the server list, which
    // becomes the server) and sets the sync mode; false: no build can start.
    static bool prepare(const QStringList &arguments);
    // The status of a build that cannot start.
    static constexpr int kRefusedStatus = 2;

    // Starts the build; false when the sync controller refused its first job.
    bool start();
    int step() const { return m_step; }
    // 0 when every step ended without error, 1 otherwise.
    int exitCode() const { return m_failed ? 1 : 0; }
    // Progress lines go to this stream (standard output in the program).
    void setConsole(QTextStream *console) { m_console = console; }

signals:
    void initStarted();
    void initProgress(int percent);
    void initFailed();
    void initEnded();

public slots:
    void onSyncStarted();
    void onSyncFailed();
    void onSyncEnded();

private slots:
    void onBookProgress(QString bookId, int percent);

private:
    VeInitDataController();
    void progress(int percent);
    void collectErrors(int type);
    // A step the controller refused: noted, and the chain goes on.
    void refused();
    void finish();

    int m_step = 0;
    bool m_failed = false;
    QTextStream *m_console = nullptr;
    QString m_lastBook;
    int m_lastPercent = -1;
};
