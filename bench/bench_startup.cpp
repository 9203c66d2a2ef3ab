// Start to a shown main window: the real program, started warm under its own
// Xvfb for a stored user whose database holds 100,000 krecords and 100,000
// memory rows, with the stand-in sync server on loopback; beside a bare Qt
// program that shows one empty window (velmora-bare-window), started the
// same way, interleaved. The clock runs from the spawn until the X server
// reports the process's top-level window (matched by its _NET_WM_PID)
// mapped and first exposed; the program carries no timing hook.
//
// Without Xvfb, the program or the stand-in server the benchmark says so and
// ends with 0. The world (home, settings, program folder) is private and
// removed at the end.
//
//   bench_startup [--benchmark_repetitions=N]   (10 by default)
//
// The same binary, copied into the private program folder, prepares the
// stored user there (--prepare-world URL): a login at the stand-in, so the
// settings hold the user and the password as the program keeps them, and
// the rows written into the user's database in one transaction. Copied
// there, it also runs the program's start steps in-process on the same X
// server (--phases) and prints where the time of a start goes and how long
// after the window's exposure the home page's counts arrive.

#include "apppref.h"
#include "benchpairs.h"
#include "mainwindow.h"
#include "qtsingleapplication.h"
#include "vedatabase.h"
#include "velmorastartup.h"
#include "veremindercontroller.h"
#include "vesessioncontroller.h"
#include "vestudiedbook.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Only this count is passed to veWriteStudiedBook(), while the check in fillRows() compares the
// memory rows with kMems. Change the two together.
constexpr int kKrecords = 100000;
constexpr int kMems = 100000;
constexpr int kStartRepetitions = 10;
// Limits the watcher's wait for a window and, in measurePhases(), the wait for the home page's
// counts. The latter is measured from the start of that process.
constexpr int kWindowTimeoutMs = 30000;
constexpr int kExposeTimeoutMs = 5000;
const char kEmail[] = "demo@velmora.test";
const char kPassword[] = "demo-velmora-24";
// fillRows() writes its rows under these two ids and prepareWorld() stores them as the current
// ones, so the settings point at the filled book.
const QString kKbase = QStringLiteral("kb0000000000000000000b01");
const QString kBook = QStringLiteral("bk0000000000000000000b01");

// ---- the stored user, written by the copy in the program folder ----

// The user's rows, with a count of them afterwards.
bool fillRows(const QString &uid)
{
    // The writer is given a time one day (86,400 seconds) before now.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!veWriteStudiedBook(uid, kKbase, kBook, kKrecords, now - 86400))
        return false;
    // Both counts must match exactly. A partial fill fails the preparation instead of letting the
    // starts run on a smaller database.
    QSqlQuery check(VeDatabase::database());
    return check.exec(QStringLiteral("SELECT (SELECT count(*) FROM krecords WHERE bkid='%1'), "
                                     "(SELECT count(*) FROM mems WHERE kbid='%2')")
                          .arg(kBook, kKbase)) &&
           check.next() && check.value(0).toInt() == kKrecords && check.value(1).toInt() == kMems;
}

// Runs in the copied binary as a process of its own. The exit code tells startServer() how far it
// came: 2 without a URL, 3 when the login could not be started, 4 without a login or an open
// database, 5 when the rows are not complete.
int prepareWorld(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    AppPref::setSecretStoreEnabled(false);
    AppPref *pref = AppPref::instance();
    // The same name as the key startServer() writes into servers_local.txt.
    pref->setServerName(QStringLiteral("local"));
    pref->setServerDomain(QString::fromLocal8Bit(argv[2]));
    // Warnings go to standard error and questions are answered with no, as nobody could answer a
    // dialog here.
    VeDatabase::instance()->setWarningHandler([](const QString &, const QString &text) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(text));
    });
    VeDatabase::instance()->setQuestionHandler([](const QString &, const QString &) { return false; });
    VeSessionController *session = VeSessionController::instance();
    QEventLoop loop;
    bool succeeded = false;
    // Success, failure and the 20-second timer all end the loop, so only this flag tells them
    // apart. A quit() that comes before exec() has no effect; the timer then ends the loop and the
    // flag still holds the result.
    QObject::connect(session, &VeSessionController::loginSucceed, &loop, [&] {
        succeeded = true;
        loop.quit();
    });
    QObject::connect(session, &VeSessionController::loginFailed, &loop, [&](const QString &why) {
        std::fprintf(stderr, "bench: the login failed: %s\n", qPrintable(why));
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!session->login(QLatin1String(kEmail), QLatin1String(kPassword), QString()))
        return 3;
    loop.exec();
    if (!succeeded || !VeDatabase::database().isOpen())
        return 4;
    const QString uid = pref->userId();
    if (!fillRows(uid))
        return 5;
    pref->setCurrentBookId(kBook);
    pref->setCurrentKbaseId(kKbase);
    // Writes the settings out now, because the programs that read them are other processes.
    pref->sync();
    session->stop();
    VeDatabase::release();
    return 0;
}

