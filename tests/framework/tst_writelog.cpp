/*
 * Writes trace records and compares the log in the temporary folder byte by byte: its name, the
 * record layout, the cut of long lines and the move to a second file once the first reaches 8192
 * bytes. Both files are removed before each test, as leftovers would change the contents and sizes
 * compared.
 */
#include "vetestmain.h"
#include "writelog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// The trace file in the temporary folder and its roll-over.
class TestWriteLog : public QObject
{
    Q_OBJECT

    QString first() const { return traceFilePath(QCoreApplication::applicationFilePath()); }
    QString second() const
    {
        QString p = first();
        // Only the last 1 in the path is the generation number; a 1 in the folder or program name
        // comes earlier and is kept.
        p.replace(p.lastIndexOf('1'), 1, '2');
        return p;
    }
    // A missing file reads as empty, so tests that care about the difference ask QFile::exists.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void fill(const QString &path, int size)
    {
        QFile f(path);
        // A failure here is recorded but only leaves this helper; the calling test runs on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(size, 'x'));
    }

private slots:
    void init()
    {
        QFile::remove(first());
        QFile::remove(second());
    }

    void pathNamedByProgram()
    {
        QCOMPARE(first(), QDir::tempPath() + "/" +
                              QFileInfo(QCoreApplication::applicationFilePath()).fileName() +
                              ".1.log");
        QCOMPARE(traceFilePath("/Velmora.app/Contents/MacOS/Velmora"),
                 QDir::tempPath() + "/Velmora.1.log");
        // A path without a slash and the bare /x both give an empty result, not a file name.
        QVERIFY(traceFilePath("noslash").isEmpty());
        QVERIFY(traceFilePath("/x").isEmpty());
    }

    void recordHeaderAndMessage()
    {
        // The macro puts a header with source file, line and time before the message, whereas
        // WriteLog adds the message alone.
        VE_TRACE(QStringLiteral("100% done"));
        WriteLog(QString());
        const QList<QByteArray> lines = read(first()).split('\n');
        QCOMPARE(lines.size(), 4); // header, message, empty message, end
        QVERIFY2(QRegularExpression("^tests/framework/tst_writelog\\(\\d+\\) : "
                                    "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d 00000000$")
                     .match(QString::fromLatin1(lines[0]))
                     .hasMatch(),
                 lines[0].constData());
        QCOMPARE(lines[1], QByteArray("100% done"));
        QCOMPARE(lines[2], QByteArray());
    }

    void messageIsNeverAFormat_data()
    {
        QTest::addColumn<QString>("text");
        // Used as a printf format, this text would read and write through arguments that were
        // never passed.
        QTest::newRow("percent s") << "%s%s%s%n";
        QTest::newRow("percent d") << "value %d %08x";
        QTest::newRow("lone percent") << "%";
    }
    void messageIsNeverAFormat()
    {
        QFETCH(QString, text);
        WriteLog(text);
        QCOMPARE(read(first()), text.toLatin1() + '\n');
    }

    void longLineCut()
    {
        WriteLog(QString(3000, 'a'));
        // 1023 characters and the line end make 1024 bytes; the rest of the message is dropped.
        QCOMPARE(read(first()), QByteArray(1023, 'a') + '\n');
    }

    void rollOver()
    {
        fill(first(), 8100);
        fill(second(), 50); // an old second generation is replaced, not appended to
        // 8100 bytes plus 99 and a line end make 8200. The size is checked after writing, so the
        // record that crosses the limit moves along with the old file, and the next one starts a
        // new file.
        WriteLog(QString(99, 'b'));
        QVERIFY(!QFile::exists(first()));
        QCOMPARE(read(second()).size(), 8200);
        QVERIFY(read(second()).endsWith(QByteArray(99, 'b') + '\n'));
        WriteLog(QStringLiteral("next"));
        QCOMPARE(read(first()), QByteArray("next\n"));
    }

    void belowLimitStays()
    {
        fill(first(), 8000);
        WriteLog(QString(190, 'c')); // 8191 bytes: one short of the limit
        QCOMPARE(read(first()).size(), 8191);
        QVERIFY(!QFile::exists(second()));
    }

    void linkNotFollowed()
    {
        const QString target = VeTestWorld::instance()->writeFile("victim.txt", "original");
        QVERIFY(QFile::link(target, first()));
        WriteLog(QStringLiteral("attack"));
        QCOMPARE(read(target), QByteArray("original"));
        // This removes the link itself, not the file it points to.
        QFile::remove(first());
    }
};

VE_TEST_MAIN(TestWriteLog)
#include "tst_writelog.moc"
