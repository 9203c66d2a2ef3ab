// A data folder that cannot be written: the program says so when it opens the
// user's file, and changes nothing there. File modes do not stop root, so the
// program runs as an unprivileged user (setpriv) when the test runs as root.
#include "vefixturedb.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// Name, size and SHA-256 of every file of the folder.
QStringList listing(const QString &folder)
{
    QStringList out;
    const QDir dir(folder);
    // Hidden and system entries are listed too, so a leftover lock or temporary file would count
    // as a change. Sorting by name lets two listings be compared entry by entry.
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                   QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::Name)) {
        QFile file(info.filePath());
        QByteArray hash;
        // An entry that cannot be read, such as a folder, keeps an empty hash but still appears
        // with its name and size.
        if (file.open(QIODevice::ReadOnly))
            hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
        out << info.fileName() + QLatin1Char(' ') + QString::number(info.size()) +
                   QLatin1Char(' ') + QString::fromLatin1(hash);
    }
    return out;
}

} // namespace

class TestReadOnlyFolder : public QObject
{
    Q_OBJECT

private slots:
    // Builds a valid user file, takes away the right to write to its folder, and lets the probe
    // try to open it. The exit code, the two messages and an unchanged listing together make up
    // the result.
    void folderThatCannotBeWritten()
    {
        const bool root = geteuid() == 0;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (root && setpriv.isEmpty())
            QSKIP("running as root without setpriv");
        // Below /tmp, so that the other user can reach it.
        QTemporaryDir base(QStringLiteral("/tmp/velmora-readonly-XXXXXX"));
        QVERIFY(base.isValid());
        const QFileDevice::Permissions open =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
            QFileDevice::ExeOther;
        // QTemporaryDir makes a folder that only its owner can enter; another user needs read and
        // execute rights to get to the probe and the data.
        QVERIFY(QFile::setPermissions(base.path(), open));
        const QString home = base.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home));
        // The home folder is writable for everyone, so the data folder is the one place here where
        // writing is refused.
        QVERIFY(QFile::setPermissions(home, open | QFileDevice::WriteGroup | QFileDevice::WriteOther));
        const QString data = base.path() + QStringLiteral("/data");
        QVERIFY(QDir().mkpath(data));
        const QString file = data + QStringLiteral("/velmora_u1_velmora-quenza.vdb");
        QVERIFY(veBuildFixtureDatabase(file));
        // The copy lies inside the opened folder, because the unprivileged user may have no way
        // into the build folder.
        const QString probe = VeTestWorld::copyProgram(
            QStringLiteral(VELMORA_TEST_BIN_DIR "/kill-probe"), base.path(), QStringLiteral("probe"));
        QVERIFY(!probe.isEmpty());
        // Only now, since the fixture had to be written first. The mode goes from 0755 to 0555,
        // which leaves nobody a write bit.
        QVERIFY(QFile::setPermissions(data, open & ~QFileDevice::WriteOwner));
        const QStringList before = listing(data);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings, caches and temporary files all go to the writable home, which keeps them from
        // failing first or touching the real user's folders.
        for (const char *name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(QLatin1String(name), home);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        // The two zeros fill the places where the kill loop passes its first unit and size.
        const QStringList args{QStringLiteral("open"), file, QStringLiteral("0"), QStringLiteral("0")};
        // Besides the user and group ids, the extra groups of root are dropped, since they could
        // still grant access.
        if (root)
            process.start(setpriv, QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                               probe} + args);
        else
            process.start(probe, args);
        QVERIFY(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 3);
        QVERIFY2(out.contains(QStringLiteral("open %1 failed.").arg(file)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("The folder %1 cannot be written.").arg(data)),
                 qPrintable(out));
        // Names, sizes and contents must all match, so even a journal file left beside the
        // database would fail here.
        QCOMPARE(listing(data), before);
        // The owner gets the write right back, without which QTemporaryDir could not delete the
        // files inside when it goes out of scope.
        QFile::setPermissions(data, open);
    }
};

VE_TEST_MAIN(TestReadOnlyFolder)
#include "tst_readonlyfolder.moc"