// ---- where a start's time goes, measured in-process ----

int measurePhases(int argc, char **argv)
{
    // Starts ahead of the application object. Loading the process and its libraries comes earlier
    // and is not in these figures.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<const char *, qint64>> marks;
    // Stores the time since the clock's start, not the length of the step; the lengths are worked
    // out when the table is printed.
    const auto mark = [&](const char *what) { marks.emplace_back(what, clock.nsecsElapsed()); };
    QtSingleApplication app(QString(), argc, argv);
    VelmoraStartup::setUpApplication(app);
    AppPref *pref = AppPref::instance();
    mark("application, settings, skins, translators");
    // With another instance running, the steps below would not be those of a normal start.
    if (app.isRunning())
        return 2;
    VeDatabase::instance();
    QApplication::setFont(QFont(QStringLiteral("Tahoma")));
    QFontDatabase::addApplicationFont(pref->appDir() + QStringLiteral("/font/enphonetic.ttf"));
    mark("database object, fonts");
    if (!VelmoraStartup::openUserDatabase())
        return 3;
    mark("user database opened");
    VeReminderController *counter = VeReminderController::instance();
    // -1 means not yet arrived. The handlers below keep the first arrival and ignore later ones.
    // They are connected before the main window is built, so counts sent during its building are
    // caught too.
    qint64 bookCounts = -1;
    qint64 kbaseCounts = -1;
    QObject::connect(counter, &VeReminderController::bookRankCounts, &app,
                     [&] { bookCounts = bookCounts < 0 ? clock.nsecsElapsed() : bookCounts; });
    QObject::connect(counter, &VeReminderController::kbaseRankCounts, &app,
                     [&] { kbaseCounts = kbaseCounts < 0 ? clock.nsecsElapsed() : kbaseCounts; });
    MainWindow *window = VelmoraStartup::createMainWindow();
    mark("main window built");
    VelmoraStartup::applyFirstSize(window);
    window->show(true);
    mark("main window shown");
    if (!VelmoraStartup::confirmUserDatabase())
        return 4;
    mark("the file's check confirmed");
    QWindow *handle = window->widgetFrame()->windowHandle();
    const qint64 shown = clock.elapsed();
    // The native window may not exist at first, so the handle is fetched again on each turn.
    // processEvents() returns when nothing is pending, which makes this a poll that notices the
    // exposure soon after it happens.
    while (!(handle && handle->isExposed()) && clock.elapsed() - shown < kExposeTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        handle = window->widgetFrame()->windowHandle();
    }
    // Also taken when the wait gave up; the label of the mark below says which of the two it was.
    const qint64 exposed = clock.nsecsElapsed();
    mark(handle && handle->isExposed() ? "main window exposed"
                                       : "main window not exposed (gave up)");
    while ((bookCounts < 0 || kbaseCounts < 0) && clock.elapsed() < kWindowTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Each line shows the time since the start and the step's own share: marks at 120 and 150 ms
    // print (+120.0) and (+30.0).
    qint64 last = 0;
    for (const auto &m : marks) {
        std::printf("  %-45s %8.1f ms  (+%.1f)\n", m.first, m.second / 1e6, (m.second - last) / 1e6);
        last = m.second;
    }
    // Milliseconds after the exposure: a count at 450 ms with the exposure at 400 ms gives 50.0.
    // One that never came gives -1, and one that came before the exposure is negative as well.
    const auto after = [&](qint64 at) { return at < 0 ? -1.0 : (at - exposed) / 1e6; };
    std::printf("  home-page counts after the exposure: kbase %.1f ms, current book %.1f ms\n",
                after(kbaseCounts), after(bookCounts));
    std::fflush(stdout);
    // The end as the program's own, without its exit.
    VeSessionController::instance()->stop();
    // The application lets go of the window before shutDown() gets it.
    app.setMainWindow(nullptr);
    VelmoraStartup::shutDown(window);
    return 0;
}

// ---- the world the starts run in ----

QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Copies files only and makes folders as files need them, so empty folders are left out. It stops
// at the first failure, and an existing target counts as one, since QFile::copy() does not
// overwrite.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Keeps the path below `from`: copying /a/skin to /b/skin, the file /a/skin/x/y.png gives
        // /x/y.png and so /b/skin/x/y.png. `from` must not end in a slash.
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

// The first line a starting process writes on its standard output; empty
// when none comes within 20 seconds.
QByteArray firstLine(QProcess &process)
{
    QByteArray text;
    const auto until = Clock::now() + std::chrono::seconds(20);
    // Reads in turns of up to 200 ms, so that the end of the process or the time limit is noticed
    // between them. Output read along with the first line is dropped.
    while (!text.contains('\n') && Clock::now() < until && process.state() == QProcess::Running) {
        process.waitForReadyRead(200);
        text += process.readAllStandardOutput();
    }
    return text.contains('\n') ? text.left(text.indexOf('\n')).trimmed() : QByteArray();
}

// Owns the private folder and the two long-running processes. The calls build(), startXvfb() and
// startServer() must come in this order: build() sets env anew, startXvfb() adds the display to
// it, and startServer() passes it on.
struct World
{
    // Declared first and so destroyed last: the folder is removed after the processes that use it
    // have ended.
    QTemporaryDir base;
    QString bin, home, tmp, runtime;
    QProcess xvfb, server;
    QString display;
    // Lines of the form NAME=value. They replace the caller's environment for the programs started
    // here, so the user's own settings do not reach them.
    std::vector<std::string> env;
    std::string velmora, bare;

    ~World()
    {
        // The server goes before Xvfb. Each gets 5 seconds to end by itself and is then killed;
        // the last wait makes sure it is gone before the folder is removed.
        for (QProcess *p : {&server, &xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished();
            }
        }
    }

    QProcessEnvironment processEnvironment() const
    {
        QProcessEnvironment e;
        for (const std::string &line : env) {
            // Cuts at the first '=', so a value may contain more of them: "A=b=c" gives A and
            // "b=c". Each entry must have one.
            const size_t cut = line.find('=');
            e.insert(QString::fromStdString(line.substr(0, cut)),
                     QString::fromStdString(line.substr(cut + 1)));
        }
        return e;
    }

    // `self` is the path of this running binary. False at the first thing that cannot be made;
    // what is there by then goes away with the folder.
    bool build(const QString &self)
    {
        const QString out = QStringLiteral(VELMORA_OUTPUT_DIR);
        const QString root = base.path();
        bin = root + QStringLiteral("/bin");
        home = root + QStringLiteral("/home");
        tmp = root + QStringLiteral("/tmp");
        runtime = root + QStringLiteral("/runtime");
        for (const QString &d : {bin, home + QStringLiteral("/.config/Ostrafen"),
                                 home + QStringLiteral("/.local/share"),
                                 home + QStringLiteral("/.cache"), tmp, runtime,
                                 root + QStringLiteral("/server")})
            QDir().mkpath(d);
        // The XDG rules want the runtime folder open to its owner alone.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        for (const char *name : {"velmora", "velmora-sync-server", "createdb.sql", "servers.txt"}) {
            if (!QFile::copy(out + QLatin1Char('/') + QLatin1String(name),
                             bin + QLatin1Char('/') + QLatin1String(name)))
                return false;
        }
        for (const char *name : {"lang", "skin"}) {
            const QString from = out + QLatin1Char('/') + QLatin1String(name);
            // Language and skin folders are optional and skipped when missing, unlike the four
            // files above. A copy that fails still ends the build.
            if (QFileInfo(from).isDir() && !copyTree(from, bin + QLatin1Char('/') + QLatin1String(name)))
                return false;
        }
        // The bootstrap settings without the update service, and no update
        // check in the stored settings.
        QFile settings(out + QStringLiteral("/settings.txt"));
        QFile kept(bin + QStringLiteral("/settings.txt"));
        if (!settings.open(QIODevice::ReadOnly) || !kept.open(QIODevice::WriteOnly))
            return false;
        while (!settings.atEnd()) {
            const QByteArray line = settings.readLine();
            if (!line.startsWith("update_url="))
                kept.write(line);
        }
        // Closed here so that its text is on disk before another process reads it.
        kept.close();
        // Lies in the folder that XDG_CONFIG_HOME names below, and is written before any program
        // runs, so the first one already finds it.
        QFile conf(home + QStringLiteral("/.config/Ostrafen/velmora.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write("[Settings]\nupdate_enable=false\n");
        conf.close();
        if (!QFile::copy(self, bin + QStringLiteral("/velmora-bench-prepare")))
            return false;
        velmora = (bin + QStringLiteral("/velmora")).toStdString();
        // The bare program is run from the build output, as it needs nothing from the private
        // folder.
        bare = (out + QStringLiteral("/velmora-bare-window")).toStdString();

        const std::string h = home.toStdString();
        // PATH is the only value taken from the caller. Fixed time zone and locale keep the starts
        // alike from one machine to the next.
        env = {"PATH=" + qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")).toStdString(),
               "HOME=" + h,
               "XDG_CONFIG_HOME=" + h + "/.config",
               "XDG_DATA_HOME=" + h + "/.local/share",
               "XDG_CACHE_HOME=" + h + "/.cache",
               "XDG_RUNTIME_DIR=" + runtime.toStdString(),
               "TMPDIR=" + tmp.toStdString(),
               "TZ=UTC",
               "LC_ALL=C.UTF-8",
               "LANG=C.UTF-8"};
        return true;
    }

    void runPhases();

    // The stand-in's request log from `offset` on.
    QByteArray requestsFrom(qint64 offset) const
    {
        // A log that does not exist yet reads as empty. main() uses the size of one reading as the
        // offset of the next.
        QFile log(base.path() + QStringLiteral("/server/requests.log"));
        if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
            return QByteArray();
        return log.readAll();
    }

    bool startXvfb(const QString &program)
    {
        // -displayfd 1: the server writes its display number on standard output.
        xvfb.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        if (!xvfb.waitForStarted(10000))
            return false;
        // Xvfb writes the number once it is ready for connections, so this line is also the sign
        // to go on.
        const QByteArray number = firstLine(xvfb);
        if (number.isEmpty())
            return false;
        display = QStringLiteral(":") + QString::fromLatin1(number);
        // Added only now because the number is chosen by Xvfb itself. What is started from here on
        // gets the display through env.
        env.push_back("DISPLAY=" + display.toStdString());
        env.push_back("QT_QPA_PLATFORM=xcb");
        return true;
    }

    bool startServer()
    {
        const QString state = base.path() + QStringLiteral("/server");
        server.setProcessEnvironment(processEnvironment());
        // Port 0 lets the system choose a free one; the address is then read from the first line
        // the server prints.
        server.start(bin + QStringLiteral("/velmora-sync-server"),
                     {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                      QStringLiteral("--edition"),
                      QStringLiteral(VELMORA_SOURCE_DIR "/resources/editions/sample"),
                      QStringLiteral("--state"), state + QStringLiteral("/state.db"),
                      QStringLiteral("--log"), state + QStringLiteral("/requests.log")});
        if (!server.waitForStarted(10000))
            return false;
        const QString url = QString::fromLatin1(firstLine(server));
        if (!url.startsWith(QLatin1String("http://")))
            return false;
        // Must be there before the two processes below run, since both refer to the server by the
        // name "local".
        QFile list(bin + QStringLiteral("/servers_local.txt"));
        if (!list.open(QIODevice::WriteOnly))
            return false;
        list.write("[General]\nlocal=" + url.toUtf8() + "\n");
        list.close();
        // The edition's template database, MD5 set and book files, built by
        // the program's data-building mode from the stand-in, as for a user.
        QProcess edition;
        edition.setProcessEnvironment(processEnvironment());
        edition.setStandardOutputFile(base.path() + QStringLiteral("/edition.out"));
        // Shares the file with standard output and is opened for appending, so it does not
        // truncate what that stream wrote.
        edition.setStandardErrorFile(base.path() + QStringLiteral("/edition.out"), QIODevice::Append);
        edition.start(QStringLiteral(VELMORA_SOURCE_DIR "/scripts/build-edition"),
                      {bin, QStringLiteral("local"), url,
                       QStringLiteral(VELMORA_SOURCE_DIR "/resources/editions/sample"),
                       base.path() + QStringLiteral("/edition-build")});
        if (!edition.waitForFinished(300000) || edition.exitCode() != 0) {
            std::fprintf(stderr, "bench: the edition data could not be built\n");
            return false;
        }
        QProcess prepare;
        QProcessEnvironment e = processEnvironment();
        // Replaces the xcb entry from startXvfb(): the preparation needs an application object but
        // no window on the X server.
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        prepare.setProcessEnvironment(e);
        // Lets the preparation's own messages reach the terminal beside the exit code printed
        // below.
        prepare.setProcessChannelMode(QProcess::ForwardedChannels);
        prepare.start(bin + QStringLiteral("/velmora-bench-prepare"),
                      {QStringLiteral("--prepare-world"), url});
        if (!prepare.waitForFinished(300000) || prepare.exitCode() != 0) {
            std::fprintf(stderr, "bench: the stored user could not be prepared (%d)\n",
                         prepare.exitCode());
            return false;
        }
        return true;
    }
};

// The benchmark functions receive only a State, so they reach the world and the watcher through
// pointers. Both objects are locals of main(), which outlive the runs.
World *g_world = nullptr;


void World::runPhases()
{
    QProcess phases;
    QProcessEnvironment e = processEnvironment();
    phases.setProcessEnvironment(e);
    phases.setStandardErrorFile(QProcess::nullDevice());
    phases.setStandardOutputFile(base.path() + QStringLiteral("/phases.out"));
    phases.start(bin + QStringLiteral("/velmora-bench-prepare"), {QStringLiteral("--phases")});
    // The limit leaves room for the 30 seconds that measurePhases() may wait for the counts. A
    // failure is printed and does not change the benchmark's exit code.
    if (!phases.waitForFinished(60000) || phases.exitCode() != 0) {
        std::printf("  (the in-process start failed: %d)\n", phases.exitCode());
        return;
    }
    QFile out(base.path() + QStringLiteral("/phases.out"));
    if (out.open(QIODevice::ReadOnly))
        std::printf("%s\n", out.readAll().constData());
}

// ---- the X server's side: a window of a process mapped and exposed ----

class MapWatcher
{
public:
    // Must succeed before a program is started, because a window made earlier would leave no
    // creation event to track it by.
    bool connect(const std::string &display)
    {
        m_c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_c))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        // Reports creation and mapping of the root's direct children. Exposure is not part of it
        // and is asked for window by window in handle().
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        // The 0 creates the atom when no client has used the name yet. The length leaves out the
        // terminating zero.
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, sizeof name - 1, name), nullptr);
        if (!atom)
            return false;
        m_pidAtom = atom->atom;
        free(atom);
        xcb_flush(m_c);
        return true;
    }

    ~MapWatcher()
    {
        // xcb_connect() gives back an object even when it fails, and that one has to be
        // disconnected too.
        if (m_c)
            xcb_disconnect(m_c);
    }

    // Waits until a top-level window of `pid` is mapped and exposed; the time
    // at which the X server's report of it was read, or false on timeout.
    bool waitFor(pid_t pid, Clock::time_point *when)
    {
        // The X server may give a later program the same window ids, and an old entry would then
        // pass for the new window.
        m_windows.clear();
        const auto until = Clock::now() + std::chrono::milliseconds(kWindowTimeoutMs);
        for (;;) {
            // Empties the queue before poll() is called. The replies awaited in handle() can pull
            // events off the socket into xcb's queue, and poll() would not report those.
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                // Taken before handle(), whose round trips to the X server would otherwise be
                // added to the start's time.
                const Clock::time_point now = Clock::now();
                const bool done = handle(event, pid);
                free(event);
                if (done) {
                    *when = now;
                    return true;
                }
            }
            // On a broken connection the socket would keep waking poll() and the loop would spin
            // until the time limit.
            if (xcb_connection_has_error(m_c))
                return false;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            poll(&fd, 1, int(left));
        }
    }

