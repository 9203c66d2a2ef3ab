// Killed with SIGKILL at seeded random moments while it saves study pages or
// applies sync replies, a program leaves each page and reply whole or absent:
// every one it reported is there, the one in flight is all there or not at
// all, the sync time moved only with a whole reply, offline rows stay, the
// kept memory counts equal the counted rows, the file passes integrity_check,
// and the next run goes on from it.
#include "../data/memfixture.h"
#include "keptcountsoracle.h"
#include "reliabilityunits.h"
#include "veclock.h"
#include "vetestmain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

using namespace MemFixture;

namespace {

using ReliabilityUnits::kReplyTimeBase;
// The sync time on record before the first reply. It stays the expected value for as long as no
// whole reply has landed, and the offline rows take their times from it.
const uint kFirstSyncTime = 1700000000u;

// What one look at the file found. An empty error means that it opened and passed the integrity
// check; the other fields are filled only once it has opened.
struct Check
{
    QString error;
    QMap<int, int> rows; // unit -> rows present
    uint memTs = 0;
    // Becomes -1 when the query gives no row, which can never equal a count of rows.
    int statNew = 0;
    // One hash over the offline rows, so that two looks at the file compare in a single step.
    QByteArray offline;
};

// Reads the file on a connection of its own, as a fresh program would.
Check readBack(const QString &path, const QString &prefix)
{
    Check c;
    {
        // The database and query objects live in this inner block because Qt wants them gone
        // before removeDatabase() drops the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        if (!db.open()) {
            c.error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next() ||
                q.value(0).toString() != QLatin1String("ok"))
                c.error = QStringLiteral("integrity_check: ") + q.value(0).toString();
            // With prefix "p" the id "p12-3" counts as one row of unit 12. The offline rows,
            // "off-0" and so on, do not match and stay out of the count.
            const QRegularExpression unit(QStringLiteral("^%1(\\d+)-\\d+$").arg(prefix));
            q.exec(QStringLiteral("SELECT krid FROM mems WHERE uid='u1'"));
            while (q.next()) {
                const QRegularExpressionMatch m = unit.match(q.value(0).toString());
                if (m.hasMatch())
                    ++c.rows[m.captured(1).toInt()];
            }
            q.exec(QStringLiteral("SELECT mem_ts FROM last_sync WHERE uid='u1'"));
            c.memTs = q.next() ? q.value(0).toUInt() : 0;
            q.exec(QStringLiteral("SELECT IFNULL(sum(new), 0) FROM allmemstats WHERE uid='u1'"));
            c.statNew = q.next() ? q.value(0).toInt() : -1;
            // The fixed order makes equal rows give an equal hash. The comma after each value
            // keeps 1 followed by 23 apart from 12 followed by 3.
            q.exec(QStringLiteral("SELECT krid, level, ts, sync FROM mems WHERE krid LIKE 'off-%' "
                                  "ORDER BY krid"));
            QCryptographicHash hash(QCryptographicHash::Sha256);
            while (q.next())
                for (int i = 0; i < 4; ++i)
                    hash.addData(q.value(i).toString().toUtf8() + ',');
            c.offline = hash.result();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return c;
}

} // namespace

