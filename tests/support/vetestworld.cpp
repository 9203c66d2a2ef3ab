/*
 * Sets up a throwaway folder tree and points the process environment and current folder into it,
 * then offers helpers that make files, folders and program copies there. The constructor changes
 * state of the whole process and nothing restores it, so it has to run before code that reads
 * these variables. The folder outlives the object: its path goes into a list that an exit handler
 * works through.
 */
#include "vetestworld.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdlib>
#include <ctime>

namespace {
// Not owned: it points to the world built last, and that world's destructor clears it.
VeTestWorld *s_world = nullptr;

// The worlds' folders go at exit, after the static objects made while the
// program ran are gone: the settings store, say, writes its file when it is
// destroyed, and would otherwise make the folders anew after main returned.
QStringList *s_leftAtExit = nullptr;

void removeWorlds()
{
    if (!s_leftAtExit)
        return;
    for (const QString &path : qAsConst(*s_leftAtExit))
        QDir(path).removeRecursively();
    delete s_leftAtExit;
    s_leftAtExit = nullptr;
}

QString makeDir(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

VeTestWorld::VeTestWorld() : m_dir(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"))
{
    s_world = this;
    const QString r = m_dir.path();
    // The object dies when main returns, which is too early for the folder; removeWorlds() deletes
    // it instead.
    m_dir.setAutoRemove(false);
    // Later worlds in the same process only add to the list, so the exit handler is registered
    // once.
    if (!s_leftAtExit) {
        s_leftAtExit = new QStringList;
        std::atexit(removeWorlds);
    }
    s_leftAtExit->append(r);
    const QString home = makeDir(r + QStringLiteral("/home"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(makeDir(home + QStringLiteral("/.config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(makeDir(home + QStringLiteral("/.local/share"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(makeDir(home + QStringLiteral("/.cache"))));
    const QString runtime = makeDir(r + QStringLiteral("/runtime"));
    // The XDG rules ask for a runtime folder that only its owner can enter.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(makeDir(r + QStringLiteral("/tmp"))));
    qputenv("LC_ALL", "C.UTF-8");
    // A time zone set by the caller is kept, so a test can be run under another one.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "UTC");
    // Makes the C library take up the TZ value just set.
    tzset();
    QDir::setCurrent(makeDir(r + QStringLiteral("/work")));
}

VeTestWorld::~VeTestWorld()
{
    // An older world that ends must not clear the pointer to a newer one.
    if (s_world == this)
        s_world = nullptr;
}

VeTestWorld *VeTestWorld::instance()
{
    return s_world;
}

QString VeTestWorld::root() const
{
    return m_dir.path();
}

QString VeTestWorld::home() const
{
    return root() + QStringLiteral("/home");
}

QString VeTestWorld::tempDir() const
{
    return root() + QStringLiteral("/tmp");
}

QString VeTestWorld::workDir() const
{
    return root() + QStringLiteral("/work");
}

QString VeTestWorld::writeFile(const QString &relativePath, const QByteArray &content) const
{
    // An absolute path is used as it is, so it may lie outside the world.
    const QString path = QDir::isAbsolutePath(relativePath) ? relativePath
                                                            : root() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
    return path;
}

void VeTestWorld::makeTree(const QString &base, const QStringList &folders) const
{
    for (const QString &f : folders)
        QDir().mkpath(base + QLatin1Char('/') + f);
}

QString VeTestWorld::copyProgram(const QString &program, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(target);
    QFile::copy(program, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

QString VeTestWorld::newFolder(const QString &name) const
{
    const QString path = root() + QLatin1Char('/') + name;
    // Asking again for the same name empties the folder, so paths from the earlier call lose their
    // files.
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QByteArray veRunProgram(const QString &program, const QStringList &arguments, int timeoutMs,
                        const QString &workDir)
{
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, arguments);
    // This is also false when the program could not be started. After a timeout, the kill and
    // second wait let the process end before p is destroyed. The exit code is not looked at: a
    // program that fails by itself still has its output returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return QByteArray();
    }
    return p.readAllStandardOutput();
}

QString veTestBinDir()
{
#ifdef VELMORA_TEST_BIN_DIR
    return QStringLiteral(VELMORA_TEST_BIN_DIR);
#else
    return QString();
#endif
}