private:
    // What is known of one top-level window. missedExpose is settled at its creation, mapped and
    // pid at its mapping; pid is -1 until then or when the window names none.
    struct Window
    {
        bool mapped = false;
        bool missedExpose = false;
        pid_t pid = -1;
    };

    pid_t pidOf(xcb_window_t window)
    {
        // Asks for one 32-bit value. A missing property or a window that is already gone leaves
        // -1, which matches no started process.
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
        free(reply);
        return pid;
    }

    bool handle(xcb_generic_event_t *event, pid_t pid)
    {
        // The top bit marks events sent by another client; without it the type can be compared, so
        // 0x8c reads as 12, an exposure.
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent != m_root)
                return false;
            const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
            // Selected before the state is asked for. The other way round, a window mapped between
            // the two requests would show as unmapped and its exposure would still be lost.
            xcb_change_window_attributes(m_c, e->window, XCB_CW_EVENT_MASK, &mask);
            // When the window was mapped before the mask took effect its
            // first exposure went by unseen: its map stands for it.
            xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
                m_c, xcb_get_window_attributes(m_c, e->window), nullptr);
            m_windows[e->window].missedExpose =
                attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
            free(attributes);
            return false;
        }
        case XCB_MAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (e->event != m_root)
                return false;
            Window &w = m_windows[e->window];
            w.mapped = true;
            // Read here and not at creation, because a client can set the property only on a
            // window that already exists.
            w.pid = pidOf(e->window);
            if (w.pid == pid && w.missedExpose) {
                ++m_missed;
                return true;
            }
            return false;
        }
        case XCB_EXPOSE: {
            auto *e = reinterpret_cast<xcb_expose_event_t *>(event);
            // Looks up without inserting, so an unknown window adds no entry. The exposure ends
            // the wait only after this process's window was reported as mapped.
            const auto found = m_windows.find(e->window);
            return found != m_windows.end() && found->second.mapped && found->second.pid == pid;
        }
        default:
            return false;
        }
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    std::map<xcb_window_t, Window> m_windows;