class TestKillLoop : public QObject
{
    Q_OBJECT

private slots:
    // The size is the number of rows that a whole unit, a page or a reply, must have.
    void killedAnywhere_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kills");
        QTest::addColumn<int>("size");
        QTest::newRow("page save") << "save" << 40 << 60;
        QTest::newRow("sync apply") << "apply" << 30 << 400;
    }

    // Each round starts the probe on the same file, kills it, and compares what it reported with
    // what the file holds. The file is never rebuilt between rounds, so damage from an earlier
    // kill would show up in a later one.
    void killedAnywhere()
    {
        QFETCH(QString, mode);
        QFETCH(int, kills);
        QFETCH(int, size);
        const QString probe = QStringLiteral(VELMORA_TEST_BIN_DIR "/kill-probe");
        QVERIFY(QFileInfo(probe).isExecutable());
        const QString path = VeTestWorld::instance()->tempDir() + QStringLiteral("/kill-%1.vdb").arg(mode);
        // One clock for the due rows the kept counts and the oracle count.
        VeClock::setFixedTime(QDateTime::currentDateTimeUtc());
        QVERIFY(open(path));
        for (int i = 0; i < 5; ++i)
            exec("INSERT INTO mems (_id, uid, krid, kbid, level, ts, nrt, sync) "
                 "VALUES (?, ?, ?, ?, 3, ?, ?, 0)",
                 {QString(), kUser, QStringLiteral("off-%1").arg(i), kKbase, kFirstSyncTime + i,
                  kFirstSyncTime + 9000});
        exec("INSERT INTO last_sync (uid, mem_ts) VALUES (?, ?)", {kUser, kFirstSyncTime});
        // Closed here so that the probe has the file to itself; this process opens it again only
        // after a kill.
        VeDatabase::instance()->close();
        const QString prefix = mode == QLatin1String("save") ? QStringLiteral("p") : QStringLiteral("r");
        const QByteArray offline = readBack(path, prefix).offline;

        // The fixed seed repeats the random draws from run to run, though the moment of a kill
        // still depends on the measured time.
        QRandomGenerator random(33);
        int next = 1;
        int reported = 0, inFlightWhole = 0, inFlightAbsent = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(probe, {mode, path, QString::number(next), QString::number(size)});
            QVERIFY(process.waitForStarted());
            // Data can arrive in parts, so the loop waits until a whole line is there.
            while (!process.canReadLine())
                QVERIFY2(process.waitForReadyRead(20000), "the probe did not start");
            // This line is taken before the clock starts, so the start of the program does not
            // count as part of the first unit.
            QCOMPARE(process.readLine().trimmed(), QByteArray("ready 0"));
            // The first unit tells how long one takes in this build; the kill
            // comes at a random moment of the next three.
            QElapsedTimer unitTime;
            unitTime.start();
            while (!process.canReadLine())
                QVERIFY2(process.waitForReadyRead(60000), "the probe wrote nothing");
            const QByteArray first = process.readLine().trimmed();
            // At least 1, so that the range below is never empty. A unit of 2000 microseconds
            // gives a wait of 0 to 5999; one of 5 seconds would give up to 15, which is cut to 10.
            const qint64 unitUs = qMax<qint64>(1, unitTime.nsecsElapsed() / 1000);
            QThread::usleep(random.bounded(quint32(qMin<qint64>(3 * unitUs, 10000000))));
            process.kill();
            QVERIFY(process.waitForFinished(20000));
            // A crash exit shows that the signal ended the probe while it was still at work. A
            // probe that had finished by itself would fail here.
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);

            int last = first.split(' ').value(1).toInt();
            QCOMPARE(last, next);
            // Output written before the kill can still be read afterwards. The number in the last
            // line is the highest unit reported.
            for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
                if (!line.isEmpty())
                    last = line.split(' ').value(1).toInt();
            }
            // Starting at 5 with 7 as the last report makes three units: 7 - 5 + 1.
            reported += last - next + 1;
            const Check c = readBack(path, prefix);
            QVERIFY2(c.error.isEmpty(), qPrintable(c.error));
            QCOMPARE(c.offline, offline);
            int highest = 0;
            for (auto it = c.rows.cbegin(); it != c.rows.cend(); ++it) {
                // Applies to every unit in the file, those of earlier rounds included: a unit with
                // only some of its rows is a torn write.
                QVERIFY2(it.value() == size, qPrintable(QStringLiteral("%1 %2 has %3 of %4 rows")
                                                            .arg(mode).arg(it.key())
                                                            .arg(it.value()).arg(size)));
                highest = qMax(highest, it.key());
            }
            for (int unit = next; unit <= last; ++unit)
                QVERIFY2(c.rows.contains(unit), qPrintable(QStringLiteral("reported %1 lost").arg(unit)));
            // The unit after the last report may be there or not, since the kill can fall between
            // its commit and its report. Both outcomes are right and are only counted.
            c.rows.contains(last + 1) ? ++inFlightWhole : ++inFlightAbsent;
            if (mode == QLatin1String("save")) {
                // The statistics of a page come with its rows.
                int rows = 0;
                for (int n : c.rows)
                    rows += n;
                QCOMPARE(c.statNew, rows);
            } else {
                // The highest whole reply decides the time: with 7 as the highest unit it is the
                // base plus 7, and with none it is the first sync time.
                QCOMPARE(c.memTs, highest ? kReplyTimeBase + uint(highest) : kFirstSyncTime);
            }
            // Opening the file here also shows that the program itself, not just plain SQL, can go
            // on from it after the kill.
            QVERIFY(VeDatabase::instance()->openFile(path));
            const QString counts = veKeptCountDifferences();
            VeDatabase::instance()->close();
            QVERIFY2(counts.isEmpty(), qPrintable(QStringLiteral("after kill %1: %2 differ")
                                                      .arg(kill).arg(counts)));
            // Unit last + 1 may already be in the file, so it is passed over: after a last report
            // of 7 the next round starts at 9.
            next = last + 2;
        }
        qInfo("%s: %d kills, %d units reported whole, in flight at the kill: %d whole, %d absent",
              qPrintable(mode), kills, reported, inFlightWhole, inFlightAbsent);
        QVERIFY(reported > 0);
    }
};

VE_TEST_MAIN(TestKillLoop)
#include "tst_killloop.moc"
