/*
 * Checks how the single-instance socket is named, how real processes hand over to each other, and
 * how the file lock behind it acts. The process tests start a probe program as primary, run it
 * again with the same id so that it passes its arguments on and prints "secondary", and finally
 * send "quit" to make the primary exit. Each of them uses its own id and so its own socket, which
 * keeps one test's leftovers away from the next.
 */
#include "qtlocalpeer.h"
#include "qtlockedfile.h"
#include "vetestmain.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

// CRC-16/X-25 written out, to pin the socket name independently of qChecksum.
quint16 crcX25(const QByteArray &data)
{
    // The register starts at all ones, takes each byte lowest bit first with the reversed
    // polynomial 0x8408, and is inverted at the end. The text "123456789" gives 0x906e, and empty
    // input gives 0.
    quint16 crc = 0xFFFF;
    for (const char ch : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and flip the upper half of crc too.
        crc ^= quint8(ch);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

QString probe()
{
    return veTestBinDir() + QStringLiteral("/single-probe");
}

// Starts a primary instance and waits for its "primary <socket>" line.
QString startPrimary(QProcess &p, const QString &id)
{
    p.start(probe(), {id});
    if (!p.waitForReadyRead(10000))
        return QString();
    // Takes the first line only; what the primary prints later stays in p for the caller. An empty
    // result means that it did not start as primary in time.
    const QByteArray line = p.readLine().trimmed();
    if (!line.startsWith("primary "))
        return QString();
    // "primary " is 8 characters long, so the rest of the line is the socket name.
    return QString::fromLatin1(line.mid(8));
}

// The id goes first, as in startPrimary, so both processes work out the same socket.
QByteArray runSecond(const QString &id, const QStringList &args)
{
    return veRunProgram(probe(), QStringList{id} + args, 20000).trimmed();
}

// Waits after the kill so that the process is gone before its QProcess is destroyed; a process
// that has already ended is left alone.
void stop(QProcess &p)
{
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
}

} // namespace

// Single instance between real processes.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    // The prefix is the first six ASCII letters of the id with everything else skipped:
    // "a1b2-c3d4e5f6" gives "abcdef", and "en" is too short to be cut.
    void socketName_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("main program") << "Velmora-for-mac"
                                      << "Velmor";
        QTest::newRow("updater") << "Velmora-for-mac_update"
                                 << "Velmor";
        QTest::newRow("digits dropped") << "a1b2-c3d4e5f6"
                                        << "abcdef";
        QTest::newRow("short") << "en"
                               << "en";
    }
    void socketName()
    {
        QFETCH(QString, id);
        QFETCH(QString, prefix);
        // Both numbers are lower-case hex without padding, so a checksum of 0x00a1 appears as
        // "a1". The user id keeps the sockets of different users apart.
        const QString expected = QString("qtsingleapp-%1-%2-%3")
                                     .arg(prefix)
                                     .arg(crcX25(id.toUtf8()), 0, 16)
                                     .arg(::getuid(), 0, 16);
        QCOMPARE(QtLocalPeer::socketNameFor(id), expected);
    }

    void emptyIdStandsForTheProgramFile()
    {
        // The program's full path is the id; the letters of its file name
        // (not of the whole path) make the prefix.
        QtLocalPeer peer(nullptr, QString());
        const QString path = QCoreApplication::applicationFilePath();
        QCOMPARE(peer.applicationId(), path);
        // A file named tst_singleinstance would give "tstsin". The ranges are spelled out because
        // QChar::isLetter would also accept letters outside ASCII.
        QString letters;
        for (const QChar c : QFileInfo(path).fileName()) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
                letters += c;
        }
        const QString expected = QString("qtsingleapp-%1-%2-%3")
                                     .arg(letters.left(6))
                                     .arg(crcX25(path.toUtf8()), 0, 16)
                                     .arg(::getuid(), 0, 16);
        QCOMPARE(peer.socketName(), expected);
    }

    // Both ids shorten to "Velmor" and share the user id, so the checksum alone keeps the updater
    // from reaching the main program.
    void sameLettersDifferentSockets()
    {
        QVERIFY(QtLocalPeer::socketNameFor("Velmora-for-mac") !=
                QtLocalPeer::socketNameFor("Velmora-for-mac_update"));
    }

    void secondStartSendsItsCommandLine()
    {
        const QString id = "Velmora-test-msg";
        QProcess primary;
        QVERIFY(!startPrimary(primary, id).isEmpty());
        QCOMPARE(runSecond(id, {"a", "b"}), QByteArray("secondary"));
        QTRY_VERIFY(primary.canReadLine());
        // Waits for both output lines with peek, which leaves them in the buffer for the two
        // readLine calls below.
        QTRY_COMPARE(primary.bytesAvailable() > 0 && primary.peek(4096).count('\n') >= 2, true);
        // The message is the id, three dashes, then the whole command line joined by commas, with
        // the program path first: "Velmora-test-msg---<path>,Velmora-test-msg,a,b".
        const QByteArray expected = (id + "---" + probe() + "," + id + ",a,b").toUtf8();
        QCOMPARE(primary.readLine().trimmed(), "cmd:" + expected);
        QCOMPARE(primary.readLine().trimmed(), "recv:" + expected);
        QCOMPARE(runSecond(id, {"quit"}), QByteArray("secondary"));
        QVERIFY(primary.waitForFinished(10000));
    }

    void recoversAfterCrash()
    {
        const QString id = "Velmora-test-crash";
        QProcess first;
        const QString socket = startPrimary(first, id);
        QVERIFY(!socket.isEmpty());
        ::kill(pid_t(first.processId()), SIGKILL);
        // The lock is released only when the killed process is really gone; started sooner, the
        // next one could still find it held and come up as secondary.
        first.waitForFinished();
        // The socket file and the lock file stay behind; the lock died with the process.
        QProcess next;
        // The newcomer must be primary and on the same name, so the stale socket file may not
        // block listening.
        QCOMPARE(startPrimary(next, id), socket);
        QCOMPARE(runSecond(id, {"quit"}), QByteArray("secondary"));
        QVERIFY(next.waitForFinished(10000));
    }

    // A message opens with a four-byte length, highest byte first. The oversize row announces
    // 0x00100000, or 1048576 bytes, and has to be cut off early; the others leave the primary
    // waiting for bytes that never come.
    void misbehavingClientsAreBounded_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("silent") << QByteArray() << false;
        // The size is passed explicitly because a zero byte would otherwise end the string.
        QTest::newRow("short length") << QByteArray("\x00\x00", 2) << false;
        QTest::newRow("oversize") << QByteArray("\x00\x10\x00\x00", 4) << true;
        // Announces 16 bytes but brings 3. The literal is split because a, b and c are hex digits
        // and would be read as part of \x10.
        QTest::newRow("truncated body") << QByteArray("\x00\x00\x00\x10"
                                                      "abc",
                                                      7)
                                        << false;
    }
    void misbehavingClientsAreBounded()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, dropped);
        const QString id = QString("Velmora-test-bad-") + QTest::currentDataTag();
        QProcess primary;
        const QString socketName = startPrimary(primary, id);
        QVERIFY(!socketName.isEmpty());

        QLocalSocket bad;
        bad.connectToServer(socketName);
        QVERIFY(bad.waitForConnected(5000));
        bad.write(payload);
        bad.flush();

        // The primary instance keeps serving others while the bad client hangs on.
        QCOMPARE(runSecond(id, {"x"}), QByteArray("secondary"));
        QTRY_VERIFY(primary.peek(4096).contains("recv:"));

        // An oversize length must be refused within 3 seconds, well apart from the general time
        // limit that the next wait allows for. That wait passes at once if the socket is already
        // closed.
        if (dropped)
            QTRY_COMPARE_WITH_TIMEOUT(bad.state(), QLocalSocket::UnconnectedState, 3000);
        // Every connection has a bounded time to deliver its message.
        QTRY_COMPARE_WITH_TIMEOUT(bad.state(), QLocalSocket::UnconnectedState,
                                  QtLocalPeer::ReceiveTimeoutMs + 3000);
        // The fragment must not surface as a message. Only peek was used before, so readAll still
        // sees the output from the start.
        QVERIFY(!primary.readAll().contains("abc"));
        QCOMPARE(runSecond(id, {"quit"}), QByteArray("secondary"));
        QVERIFY(primary.waitForFinished(10000));
        stop(primary);
    }

    void lockedFile()
    {
        const QString path = QDir::tempPath() + "/locked-test";
        QtLP_Private::QtLockedFile file(path);
        // ignoreMessage also makes the test fail if the warning does not come, so each refusal is
        // checked together with its message.
        QTest::ignoreMessage(QtWarningMsg, "QtLockedFile::lock(): file is not opened");
        QVERIFY(!file.lock(QtLP_Private::QtLockedFile::WriteLock, false));
        QTest::ignoreMessage(QtWarningMsg, "QtLockedFile::open(): Truncate mode not allowed.");
        QVERIFY(!file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.lock(QtLP_Private::QtLockedFile::ReadLock, false));
        QCOMPARE(file.lockMode(), QtLP_Private::QtLockedFile::ReadLock);
        // A read lock can be turned into a write lock without unlocking in between.
        QVERIFY(file.lock(QtLP_Private::QtLockedFile::WriteLock, false));
        QVERIFY(file.unlock());
        QVERIFY(!file.isLocked());

        // Held by another process: refused at once and without a warning.
        QProcess other;
        const QString id = "Velmora-test-lock";
        QVERIFY(!startPrimary(other, id).isEmpty());
        // Built with the other process's id to learn the lock file's path; it does not compete for
        // the lock until isClient is called.
        QtLocalPeer peer(nullptr, id);
        QtLP_Private::QtLockedFile held(peer.lockFileName());
        QVERIFY(held.open(QIODevice::ReadWrite));
        QVERIFY(!held.lock(QtLP_Private::QtLockedFile::WriteLock, false));
        QVERIFY(peer.isClient());
        QCOMPARE(runSecond(id, {"quit"}), QByteArray("secondary"));
        QVERIFY(other.waitForFinished(10000));
        // The same handle that was refused now gets the lock, so it was the other process that
        // held it and its exit set it free.
        QVERIFY(held.lock(QtLP_Private::QtLockedFile::WriteLock, false));
    }
};

VE_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
