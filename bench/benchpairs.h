#pragma once

// Runs a benchmark program's registrations with interleaved repetitions and
// sums up every pair of ours and its baseline.
//
// A baseline is the registration named like ours with "Plain" (or another
// marker given to run()) after "BM_": BM_PlainKbaseRankCount is the baseline
// of BM_KbaseRankCount, and in the same way BM_NoCountsSavePage may be a
// second baseline of BM_SavePage. Repetitions run interleaved in a random
// order (at least five of each), so that the machine's drift falls on both
// sides; the summary gives min / median / max of every side and the paired
// ratio ours / baseline, time over time, repetition by repetition.
//
// A repetition that reports an error (state.SkipWithError, say when the rows
// it meant to write are not all there) fails the run: run() returns 1.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace BenchPairs {

constexpr int kRepetitions = 5;

class Reporter : public benchmark::ConsoleReporter
{
public:
    explicit Reporter(std::vector<std::string> markers) : m_markers(std::move(markers)) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.error_occurred) {
                m_failed = true;
                continue;
            }
            // Milliseconds per iteration.
            m_times[name].push_back(run.GetAdjustedRealTime() * 1e3 /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit));
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-34s %28s %28s %20s\n", "pair (ms per iteration)",
                    "ours min / median / max", "baseline min / median / max",
                    "ours/baseline med");
        for (const auto &entry : m_times) {
            const std::string &name = entry.first;
            for (const std::string &marker : m_markers) {
                const std::string prefix = "BM_" + marker;
                if (name.compare(0, prefix.size(), prefix) != 0)
                    continue;
                const std::string ours = "BM_" + name.substr(prefix.size());
                const auto found = m_times.find(ours);
                if (found == m_times.end())
                    continue;
                print(ours + " / " + marker, found->second, entry.second);
            }
        }
        if (m_failed)
            std::printf("\nA repetition failed: the figures above do not count.\n");
    }

    bool failed() const { return m_failed; }

private:
    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    static void print(const std::string &label, const std::vector<double> &ours,
                      const std::vector<double> &base)
    {
        // Repetition i of ours with repetition i of the baseline: interleaved,
        // they ran at about the same time.
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size() && i < base.size(); ++i)
            ratios.push_back(base[i] > 0 ? ours[i] / base[i] : 0);
        if (ratios.empty())
            return;
        const auto span = [](const std::vector<double> &v) {
            char text[64];
            std::snprintf(text, sizeof text, "%8.3f / %8.3f / %8.3f",
                          *std::min_element(v.begin(), v.end()), median(v),
                          *std::max_element(v.begin(), v.end()));
            return std::string(text);
        };
        std::printf("%-34s %28s %28s %9.4f (%.4f-%.4f)\n", label.c_str(), span(ours).c_str(),
                    span(base).c_str(), median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()));
    }

    std::vector<std::string> m_markers;
    std::map<std::string, std::vector<double>> m_times;
    bool m_failed = false;
};

// Initializes the library with interleaving and kRepetitions unless the
// command line says otherwise.
inline void initialize(int argc, char **argv)
{
    static std::vector<char *> args;
    args.assign(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[32];
    std::snprintf(repetitions, sizeof repetitions, "--benchmark_repetitions=%d", kRepetitions);
    const auto given = [&](const char *flag) {
        for (int i = 1; i < argc; ++i) {
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        }
        return false;
    };
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

// Runs the registrations that match `filter` (all when empty) and prints
// their pairs under `title`; false when a repetition failed.
inline bool pass(const std::string &title, const std::string &filter = std::string(),
                 std::vector<std::string> markers = {"Plain"})
{
    if (!title.empty())
        std::printf("\n==== %s\n", title.c_str());
    Reporter reporter(std::move(markers));
    if (filter.empty())
        benchmark::RunSpecifiedBenchmarks(&reporter);
    else
        benchmark::RunSpecifiedBenchmarks(&reporter, filter);
    std::fflush(stdout);
    return !reporter.failed();
}

// initialize() and one pass of every registration; the program's exit code.
inline int run(int argc, char **argv, std::vector<std::string> markers = {"Plain"})
{
    initialize(argc, argv);
    const bool ok = pass(std::string(), std::string(), std::move(markers));
    benchmark::Shutdown();
    return ok ? 0 : 1;
}

} // namespace BenchPairs
