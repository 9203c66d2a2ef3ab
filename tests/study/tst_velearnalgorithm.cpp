#include "velearnalgorithm.h"
#include "vetestmain.h"

#include "apppref.h"
#include "veclock.h"

#include <QDateTime>
#include <QStringList>

namespace {

const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// Runs a script against a fresh scheduler and records what it says, in
// order. Steps: "size N" (setSize + init), "n" (next, logged as "next X"),
// "p1" "p0" "p-1" "p2" "p7" (pass), "+S" (clock forward S seconds),
// "move I" (moveTo), "stop".
class Script
{
public:
    explicit Script(VeLearnAlgorithm &algorithm) : a(algorithm)
    {
        QObject::connect(&a, &VeLearnAlgorithm::addItem, [this](int i, int c) {
            log << QStringLiteral("add %1 %2").arg(i).arg(c);
        });
        QObject::connect(&a, &VeLearnAlgorithm::removeItem,
                         [this](int i) { log << QStringLiteral("remove %1").arg(i); });
        QObject::connect(&a, &VeLearnAlgorithm::passed, [this](uint i, int code, int fails) {
            log << QStringLiteral("passed %1 %2 %3").arg(i).arg(code).arg(fails);
        });
        QObject::connect(&a, &VeLearnAlgorithm::finishStudy,
                         [this] { log << QStringLiteral("finish"); });
    }

    void run(const QString &script)
    {
        for (const QString &raw : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString step = raw.trimmed();
            if (step.startsWith(QLatin1String("size "))) {
                a.setSize(step.mid(5).toUInt());
                a.init();
            } else if (step == QLatin1String("n")) {
                log << QStringLiteral("next %1").arg(a.next());
            } else if (step.startsWith(QLatin1Char('p'))) {
                a.pass(step.mid(1).toInt());
            } else if (step.startsWith(QLatin1Char('+'))) {
                VeClock::advance(step.mid(1).toInt());
            } else if (step.startsWith(QLatin1String("move "))) {
                a.moveTo(step.mid(5).toInt());
            } else if (step == QLatin1String("stop")) {
                a.stop();
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
        }
    }

    VeLearnAlgorithm &a;
    QStringList log;
};

QString joined(const QStringList &parts)
{
    return parts.join(QLatin1Char('|'));
}

} // namespace

class TestLearnAlgorithm : public QObject
{
    Q_OBJECT
private slots:
    void init() { VeClock::setFixedTime(kStart); }
    void cleanupTestCase() { VeClock::setFixedTime(QDateTime()); }

    void scenarios_data();
    void scenarios();
    void windowOfThirtyFiveRefillsOneByOne();
    void resultsOfAnswers();
    void failedOnlyItemIsShownAtOnce();
    void nextPageLoadedFromFinishIsLeftAlone();
};

void TestLearnAlgorithm::scenarios_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty page") << "size 0; n; p1; p0; p-1; stop"
                                << "add 0 0|next -1";

    // Item 0 fails, 1 and 2 pass and come back for another look; once the
    // failed item is answered right after its re-show the page is done, and
    // stop() reports it as failed.
    QTest::newRow("three items")
        << "size 3; n; p0; n; p1; n; p1; +6; n; p1; stop"
        << "add 0 3|next 0|next 1|passed 1 1 0|remove 1|add 1 1|next 2|passed 2 1 0|remove 2|"
           "add 2 1|next 0|finish|passed 0 0 1";

    // A failure comes back when its 5 s are over, not at the 5th second;
    // then 15 s after the first and 30 s after the second right answer; the
    // third right answer finishes it with its fail count.
    QTest::newRow("re-show schedule")
        << "size 25; n; p0; +6; n; p1; n; p1; n;" // next 1, next 0, next 2
           "+14; p1; n;"                          // T+20: 0 due at T+21, not yet
           "+1; p1; n;"                           // T+21: not strictly earlier
           "+1; p1; n; p1; n;"                    // T+22: due; second right: +30
           "+30; p1; n;"                          // T+52: not yet
           "+1; p1; n; p1"                        // T+53: due, third right
        << "add 0 20|next 0|next 1|passed 1 1 0|remove 1|add 20 1|next 0|next 2|"
           "passed 2 1 0|remove 2|add 21 1|next 3|"
           "passed 3 1 0|remove 3|add 22 1|next 4|"
           "passed 4 1 0|remove 4|add 23 1|next 0|next 5|"
           "passed 5 1 0|remove 5|add 24 1|next 6|"
           "passed 6 1 0|remove 6|next 0|passed 0 1 1|remove 0";

    QTest::newRow("due failure beats the window, first failed first")
        << "size 25; n; p0; n; p0; n; +6; n"
        << "add 0 20|next 0|next 1|next 2|next 0";

    QTest::newRow("skip emits no passed") << "size 21; n; p-1; n"
                                          << "add 0 20|next 0|remove 0|add 20 1|next 1";

    QTest::newRow("skipping the last item finishes the page") << "size 1; n; p-1"
                                                              << "add 0 1|next 0|remove 0|finish";

    QTest::newRow("hand mark after two failures")
        << "size 25; n; p0; p0; p2"
        << "add 0 20|next 0|passed 0 2 2|remove 0|add 20 1";

    // Nothing is due and the failed item has no right answer yet: the item
    // on screen stays.
    QTest::newRow("nothing due keeps the current item")
        << "size 2; n; p0; n; p1; n"
        << "add 0 2|next 0|next 1|passed 1 1 0|remove 1|add 1 1|next 1";

