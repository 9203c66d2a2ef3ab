/*
 * Checks where a log message ends up: in the newLog signal, in debug.log in the working directory,
 * or on standard error. The tests set a level and the show_log preference, send a message, then
 * compare what a QSignalSpy and debugLog() saw. VeLog and AppPref are singletons shared by the
 * whole run, so init() puts level, preference and file back before each test function and data
 * row. Messages from Qt's own logging macros are followed too, with standard error redirected for
 * the duration of one call.
 */
#include "apppref.h"
#include "velog.h"
#include "vetestmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so a check for "nothing logged" holds
// whether debug.log is absent or empty.
QString debugLog()
{
    QFile file(QStringLiteral("debug.log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Runs fn with standard error sent to a file; returns what was written.
template <typename Fn> QByteArray captureStderr(Fn fn)
{
    // Text still buffered from earlier output must leave before the descriptor is switched, or it
    // would land in the captured file.
    fflush(stderr);
    QTemporaryFile file;
    file.open();
    // The duplicate keeps the real standard error reachable while descriptor and file are joined;
    // it is restored and closed below.
    const int saved = dup(fileno(stderr));
    dup2(file.handle(), fileno(stderr));
    fn();
    // The flush has to come before the descriptor is restored, otherwise buffered output of fn
    // would go to the real standard error and be missing from the result.
    fflush(stderr);
    dup2(saved, fileno(stderr));
    close(saved);
    file.seek(0);
    return file.readAll();
}

// Shape of a time stamp such as 2024-01-31 08:05:09. It checks digits and separators only, not the
// actual time.
const char kStamp[] = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";

} // namespace

class TestVeLog : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // debug.log is appended to across messages, so a leftover file would let text from an
        // earlier case satisfy or break the checks of the next one.
        QFile::remove(QStringLiteral("debug.log"));
        VeLog::instance()->setLogLevel(VeLog::VELOG_NONE);
        AppPref::instance()->setValue(QStringLiteral("show_log"), true);
    }

    void startsSilent()
    {
        QSignalSpy spy(VeLog::instance(), &VeLog::newLog);
        veErrorLog(QStringLiteral("before any level"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(debugLog().isEmpty());
    }

    void levelFilter_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("accepted");
        const char *kinds[] = {"error", "general", "verbose"};
        for (int level = 0; level <= 3; ++level) {
            for (int kind = 1; kind <= 3; ++kind) {
                // Levels 0 to 3 against kinds 1 to 3 give twelve rows. A kind passes when it is
                // not above the level: level 2 accepts error (1) and general (2) but not verbose
                // (3).
                QTest::addRow("level%d-%s", level, kinds[kind - 1])
                    << level << kind << (kind <= level);
            }
        }
    }

    void levelFilter()
    {
        QFETCH(int, level);
        QFETCH(int, kind);
        QFETCH(bool, accepted);
        VeLog::instance()->setLogLevel(static_cast<VeLog::VELOG_LEVEL>(level));
        QSignalSpy spy(VeLog::instance(), &VeLog::newLog);
        const QString text = QStringLiteral("message %1/%2").arg(level).arg(kind);
        if (kind == 1)
            veErrorLog(text);
        else if (kind == 2)
            veGeneralLog(text);
        else
            veVerboseLog(text);
        QCOMPARE(spy.count(), accepted ? 1 : 0);
        QCOMPARE(debugLog().contains(text), accepted);
    }

    void lineForms()
    {
        VeLog::instance()->setLogLevel(VeLog::VELOG_VERBOSE);
        QSignalSpy spy(VeLog::instance(), &VeLog::newLog);
        veErrorLog(QStringLiteral("broken"));
        veGeneralLog(QStringLiteral("fine"));
        veVerboseLog(QStringLiteral("chatty"));
        QCOMPARE(spy.count(), 3);
        // An error is a complete red list item, while the two other kinds are plain text ended by
        // a line break tag. The anchors make stray text around the line fail the match.
        const QRegularExpression error(
            QStringLiteral("^<li style=\"color:red;\">%1 : broken</li>$").arg(kStamp));
        const QRegularExpression general(QStringLiteral("^%1 : fine<br>$").arg(kStamp));
        const QRegularExpression verbose(QStringLiteral("^%1 : chatty<br>$").arg(kStamp));
        QVERIFY2(error.match(spy.at(0).at(0).toString()).hasMatch(),
                 qPrintable(spy.at(0).at(0).toString()));
        QVERIFY(general.match(spy.at(1).at(0).toString()).hasMatch());
        QVERIFY(verbose.match(spy.at(2).at(0).toString()).hasMatch());

        // debug.log: date, " : ", the text in quotation marks and one space.
        const QStringList lines = debugLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(QRegularExpression(QStringLiteral("^%1 : \"broken\" $").arg(kStamp))
                    .match(lines.at(0))
                    .hasMatch());
    }

    void markupIsEscaped()
    {
        VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
        QSignalSpy spy(VeLog::instance(), &VeLog::newLog);
        veGeneralLog(QStringLiteral("<img src=x onerror=\"alert(1)\"> & more"));
        QCOMPARE(spy.count(), 1);
        const QString line = spy.at(0).at(0).toString();
        QVERIFY(line.contains(
            QStringLiteral("&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; more")));
        // The signal carries HTML, so raw markup in a message would become part of the displayed
        // log.
        QVERIFY(!line.contains(QStringLiteral("<img")));
    }

    void showLogOffStillWritesFile()
    {
        // The preference governs the signal only; the level still decides about the file.
        AppPref::instance()->setValue(QStringLiteral("show_log"), false);
        VeLog::instance()->setLogLevel(VeLog::VELOG_GENERAL);
        QSignalSpy spy(VeLog::instance(), &VeLog::newLog);
        veGeneralLog(QStringLiteral("quiet"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(debugLog().contains(QStringLiteral("\"quiet\"")));
    }

    void lastLogIsEmpty() { QCOMPARE(VeLog::instance()->lastLog(100), QString()); }

    void warningsGoToStandardError_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("warning") << int(QtWarningMsg) << QByteArray("Warning: careful\n");
        QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray("Critical: careful\n");
        QTest::newRow("info") << int(QtInfoMsg) << QByteArray();
    }

    void warningsGoToStandardError()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, expected);
        VeLog::instance();
        const QByteArray err = captureStderr(
            [type] { customMessageHandler(static_cast<QtMsgType>(type), "careful"); });
        QCOMPARE(err, expected);
        // Warnings and critical messages go to standard error instead of the file, and the info
        // row expects neither output.
        QVERIFY(!debugLog().contains(QStringLiteral("careful")));
    }

    void installedHandlerRoutesQtMessages()
    {
        VeLog::instance();
        const QByteArray err = captureStderr([] { qWarning("from qt %d", 7); });
        QCOMPARE(err, QByteArray("Warning: from qt 7\n"));
        // The level is still VELOG_NONE from init(), yet this line is expected in the file: the
        // level filter does not apply to a plain qDebug. The printf form also adds no quotation
        // marks, unlike the logger's own lines.
        qDebug("plain debug");
        QVERIFY(debugLog().contains(QStringLiteral(" : plain debug")));
    }
};

VE_TEST_MAIN(TestVeLog)
#include "tst_velog.moc"
