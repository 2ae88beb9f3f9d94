// SPDX-License-Identifier: GPL-3.0-or-later
// The due-date text made by the engine, against the same text made through
// std::chrono and std::strftime. Also counts heap allocations per iteration:
// none in render_date_to, and only the result's string in render_date.
//
// After the runs it prints a line comparing the engine with the baseline,
// one comparing the two without the std::string, and the cost of the
// result string alone, which both pay.
#include "engine/date_format.h"
#include "engine/due_date.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

// Every plain operator new of the program counts here; the array and
// nothrow forms call it, so they count too. The benchmarks run on one
// thread, so a relaxed load and store suffice: a locked increment would add
// its own cost to every allocation measured. The pair is kept out of line:
// inlined, GCC takes the free in delete for a mismatch with new.
namespace {
std::atomic<std::size_t> g_allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    g_allocations.store(g_allocations.load(std::memory_order_relaxed) + 1,
                        std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace chrono = std::chrono;

struct Inputs {
    std::uint16_t year;
    std::uint16_t month;
    std::uint16_t day;
    int kind;
    std::int32_t cycle;
};

// A spread of references, kinds and cycles; 16 entries so that a mask picks
// one per iteration. All due years have four digits or more, since
// strftime's %Y does not pad the years below 1000 as yyy does.
constexpr std::array<Inputs, 16> kInputs{{
    {1996, 9, 1, 0, 28},   {1996, 9, 1, 0, 30},   {1996, 9, 1, 0, 21},  {1996, 9, 1, 1, 28},
    {2000, 2, 29, 0, 35},  {2024, 12, 31, 0, 27}, {1066, 10, 14, 0, 28}, {9999, 12, 31, 0, 28},
    {2025, 7, 14, 1, 0},   {1970, 1, 1, 0, 29},   {2013, 3, 3, 0, 0},   {1582, 10, 15, 0, 40},
    {2100, 2, 28, 1, 31},  {1850, 6, 20, 0, 26},  {2031, 11, 5, 0, 33}, {9999, 12, 31, 0, -1},
}};
constexpr std::size_t kInputMask = kInputs.size() - 1;
static_assert((kInputs.size() & kInputMask) == 0);

// The same rule in whole days: for every cycle, the due date's shown day is
// the half days of the offset halved and rounded down, and they are never
// negative (the smallest offset is 266 days). Writes the text to buffer, of
// `size` characters, and gives its length.
std::size_t chrono_due_date_to(char* buffer, std::size_t size, const Inputs& in) {
    const auto cycle = static_cast<std::uint16_t>(in.cycle);
    const int half_days = in.kind == 0 ? 2 * 280 + (cycle - 28) : 2 * 266;
    const chrono::sys_days due =
        chrono::sys_days{chrono::year{in.year} / in.month / in.day} + chrono::days{half_days / 2};
    const chrono::year_month_day ymd{due};
    const chrono::weekday weekday{due};

    std::tm fields{};
    fields.tm_year = static_cast<int>(ymd.year()) - 1900;
    fields.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    fields.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    fields.tm_wday = static_cast<int>(weekday.c_encoding());
    return std::strftime(buffer, size, "%a %d, %b %Y", &fields);
}

std::string chrono_due_date_text(const Inputs& in) {
    char buffer[64];
    const std::size_t size = chrono_due_date_to(buffer, sizeof buffer, in);
    return std::string(buffer, size);
}

void report_allocations(benchmark::State& state, std::size_t before) {
    const std::size_t count = g_allocations.load(std::memory_order_relaxed) - before;
    state.counters["allocs/iter"] =
        static_cast<double>(count) / static_cast<double>(state.iterations());
}

void BM_DueDateText(benchmark::State& state) {
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        const Inputs& in = kInputs[i++ & kInputMask];
        std::string text = gestavo::due_date_text(in.year, in.month, in.day, in.kind, in.cycle);
        benchmark::DoNotOptimize(text);
    }
    report_allocations(state, before);
}

void BM_ChronoStrftimeBaseline(benchmark::State& state) {
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        std::string text = chrono_due_date_text(kInputs[i++ & kInputMask]);
        benchmark::DoNotOptimize(text);
    }
    report_allocations(state, before);
}

// The same two without the std::string: the text written to a buffer.
void BM_DueDateToBuffer(benchmark::State& state) {
    const gestavo::DateFormat format(gestavo::kDueDatePattern);
    char buffer[gestavo::kMaxRenderedLength];
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        const Inputs& in = kInputs[i++ & kInputMask];
        std::size_t size = format.render_to(
            buffer, gestavo::due_date(in.year, in.month, in.day, in.kind, in.cycle));
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}

void BM_ChronoStrftimeToBuffer(benchmark::State& state) {
    char buffer[64];
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        std::size_t size = chrono_due_date_to(buffer, sizeof buffer, kInputs[i++ & kInputMask]);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}

