/*
 * Drives the VeReminderController singleton with requests and checks which results come back, in
 * what order, on which thread and from which database file. Requests are bits: 1 brings task info,
 * 2 learn info, 4 the current kbase's rank counts and 8 those of the queued books. A Recorder
 * notes the results, while ReminderPasses can hold a pass open for requests made in the middle of
 * it and lists the bits of the passes run. The tests share one controller and depend on their
 * order: the first starts the thread and the last shuts it down.
 */
#include "homefixture.h"
#include "reminderpassfixture.h"
#include "veremindercontroller.h"
#include "vetestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>

#include <atomic>
#include <thread>

using namespace HomeFixture;

namespace {

// An id with no book behind it: a pass skips it without an event and goes on with the rest of the
// queue.
const QString kUnknownBook = QStringLiteral("bkffffffffffffffffffffff");

// Writes down every result of the counter thread as it reaches the GUI
// thread (queued, so in emission order).
class Recorder : public QObject
{
public:
    // One short text per result, such as "task:0" or "learn", so that a test can compare kind,
    // number and order in one go.
    QStringList events;
    QList<TASKMAP> tasks;
    QList<QList<int>> learn;
    // Keyed by book or kbase id. A later result for the same id replaces the earlier one.
    QMap<QString, RANK_COUNT_MAP> ranks;

    // The recorder is the context object of each connection, so the connections end when it is
    // deleted.
    explicit Recorder(VeReminderController *c)
    {
        // The number in the event is the size of the task map: "task:0" is a result that arrived
        // but held no tasks.
        connect(c, &VeReminderController::taskInfoChanged, this, [this](const QVariant &v) {
            tasks.append(v.value<TASKMAP>());
            events << QStringLiteral("task:%1").arg(tasks.last().size());
        });
        // The four figures stay in signal order, which countsMatchTheGuiThread reads as today's
        // study time, total study time, learned count and finished count.
        connect(c, &VeReminderController::learnInfoChanged, this, [this](int a, int b, int l, int f) {
            learn.append({a, b, l, f});
            events << QStringLiteral("learn");
        });
        connect(c, &VeReminderController::bookRankCounts, this,
                [this](const QString &id, const QVariant &v) {
                    ranks.insert(id, v.value<RANK_COUNT_MAP>());
                    events << QStringLiteral("book:") + id;
                });
        connect(c, &VeReminderController::kbaseRankCounts, this,
                [this](const QString &id, const QVariant &v) {
                    ranks.insert(id, v.value<RANK_COUNT_MAP>());
                    events << QStringLiteral("kbase:") + id;
                });
    }
};

// rank -> count, for comparing whole maps.
QMap<int, int> counts(const RANK_COUNT_MAP &map)
{
    QMap<int, int> out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().count);
    return out;
}

// Runs a small script of requests: "b:ID" queues a book, "w:N" wakes with
// bits N, "t" is a timer tick, "k:ID" sets the current kbase.
void runScript(const QStringList &steps)
{
    // Runs on the caller's thread, step by step. "k:" with nothing after it sets an empty id,
    // meaning no current kbase, and a step of another form is passed over.
    VeReminderController *c = VeReminderController::instance();
    for (const QString &step : steps) {
        if (step.startsWith("b:"))
            c->setBookId(step.mid(2));
        else if (step.startsWith("w:"))
            c->wakeOne(step.mid(2).toInt());
        else if (step == "t")
            c->timeout();
        else if (step.startsWith("k:"))
            AppPref::instance()->setCurrentKbaseId(step.mid(2));
    }
}

// Asks the system which files this process has open, whichever thread opened them. The -wal and
// -shm files that SQLite keeps beside a database count as well.
bool holdsOpen(const QString &path)
{
    // The links under /proc name resolved paths, so the path is resolved too. The result is empty
    // for a missing file, hence a test has to ask before it removes the file.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files);
    for (const QFileInfo &fd : fds) {
        const QString link = fd.symLinkTarget();
        if (link == target || link == target + "-wal" || link == target + "-shm")
            return true;
    }
    return false;
}

} // namespace

class TestReminderController : public QObject
{
    Q_OBJECT

    VeReminderController *c = VeReminderController::instance();
    // Made in initTestCase without a parent, so cleanupTestCase deletes it.
    Recorder *rec = nullptr;
    // The first pass after passes.hold() waits for passes.released.
    ReminderPasses passes;

private slots:
    void initTestCase()
    {
        QVERIFY(open(VeTestWorld::instance()->tempDir() + "/home.vdb"));
        fillBook();
        // A second book under a kbase that is not the current one, so that a test can tell its
        // results from those of kBook.
        addKrecord("other0", kBook2, kOtherKbase);
        addMem("other0", 13, kOtherKbase);
        rec = new Recorder(c);
        passes.install(c);
        AppPref::instance()->setCurrentKbaseId(kKbase);
    }
    void cleanupTestCase() { delete rec; }

