/*
 * Runs Google Benchmark with default flags that the command line can override, and prints the
 * usual console output through a reporter that also notes each benchmark's median CPU time, its
 * byte rate and whether it failed. After the run, a table sets each comparison's "ours" benchmark
 * beside its "peer", per unit, with the ratio of their times. The table reads only what the
 * reporter noted, so the run must finish before it is printed. The exit status is 1 when any
 * benchmark reported an error.
 */
#include "kit/Comparisons.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

namespace benchkit {

namespace {

// The median of one benchmark's repetitions (or its single run when it is not repeated).
struct Median
{
    double seconds = 0;                   // CPU time per iteration: the machine is shared
    std::optional<double> bytesPerSecond; // when the benchmark counts the bytes it handles
    // Set by any errored run of that name and never cleared, even if a median for that name is
    // stored later.
    bool failed = false;
};

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            // A benchmark run without repetitions reports only its iteration run. A repeated one
            // is taken only from its median aggregate.
            bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred) {
                // Keyed by the run name without the aggregate's suffix, the same name that a
                // Comparison's ours and peer give to find().
                m_medians[run.run_name.str()].failed = true;
                continue;
            }
            if (!single && !median)
                continue;
            Median& figure = m_medians[run.run_name.str()];
            // The CPU time comes in the run's own unit, and dividing turns it into seconds: 2.5 at
            // kMillisecond becomes 0.0025.
            figure.seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end())
                figure.bytesPerSecond = bytes->second.value;
        }
        // Every run still reaches the console, so the normal report is unchanged.
        ConsoleReporter::ReportRuns(runs);
    }

    const Median* find(const std::string& name) const
    {
        auto found = m_medians.find(name);
        return found == m_medians.end() ? nullptr : &found->second;
    }
    bool anyFailed() const
    {
        for (const auto& [name, figure] : m_medians)
            if (figure.failed)
                return true;
        return false;
    }

private:
    std::map<std::string, Median> m_medians;
};

std::string duration(double seconds)
{
    const char* unit = "s";
    double value = seconds;
    if (seconds < 1e-6) {
        value = seconds * 1e9;
        unit = "ns";
    } else if (seconds < 1e-3) {
        value = seconds * 1e6;
        unit = "us";
    } else if (seconds < 1) {
        value = seconds * 1e3;
        unit = "ms";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

// Throughput where both sides count bytes (the same bytes), time per operation otherwise.
std::string figure(const Median& median, bool asRate)
{
    if (!asRate)
        return duration(median.seconds);
    // Only reached with asRate, which needs both sides to have a rate. Below 10 GB/s the figure
    // stays in MB/s, so 2.5e9 prints as "2500.0 MB/s".
    double rate = *median.bytesPerSecond;
    char text[32];
    if (rate >= 1e10)
        std::snprintf(text, sizeof text, "%.1f GB/s", rate / 1e9);
    else
        std::snprintf(text, sizeof text, "%.1f MB/s", rate / 1e6);
    return text;
}

} // namespace

int runComparisons(int argc, char** argv, const std::vector<Comparison>& comparisons)
{
    // The defaults first, so that the same flags given on the command line win. Many short repetitions:
    // a shared machine slows down for stretches, and short turns let both sides meet each stretch.
    std::vector<std::string> defaults = {
        "--benchmark_repetitions=45", "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.05"};
    // The program name stays first, as Initialize expects.
    std::vector<char*> arguments = {argv[0]};
    for (auto& flag : defaults)
        arguments.push_back(flag.data());
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    int count = static_cast<int>(arguments.size());
    // The trailing null keeps the argv shape; count leaves it out, and Initialize lowers count as
    // it takes the flags it knows.
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // At least 10, the width of the "comparison" heading.
    std::size_t width = 10;
    for (const auto& comparison : comparisons)
        width = std::max(width, comparison.name.size());
    std::printf(
        "\nours / peer: the peer's median time over ours (a ratio of speeds), so above 1 means ours is "
        "faster\n");
    std::printf("%-*s  %14s  %14s  %11s\n", int(width), "comparison", "ours median", "peer median",
                "ours / peer");
    for (const auto& comparison : comparisons) {
        const Median* ours = reporter.find(comparison.ours);
        const Median* peer = reporter.find(comparison.peer);
        if (!ours || !peer)
            continue; // filtered out of this run
        // A zero time would make the ratio meaningless, so such a row shows dashes.
        if (ours->failed || peer->failed || ours->seconds <= 0 || peer->seconds <= 0) {
            std::printf("%-*s  %14s  %14s  %11s\n", int(width), comparison.name.c_str(),
                        ours->failed ? "failed" : "-", peer->failed ? "failed" : "-", "-");
            continue;
        }
        bool asRate = ours->bytesPerSecond && peer->bytesPerSecond;
        Median oursPerUnit = *ours;
        Median peerPerUnit = *peer;
        // For example, 0.3 s over 300,000 cards is 1 us a card. The rate is not divided, and the
        // ratio below uses the undivided times, whose units cancel.
        oursPerUnit.seconds /= comparison.units;
        peerPerUnit.seconds /= comparison.units;
        std::printf("%-*s  %14s  %14s  %11.2f\n", int(width), comparison.name.c_str(),
                    figure(oursPerUnit, asRate).c_str(), figure(peerPerUnit, asRate).c_str(),
                    peer->seconds / ours->seconds);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    // A failed benchmark makes the status 1 even when no comparison names it.
    return reporter.anyFailed() ? 1 : 0;
}

void countTimePerUnit(benchmark::State& state, const char* name)
{
    // The counter's value is the argument, multiplied by the iterations and divided by the time,
    // then inverted into seconds per unit. For example, 999 tiles in 1000 iterations over 0.5 s
    // gives about 5.0e-7 s a tile.
    state.counters[name] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace benchkit
