// The home-page counter thread on 1,000,000 memory rows in 10 kbases: one
// full pass (tasks, study information, the rank counts of a book and of the
// current kbase) on the worker, beside the same data calls made directly on
// this thread's connection; and the GUI-thread part of refreshing the home
// page (banner, statistics panel and reminder reloads), the worker's answers
// excluded.

#include "apppref.h"
#include "benchmems.h"
#include "mainframe.h"
#include "vedatabase.h"
#include "vefixturedb.h"
#include "vekbases.h"
#include "vemem.h"
#include "vememstat.h"
#include "veclock.h"
#include "veremindercontroller.h"
#include "veuserbanner.h"
#include "veuserinfostat.h"
#include "veuserremind.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using namespace BenchMems;
using Clock = std::chrono::steady_clock;

void waitIdle()
{
    VeReminderController *c = VeReminderController::instance();
    while (!c->isIdle())
        QThread::usleep(20);
}

// One pass of all four groups on the worker, from the request to its end.
double workerPass()
{
    VeReminderController *c = VeReminderController::instance();
    const auto start = Clock::now();
    c->setBookId(bookId(0));
    c->wakeOne(1 | 2 | 4 | 8);
    waitIdle();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The queued results are dropped untimed.
    QCoreApplication::processEvents();
    return seconds;
}

// The same calls, in the same order, on this thread's own connection.
double directCalls()
{
    VeMem *mem = VeMem::instance();
    VeMemStat *stat = VeMemStat::instance();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(mem->tasks());
    benchmark::DoNotOptimize(stat->todayStudyTime(kUser));
    benchmark::DoNotOptimize(stat->totalStudyTime(kUser));
    benchmark::DoNotOptimize(mem->learnedCount(kUser));
    benchmark::DoNotOptimize(stat->finishedCount(kUser));
    benchmark::DoNotOptimize(mem->bookRankCount(kUser, bookId(0), kbaseId(0)));
    benchmark::DoNotOptimize(mem->kbaseRankCount(kUser, kbaseId(0)));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The pass and the direct calls taken in turns, so that both meet the same
// machine load and page cache; the time is the worker's, the counters give
// both sums and their ratio.
void BM_WorkerPassBesideDirectCalls(benchmark::State &state)
{
    double worker = 0, direct = 0;
    for (auto _ : state) {
        const double w = workerPass();
        const double d = directCalls();
        worker += w;
        direct += d;
        state.SetIterationTime(w);
    }
    const double n = double(state.iterations());
    state.counters["worker_ms"] = 1000 * worker / n;
    state.counters["direct_ms"] = 1000 * direct / n;
    state.counters["ratio"] = direct > 0 ? worker / direct : 0;
}

MainFrame *frame = nullptr;

// The GUI thread's share of MainFrame::initPanel: the three reloads.
void BM_InitPanelGuiPart(benchmark::State &state)
{
    for (auto _ : state) {
        waitIdle();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        frame->getUserBanner()->initPanel();
        frame->getUserInfoView()->initPanel();
        frame->getUserRemind()->initPanel();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    waitIdle();
}

} // namespace

BENCHMARK(BM_WorkerPassBesideDirectCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_InitPanelGuiPart)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    VeClock::setFixedTime(QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC));
    const QString path = dir.path() + QStringLiteral("/home.vdb");
    if (!veBuildFixtureDatabase(path))
        return 1;
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const bool ok = fill(db);
        sqlite3_close(db);
        if (!ok)
            return 1;
    }
    AppPref::instance()->setUserId(kUser);
    if (!VeDatabase::instance()->openFile(path))
        return 1;
    VeKbases::instance()->reset();
    AppPref::instance()->setCurrentKbaseId(kbaseId(0));
    AppPref::instance()->setCurrentBookId(bookId(0));
    {
        // Both connections start from a warm page cache.
        QSqlQuery warm(VeDatabase::database());
        warm.exec(QStringLiteral("SELECT count(*), sum(level), sum(nrt), sum(df) FROM mems"));
        warm.next();
    }
    {
        MainFrame home(true);
        frame = &home;
        waitIdle();
        home.resize(528, 750);
        // One untimed round warms both connections.
        workerPass();
        directCalls();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        frame = nullptr;
        VeReminderController::instance()->shutdown();
    }
    VeDatabase::release();
    return 0;
}