    // Requests made before the thread starts are kept, and make two passes.
    void requestsBeforeStart()
    {
        // Both wakes wait for the thread and stay separate, giving passes 4 and 8. Wakes made
        // during a pass are merged instead, as scenarios() shows. The book is queued between them,
        // yet its result comes second, because the pass with bit 4 alone leaves the book queue
        // untouched.
        c->wakeOne(4);
        c->setBookId(kBook);
        c->wakeOne(8);
        c->startController();
        settleReminders();
        QCOMPARE(rec->events, QStringList({"kbase:" + kKbase, "book:" + kBook}));
        QCOMPARE(passes.take(), QList<int>({4, 8}));
        // Started once: a second call changes nothing.
        c->startController();
    }

    // "before" starts a pass, "during" runs while that pass is held, "events" lists the results of
    // all passes in order, and "passBits" has one number for each pass.
    void scenarios_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<int>>("passBits");
        // The book is queued twice but counted once.
        QTest::newRow("same book twice")
            << QStringList{"b:" + kBook, "b:" + kBook, "w:8"} << QStringList{}
            << QStringList{"book:" + kBook} << QList<int>{8};
        QTest::newRow("unknown id among others")
            << QStringList{"b:" + kBook, "b:" + kUnknownBook, "b:" + kBook2, "w:8"}
            << QStringList{} << QStringList{"book:" + kBook, "book:" + kBook2} << QList<int>{8};
        // A pass with no work still runs and is listed in passBits, but emits nothing.
        QTest::newRow("empty queue") << QStringList{"w:8"} << QStringList{} << QStringList{}
                                     << QList<int>{8};
        QTest::newRow("no current kbase")
            << QStringList{"k:", "w:4"} << QStringList{} << QStringList{} << QList<int>{4};
        // 9 is 1 + 8, tasks and books. The wake for 2 comes too late for the held pass and gets
        // one of its own.
        QTest::newRow("learn info during a tasks and books pass")
            << QStringList{"b:" + kBook, "w:9"} << QStringList{"w:2"}
            << QStringList{"task:0", "book:" + kBook, "learn"} << QList<int>{9, 2};
        // A tick asks for bit 1, as w:1 does. The four requests made during the pass therefore
        // fall together into one further pass.
        QTest::newRow("timer ticks during a pass")
            << QStringList{"w:1"} << QStringList{"t", "t", "w:1", "t"}
            << QStringList{"task:0", "task:0"} << QList<int>{1, 1};
        // 8 and 4 merge into 12. The held pass had already taken its own bit 4, so the kbase is
        // counted a second time, after the book.
        QTest::newRow("books queued during a pass are counted next")
            << QStringList{"w:4"} << QStringList{"b:" + kBook2, "w:8", "w:4"}
            << QStringList{"kbase:" + kKbase, "book:" + kBook2, "kbase:" + kKbase}
            << QList<int>{4, 12};
        // The bits arrive as 8, 4, 2, 1 and add up to 15, but the results follow the order tasks,
        // learn info, books, kbase.
        QTest::newRow("fixed order within a pass")
            << QStringList{"w:1"} << QStringList{"b:" + kBook, "w:8", "w:4", "w:2", "w:1"}
            << QStringList{"task:0", "task:0", "learn", "book:" + kBook, "kbase:" + kKbase}
            << QList<int>{1, 15};
    }
    void scenarios()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(QStringList, events);
        QFETCH(QList<int>, passBits);
        AppPref::instance()->setCurrentKbaseId(kKbase);
        rec->events.clear();
        // Called to drop the bits left by earlier passes; the result is not needed.
        passes.take();
        // The hold has to be in place before the first script wakes the worker, or the pass could
        // be over before it was caught.
        passes.hold();
        runScript(before);
        // Waits until the worker is inside the pass. Requests made earlier could still join that
        // pass, and passBits would depend on timing.
        QVERIFY(passes.entered.tryAcquire(1, 5000));
        runScript(during);
        passes.released.release();
        settleReminders();
        QCOMPARE(rec->events, events);
        QCOMPARE(passes.take(), passBits);
        // Puts the kbase back after the row that clears it.
        AppPref::instance()->setCurrentKbaseId(kKbase);
    }

    // Every result is emitted on the GUI thread: a panel deleted there never
    // meets a delivery made from the worker.
    void resultsAreEmittedOnTheGuiThread()
    {
        QList<QThread *> threads;
        // A local context object, so the four connections end with this test.
        QObject observer;
        auto note = [&threads] { threads << QThread::currentThread(); };
        // A direct connection runs the lambda on the thread that emits, which is what is measured.
        // A queued one would report the GUI thread in any case.
        connect(c, &VeReminderController::taskInfoChanged, &observer, note, Qt::DirectConnection);
        connect(c, &VeReminderController::learnInfoChanged, &observer, note, Qt::DirectConnection);
        connect(c, &VeReminderController::bookRankCounts, &observer, note, Qt::DirectConnection);
        connect(c, &VeReminderController::kbaseRankCounts, &observer, note, Qt::DirectConnection);
        AppPref::instance()->setCurrentKbaseId(kKbase);
        c->setBookId(kBook);
        // 15 asks for all four kinds, so with one queued book each signal comes once.
        c->wakeOne(15);
        settleReminders();
        QCOMPARE(threads.size(), 4);
        QCOMPARE(threads.count(QThread::currentThread()), 4);
    }

    // The worker's counts are those of the same calls on the GUI thread.
    void countsMatchTheGuiThread()
    {
        // Without a schedule the task maps would be empty, and comparing them would say little.
        addSchedule();
        rec->events.clear();
        rec->tasks.clear();
        rec->learn.clear();
        c->setBookId(kBook);
        c->wakeOne(15);
        settleReminders();
        QCOMPARE(rec->events.size(), 4);
        const QString uid = AppPref::instance()->userId();
        VeMem *mem = VeMem::instance();
        VeMemStat *stat = VeMemStat::instance();
        const TASKMAP tasks = mem->tasks();
        // The keys are compared first, because value() returns a default entry for a missing key.
        QCOMPARE(rec->tasks.last().keys(), tasks.keys());
        for (const QString &k : tasks.keys()) {
            QCOMPARE(rec->tasks.last().value(k).newLeft, tasks.value(k).newLeft);
            QCOMPARE(rec->tasks.last().value(k).reviews, tasks.value(k).reviews);
            QCOMPARE(rec->tasks.last().value(k).secondsLeft, tasks.value(k).secondsLeft);
        }
        QCOMPARE(rec->learn.last(),
                 QList<int>({stat->todayStudyTime(uid), stat->totalStudyTime(uid),
                             mem->learnedCount(uid), stat->finishedCount(uid)}));
        // A fixed number besides the comparison, so that two equal but wrong counts do not pass.
        QCOMPARE(rec->learn.last().at(2), 7);
        QCOMPARE(counts(rec->ranks.value(kBook)), counts(mem->bookRankCount(uid, kBook, kKbase)));
        QCOMPARE(counts(rec->ranks.value(kKbase)), counts(mem->kbaseRankCount(uid, kKbase)));
        // Makes sure that the maps compared above were not simply both empty.
        QVERIFY(counts(rec->ranks.value(kBook)).value(0) > 0);
        // Takes back the inserted schedule. The rows addSchedule() updated in mems stay as they
        // are.
        exec("DELETE FROM schedules");
    }

    // A user switch: the worker lets go of the old file at once, and its next
    // pass reads the new one.
    void userSwitchMovesTheWorker()
    {
        const QString oldPath = VeDatabase::instance()->fileName();
        // One pass makes the worker read the old file, so there is something for it to let go of.
        c->wakeOne(2);
        settleReminders();
        QVERIFY(holdsOpen(oldPath));

        const QString newPath = VeTestWorld::instance()->tempDir() + "/other.vdb";
        QVERIFY(veBuildFixtureDatabase(newPath));
        QVERIFY(VeDatabase::instance()->openFile(newPath));
        // Checked straight after openFile(), without settling: by the time the call returns, no
        // thread may still hold the old file.
        QVERIFY(!holdsOpen(oldPath));
        QVERIFY(QFile::remove(oldPath));

        rec->learn.clear();
        c->wakeOne(2);
        settleReminders();
        QCOMPARE(rec->learn.size(), 1);
        // The new file has no learned entries, whereas countsMatchTheGuiThread found 7 in the old
        // one.
        QCOMPARE(rec->learn.last().at(2), 0);
        QVERIFY(holdsOpen(newPath));
    }

    // shutdown() during a pass waits for it; nothing follows.
    void shutdownWaitsForThePass()
    {
        rec->events.clear();
        passes.hold();
        c->wakeOne(1);
        QVERIFY(passes.entered.tryAcquire(1, 5000));
        // Requested while the pass is held and dropped by the shutdown: no "learn" event follows.
        c->wakeOne(2);
        std::atomic<bool> done{false};
        // shutdown() blocks until the pass ends, so it runs on a thread of its own. Called here,
        // it would wait for a release that this thread could no longer give.
        std::thread stopper([&] {
            c->shutdown();
            done = true;
        });
        // Leaves shutdown() time to return too early, which the next check would catch.
        QTest::qWait(100);
        QVERIFY(!done);
        passes.released.release();
        stopper.join();
        QVERIFY(done);
        QVERIFY(!c->isRunning());
        QCoreApplication::processEvents();
        QCOMPARE(rec->events, QStringList({"task:0"}));
        // After the shutdown a wake is accepted but leads to no result.
        c->wakeOne(3);
        QCoreApplication::processEvents();
        QCOMPARE(rec->events, QStringList({"task:0"}));
    }

private:
    void addSchedule()
    {
        exec("INSERT INTO schedules (id, uid, kbid, count, time) VALUES (?, ?, ?, 10, 0.5)",
             {VeSqlUtil::lastId("schedules"), kUser, kKbase});
        exec("UPDATE mems SET nrt = 0 WHERE level = 1");
        // The rows were changed by direct SQL, past VeMem, so it is reset before it is asked for
        // tasks.
        VeMem::instance()->reset();
    }
};

VE_TEST_MAIN(TestReminderController)
#include "tst_remindercontroller.moc"