// What both BM_DueDateText and the baseline pay for their result alone: a
// std::string made from a finished due-date text (one allocation, as the
// texts are longer than the string keeps inline, and one copy) and freed.
// No way of making the text can take less, so baseline / this time bounds
// the ratio between the two.
void BM_ResultStringOnly(benchmark::State& state) {
    std::array<std::string, kInputs.size()> texts;
    for (std::size_t k = 0; k < kInputs.size(); ++k) {
        texts[k] = chrono_due_date_text(kInputs[k]);
    }
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        const std::string& from = texts[i++ & kInputMask];
        std::string text(from.data(), from.size());
        benchmark::DoNotOptimize(text);
    }
    report_allocations(state, before);
}

// The due dates of kInputs as values, half days included.
std::array<double, kInputs.size()> due_values() {
    std::array<double, kInputs.size()> values{};
    for (std::size_t k = 0; k < kInputs.size(); ++k) {
        const Inputs& in = kInputs[k];
        values[k] = gestavo::due_date(in.year, in.month, in.day, in.kind, in.cycle);
    }
    return values;
}

void BM_RenderDateTo(benchmark::State& state) {
    const auto values = due_values();
    char buffer[gestavo::kMaxRenderedLength];
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        std::size_t size =
            gestavo::render_date_to(buffer, gestavo::kDueDatePattern, values[i++ & kInputMask]);
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    report_allocations(state, before);
}

void BM_RenderDate(benchmark::State& state) {
    const auto values = due_values();
    std::size_t i = 0;
    const std::size_t before = g_allocations.load(std::memory_order_relaxed);
    for (auto _ : state) {
        std::string text = gestavo::render_date(gestavo::kDueDatePattern, values[i++ & kInputMask]);
        benchmark::DoNotOptimize(text);
    }
    report_allocations(state, before);
}

BENCHMARK(BM_DueDateText)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ChronoStrftimeBaseline)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RenderDateTo)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RenderDate)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DueDateToBuffer)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ChronoStrftimeToBuffer)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_ResultStringOnly)->Unit(benchmark::kNanosecond);

// Prints as usual and keeps each benchmark's real time per iteration: the
// median when the runs are repeated (--benchmark_repetitions), else the run.
class TimeKeepingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that piped output stays plain.
    TimeKeepingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(median || run.run_type == Run::RT_Iteration)) {
                continue;
            }
            const std::string name = run.run_name.function_name;
            if (median || !medians_.contains(name)) {
                const double units_per_second = benchmark::GetTimeUnitMultiplier(run.time_unit);
                nanoseconds_[name] = run.GetAdjustedRealTime() / units_per_second * 1e9;
            }
            if (median) {
                medians_.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // 0 when the benchmark did not run.
    double nanoseconds(const std::string& name) const {
        const auto it = nanoseconds_.find(name);
        return it == nanoseconds_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> nanoseconds_;
    std::set<std::string> medians_;
};

// Both ways must give the same text, or the comparison means nothing.
bool same_texts() {
    bool same = true;
    for (const Inputs& in : kInputs) {
        const std::string engine = gestavo::due_date_text(in.year, in.month, in.day, in.kind, in.cycle);
        const std::string baseline = chrono_due_date_text(in);
        if (engine != baseline) {
            std::fprintf(stderr, "texts differ: engine \"%s\", baseline \"%s\"\n", engine.c_str(),
                         baseline.c_str());
            same = false;
        }
    }
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    if (!same_texts()) {
        return 1;
    }
    // Timings on a shared machine drift from one second to the next, so by
    // default every benchmark runs ten times, interleaved in random order,
    // and the medians are compared. Flags given on the command line come
    // later and win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {"--benchmark_repetitions=10", "--benchmark_min_time=0.2",
                              "--benchmark_enable_random_interleaving=true",
                              "--benchmark_report_aggregates_only=true"};
    for (std::string& flag : defaults) {
        args.push_back(flag.data());
    }
    args.insert(args.end(), argv + 1, argv + argc);
    int arg_count = static_cast<int>(args.size());

    benchmark::Initialize(&arg_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) {
        return 1;
    }
    TimeKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double engine = reporter.nanoseconds("BM_DueDateText");
    const double baseline = reporter.nanoseconds("BM_ChronoStrftimeBaseline");
    if (engine > 0 && baseline > 0) {
        std::printf("engine: %.1f ns, baseline: %.1f ns, baseline/engine ratio: %.2f\n", engine,
                    baseline, baseline / engine);
    }
    const double engine_to_buffer = reporter.nanoseconds("BM_DueDateToBuffer");
    const double baseline_to_buffer = reporter.nanoseconds("BM_ChronoStrftimeToBuffer");
    if (engine_to_buffer > 0 && baseline_to_buffer > 0) {
        std::printf("without the std::string: engine: %.1f ns, baseline: %.1f ns, ratio: %.2f\n",
                    engine_to_buffer, baseline_to_buffer, baseline_to_buffer / engine_to_buffer);
    }
    const double string_only = reporter.nanoseconds("BM_ResultStringOnly");
    if (string_only > 0 && baseline > 0) {
        std::printf("the result string alone: %.1f ns, so the ratio stays below %.2f\n",
                    string_only, baseline / string_only);
    }
    return 0;
}