public:
    // Counts over all starts, the warm-up ones included, as waitFor() does not reset it; main()
    // reports it at the end.
    int m_missed = 0;
};

MapWatcher *g_watcher = nullptr;

// Asks the process to end, looks every 10 ms up to 1000 times (about 10 seconds), then kills it.
// It returns only once the process is reaped, so the next start does not meet a running instance.
void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts the program and waits for its window; seconds, or < 0 on failure.
// With `lingerSeconds` the program runs on that long after its window showed.
double startOnce(const std::string &program, int lingerSeconds = 0)
{
    // posix_spawn() wants writable pointers and a null at the end. They point into the strings of
    // g_world->env, which must not change until the call is done.
    std::vector<char *> env;
    for (std::string &line : g_world->env)
        env.push_back(&line[0]);
    env.push_back(nullptr);
    std::string path = program;
    char *args[] = {&path[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The program's own output would only cloud the table.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Read after the preparations, so that only the spawn itself and what follows is timed.
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    Clock::time_point shown;
    // A window that appears before this call is not lost: the watcher's connection is already
    // listening and its events wait there.
    const bool ok = g_watcher->waitFor(pid, &shown);
    if (ok && lingerSeconds > 0)
        sleep(unsigned(lingerSeconds));
    // Also done after a timeout, so no process is left to disturb the next start.
    stop(pid);
    return ok ? std::chrono::duration<double>(shown - start).count() : -1;
}

void runStarts(benchmark::State &state, const std::string &program)
{
    for (auto _ : state) {
        const double seconds = startOnce(program);
        if (seconds < 0) {
            // The error marks the run as failed, and the loop has to be left by hand afterwards.
            state.SkipWithError("no window was mapped and exposed");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_Startup(benchmark::State &state) { runStarts(state, g_world->velmora); }
void BM_PlainStartup(benchmark::State &state) { runStarts(state, g_world->bare); }

} // namespace

int main(int argc, char **argv)
{
    // The two helper modes come first, since they are runs of the copied binary that must not
    // build a world of their own.
    if (argc >= 2 && std::strcmp(argv[1], "--prepare-world") == 0)
        return prepareWorld(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--phases") == 0)
        return measurePhases(argc, argv);

    const QString xvfb = findProgram(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        std::printf("bench_startup: skipped, Xvfb is missing\n");
        return 0;
    }
    for (const char *name : {"velmora", "velmora-sync-server", "velmora-bare-window"}) {
        if (!QFileInfo::exists(QStringLiteral(VELMORA_OUTPUT_DIR "/") + QLatin1String(name))) {
            std::printf("bench_startup: skipped, %s is not built\n", name);
            return 0;
        }
    }
    char self[4096];
    // readlink() writes no terminating zero, so one byte of the buffer is kept for it.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = 0;

    World world;
    // Declared after the world and so destroyed before it: the connection closes while Xvfb still
    // runs.
    MapWatcher watcher;
    g_world = &world;
    g_watcher = &watcher;
    if (!world.base.isValid() || !world.build(QString::fromLocal8Bit(self))) {
        std::fprintf(stderr, "bench_startup: cannot build the private world\n");
        return 1;
    }
    if (!world.startXvfb(xvfb) || !watcher.connect(world.display.toStdString())) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }
    if (!world.startServer())
        return 1;
    // Warm: one start of each before the clock counts. The program's logs
    // in by itself with the stored user, at the stand-in.
    const qint64 before = world.requestsFrom(0).size();
    // The program is left running 2 seconds longer, so that its login reaches the log before it is
    // stopped.
    if (startOnce(world.velmora, 2) < 0 || startOnce(world.bare) < 0) {
        std::fprintf(stderr, "bench_startup: a warm-up start showed no window\n");
        return 1;
    }
    if (!world.requestsFrom(before).contains("sync/login")) {
        std::fprintf(stderr, "bench_startup: the program did not log in with the stored user\n");
        return 1;
    }
    // One start per run with its own measured time; the number of starts comes from the
    // repetitions.
    for (auto *b : {benchmark::RegisterBenchmark("BM_Startup", BM_Startup),
                    benchmark::RegisterBenchmark("BM_PlainStartup", BM_PlainStartup)})
        b->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

    std::vector<char *> args(argv, argv + argc);
    char repetitions[48];
    // This buffer must live as long as args, which holds a plain pointer to it.
    std::snprintf(repetitions, sizeof repetitions, "--benchmark_repetitions=%d", kStartRepetitions);
    bool given = false;
    // Compares the 23 characters of the option's name, so any value after it counts as given and
    // the default of 10 is not added.
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!given)
        args.push_back(repetitions);
    BenchPairs::initialize(int(args.size()), args.data());
    const bool ok = BenchPairs::pass(std::string());
    benchmark::Shutdown();
    std::printf("\nA start's steps in-process (the same steps as the program, timed from the "
                "application object):\n");
    std::fflush(stdout);
    // Done after the measured starts, so these runs cannot overlap them; three of them show how
    // far the figures vary.
    for (int i = 0; i < 3; ++i)
        world.runPhases();
    if (watcher.m_missed > 0)
        std::printf("%d start(s) stopped at the map: the window was mapped before its exposure "
                    "could be watched\n",
                    watcher.m_missed);
    return ok ? 0 : 1;
}