    // With few items in flight each finished one brings a passed one back;
    // the page still ends when every position is passed or skipped.
    QTest::newRow("brought-back items do not hold the page open")
        << "size 3; n; p1; n; p1; n; p-1"
        << "add 0 3|next 0|passed 0 1 0|remove 0|add 0 1|next 1|passed 1 1 0|remove 1|add 1 1|"
           "next 2|remove 2|finish";

    QTest::newRow("unknown codes and moves outside the page change nothing")
        << "size 3; n; p7; p-2; move 3; move -1; p1; move 2; p1"
        << "add 0 3|next 0|passed 0 1 0|remove 0|add 0 1|passed 2 1 0|remove 2|add 2 1";
}

void TestLearnAlgorithm::scenarios()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    VeLearnAlgorithm algorithm;
    Script s(algorithm);
    s.run(script);
    QCOMPARE(joined(s.log), expected);
}

void TestLearnAlgorithm::windowOfThirtyFiveRefillsOneByOne()
{
    VeLearnAlgorithm algorithm;
    Script s(algorithm);
    s.run("size 35");
    QCOMPARE(joined(s.log), QStringLiteral("add 0 20"));
    for (int i = 0; i < 15; ++i) {
        s.log.clear();
        const int shown = algorithm.next();
        QCOMPARE(shown, i);
        // Every other item is skipped: both let exactly one new item in.
        algorithm.pass(i % 2 ? -1 : 1);
        QStringList expected;
        if (i % 2 == 0)
            expected << QStringLiteral("passed %1 1 0").arg(i);
        expected << QStringLiteral("remove %1").arg(i) << QStringLiteral("add %1 1").arg(20 + i);
        QCOMPARE(joined(s.log), joined(expected));
    }
    // Every position has entered the window; the next finished item adds none.
    s.log.clear();
    algorithm.next();
    algorithm.pass(1);
    QCOMPARE(joined(s.log), QStringLiteral("passed 15 1 0|remove 15"));
    QCOMPARE(algorithm.activeItems().size(), std::size_t(19));
}

void TestLearnAlgorithm::resultsOfAnswers()
{
    AppPref::instance()->setTimeDiff(100);
    VeLearnAlgorithm algorithm;
    algorithm.setSize(25);
    algorithm.init();
    const uint learnNow = uint(kStart.toSecsSinceEpoch()) + 100;

    QCOMPARE(algorithm.next(), 0);
    algorithm.pass(0);
    const MEMORIZE_ITEM &failed = algorithm.items[0];
    QCOMPARE(failed.failCount, 1);
    QCOMPARE(failed.reshowTime, int(kStart.toSecsSinceEpoch()) + 5);
    QCOMPARE(failed.repassCount, 0);
    QCOMPARE(failed.learnTime, learnNow);

    QCOMPARE(algorithm.next(), 1);
    algorithm.pass(-1);
    QCOMPARE(algorithm.items[1].learnTime, 0u); // skipped unanswered: never saved

    QCOMPARE(algorithm.next(), 2);
    VeClock::advance(3);
    algorithm.pass(1);
    QCOMPARE(algorithm.items[2].learnTime, learnNow + 3);
    QCOMPARE(algorithm.items[2].failCount, 0);
    QCOMPARE(algorithm.passedItems(), std::vector<int>{2});
    QCOMPARE(algorithm.skippedItems(), std::vector<int>{1});
    QCOMPARE(algorithm.failedItems(), std::vector<int>{0});

    algorithm.moveTo(0);
    algorithm.pass(2);
    QCOMPARE(algorithm.items[0].repassCount, 3);
    QVERIFY(algorithm.failedItems().empty());
    AppPref::instance()->setTimeDiff(0);
}

void TestLearnAlgorithm::failedOnlyItemIsShownAtOnce()
{
    VeLearnAlgorithm algorithm;
    Script s(algorithm);
    s.run("size 1; n; p0; n");
    QCOMPARE(joined(s.log), QStringLiteral("add 0 1|next 0|next 0"));
    QVERIFY(!algorithm.allStudied());
    s.run("p1");
    QVERIFY(algorithm.allStudied());
    s.run("stop");
    QCOMPARE(joined(s.log), QStringLiteral("add 0 1|next 0|next 0|finish|passed 0 0 1"));
    QCOMPARE(algorithm.items[0].repassCount, -1);
    QCOMPARE(algorithm.items[0].failCount, 1);
}

void TestLearnAlgorithm::nextPageLoadedFromFinishIsLeftAlone()
{
    VeLearnAlgorithm algorithm;
    Script s(algorithm);
    // The owner starts a page of five while the last item of a page of two
    // is being finished.
    QObject::connect(&algorithm, &VeLearnAlgorithm::finishStudy, [&] {
        algorithm.setSize(5);
        algorithm.init();
    });
    s.run("size 2; n; p-1; n; p1");
    QCOMPARE(joined(s.log), QStringLiteral("add 0 2|next 0|remove 0|next 1|passed 1 1 0|"
                                           "remove 1|finish|add 0 5"));
    QCOMPARE(algorithm.activeItems(), (std::vector<int>{0, 1, 2, 3, 4}));
    QCOMPARE(algorithm.currentIndex(), -1);
    QVERIFY(algorithm.passedItems().empty());
    QCOMPARE(algorithm.next(), 0);
}

VE_TEST_MAIN(TestLearnAlgorithm)
#include "tst_velearnalgorithm.moc"
