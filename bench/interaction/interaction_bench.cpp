// SPDX-License-Identifier: GPL-3.0-or-later
// What one user action costs on the real main window, offscreen: the
// handlers, the recomputations they cause and the repaint that follows
// (every timed step ends with processEvents, which paints what changed).
//
//   MonthPick        a keyboard pick in the closed month list: day 1,
//                    the new month, three recomputations
//   MonthPopupPick   the same through the opened list: open, Down, Enter
//   YearDigit        one digit typed into the year field ("199" -> "1996"):
//                    the calendar's year and two recomputations
//   CalendarArrow    one Right or Left arrow key on the calendar
//   Recompute        update_due_date alone, with the count of heap
//                    allocations (operator new, and malloc underneath it
//                    and in Qt) per recomputation
//
// Each action is timed by hand around the action alone; the set-up that
// puts the window back in place between iterations is not timed. Run with
// --benchmark_repetitions=N to get medians.
//
// Two more ways to run it, for one kind of repeated action (arrow: Right
// and Left in turn on the calendar; year: Up and Down in turn in the year
// field; month: Down and Up in turn in the closed month list), each step
// followed by the repaint it causes:
//
//   --instructions=KIND [--count=N]   N steps (default 200) after 20 to
//       warm up, inside measured_actions(): run under
//       valgrind --tool=callgrind --collect-atstart=no
//       --toggle-collect=measured_actions to count their instructions
//   --growth=N                        N steps of each kind: the resident
//       memory after the first 100 and at the end, and the median time
//       per step in each tenth of the run
//
// bench/interaction/run.sh runs all of it offscreen and on a private Xvfb.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

#include "classlib/application.h"
#include "ui/Setupdlg.h"

// ------------------------------------------------------------ allocation counts

namespace {
std::atomic<long> g_new_calls{0};
std::atomic<long> g_malloc_calls{0};
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

// Every malloc of the process, Qt's included, counts here; glibc's free
// releases what these give.
void* malloc(std::size_t size) {
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    g_malloc_calls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}

// The plain operator new; the array and nothrow forms call it.
[[gnu::noinline]] void* operator new(std::size_t size) {
    g_new_calls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace gestavo;
using Clock = std::chrono::steady_clock;

long g_errors = 0;

// No handler should fail while measured; one that does is counted and
// named, and makes the run fail.
class CountErrors final : public ErrorSink {
public:
    void Report(const ErrorInfo& error) override {
        ++g_errors;
        std::fprintf(stderr, "interaction_bench: error %s: %s\n", error.class_name.c_str(), error.message.c_str());
    }
};

TFrmSetup* window() { return FrmSetup; }

void settle() { QCoreApplication::processEvents(); }

// Times one action, and the repaint it leaves behind.
template <class F>
double timed(F&& action) {
    const auto start = Clock::now();
    action();
    settle();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_MonthPick(benchmark::State& state) {
    TFrmSetup* w = window();
    w->month->setFocus();
    bool down = true;
    for (auto _ : state) {
        // Not on day 1, so that the pick writes the day, then the month.
        w->day->SetDay(15);
        settle();
        const std::int16_t before = w->day->Month();
        down = before == 1 ? true : before == 12 ? false : down;
        const double seconds = timed([&] { QTest::keyClick(w->month, down ? Qt::Key_Down : Qt::Key_Up); });
        if (w->day->Month() == before || w->day->Day() != 1) state.SkipWithError("the pick changed no month");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_MonthPick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_MonthPopupPick(benchmark::State& state) {
    TFrmSetup* w = window();
    QAbstractItemView* view = w->month->view();
    bool down = true;
    for (auto _ : state) {
        w->day->SetDay(15);
        settle();
        const std::int16_t before = w->day->Month();
        down = before == 1 ? true : before == 12 ? false : down;
        const double seconds = timed([&] {
            w->month->showPopup();
            QTest::keyClick(view, down ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(view, Qt::Key_Return);
        });
        if (w->day->Month() == before) state.SkipWithError("the pick changed no month");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_MonthPopupPick)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_YearDigit(benchmark::State& state) {
    TFrmSetup* w = window();
    w->day->SetDay(15);
    w->year->setFocus();
    for (auto _ : state) {
        w->year->SetValue(199);
        w->year->end(false);
        settle();
        const double seconds = timed([&] { QTest::keyClick(w->year, Qt::Key_6); });
        if (w->day->Year() != 1996) state.SkipWithError("the calendar did not move to 1996");
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_YearDigit)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CalendarArrow(benchmark::State& state) {
    TFrmSetup* w = window();
    w->day->setFocus();
    // A Wednesday in the middle of a month, so that both arrows move.
    w->year->SetValue(1997);
    w->month->SetItemIndex(0);
    w->change_month(w->month);
    w->day->SetDay(15);  // 15 January 1997 was a Wednesday
    settle();
    bool right = true;
    for (auto _ : state) {
        const std::int16_t before = w->day->Day();
        const double seconds = timed([&] { QTest::keyClick(w->day, right ? Qt::Key_Right : Qt::Key_Left); });
        if (w->day->Day() == before) state.SkipWithError("the arrow moved nothing");
        state.SetIterationTime(seconds);
        right = !right;
    }
}
BENCHMARK(BM_CalendarArrow)->UseManualTime()->Unit(benchmark::kMicrosecond);

// update_due_date alone; arg 0: the same text each time, arg 1: the text
// changes every time (the reference kind is switched without an event).
void BM_Recompute(benchmark::State& state) {
    TFrmSetup* w = window();
    const bool alternate = state.range(0) == 1;
    w->CmbRef->SetItemIndex(0);
    update_due_date(w);
    long news = 0, mallocs = 0, iterations = 0;
    int kind = 0;
    for (auto _ : state) {
        if (alternate) kind ^= 1, w->CmbRef->SetItemIndex(kind);
        const long n0 = g_new_calls.load(std::memory_order_relaxed);
        const long m0 = g_malloc_calls.load(std::memory_order_relaxed);
        update_due_date(w);
        news += g_new_calls.load(std::memory_order_relaxed) - n0;
        mallocs += g_malloc_calls.load(std::memory_order_relaxed) - m0;
        ++iterations;
    }
    w->CmbRef->SetItemIndex(0);
    update_due_date(w);
    state.counters["new_per_call"] = static_cast<double>(news) / static_cast<double>(iterations);
    state.counters["malloc_per_call"] = static_cast<double>(mallocs) / static_cast<double>(iterations);
    state.SetLabel(alternate ? "text changes" : "same text");
}
BENCHMARK(BM_Recompute)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ------------------------------------------------------ repeated actions

struct ActionKind {
    const char* name;
    void (*prepare)();
    void (*step)(int i);        // step i of a run
    bool (*moved)(int before);  // whether a step changed what it should
    int (*state)();             // what moved() compares
};

const ActionKind kKinds[] = {
    {"arrow",
     [] {
         TFrmSetup* w = window();
         w->day->setFocus();
         w->year->SetValue(1997);
         w->month->SetItemIndex(0);
         w->change_month(w->month);
         w->day->SetDay(15);  // a Wednesday: both arrows move
     },
     [](int i) { QTest::keyClick(window()->day, i % 2 ? Qt::Key_Left : Qt::Key_Right); },
     [](int before) { return window()->day->Day() != before; }, [] { return int{window()->day->Day()}; }},
    {"year",
     [] {
         TFrmSetup* w = window();
         w->year->setFocus();
         w->year->SetValue(1996);
     },
     [](int i) { QTest::keyClick(window()->year, i % 2 ? Qt::Key_Down : Qt::Key_Up); },
     [](int before) { return window()->day->Year() != before; }, [] { return int{window()->day->Year()}; }},
    {"month",
     [] {
         TFrmSetup* w = window();
         w->month->setFocus();
         w->month->SetItemIndex(5);
         w->change_month(w->month);
     },
     [](int i) { QTest::keyClick(window()->month, i % 2 ? Qt::Key_Up : Qt::Key_Down); },
     [](int before) { return window()->day->Month() != before; }, [] { return int{window()->day->Month()}; }},
};

const ActionKind* kind_named(std::string_view name) {
    for (const ActionKind& kind : kKinds)
        if (name == kind.name) return &kind;
    std::fprintf(stderr, "interaction_bench: no action kind \"%.*s\" (arrow, year, month)\n",
                 static_cast<int>(name.size()), name.data());
    return nullptr;
}

long g_unmoved = 0;

void run_steps(const ActionKind& kind, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        const int before = kind.state();
        kind.step(i);
        settle();
        if (!kind.moved(before)) ++g_unmoved;
    }
}

// What callgrind counts: the steps and their repaints, nothing else.
[[gnu::noinline]] void measured_actions(const ActionKind& kind, int count) { run_steps(kind, 0, count); }

long resident_kb() {
    long pages_total = 0, pages_resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return pages_resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int run_instructions(const ActionKind& kind, int count) {
    kind.prepare();
    settle();
    run_steps(kind, 0, 20);
    measured_actions(kind, count);
    std::printf("interaction: %s: %d steps measured\n", kind.name, count);
    return 0;
}

int run_growth(int count) {
    constexpr int kFirst = 100;
    constexpr int kParts = 10;
    for (const ActionKind& kind : kKinds) {
        kind.prepare();
        settle();
        std::vector<double> micros;
        micros.reserve(static_cast<std::size_t>(count));
        long after_first = 0;
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            run_steps(kind, i, 1);
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            if (i + 1 == kFirst) after_first = resident_kb();
        }
        const long at_end = resident_kb();
        std::printf("growth: %-5s %d steps: resident %ld kB after %d, %ld kB at the end: %+ld kB\n", kind.name, count,
                    after_first, kFirst, at_end, at_end - after_first);
        std::printf("growth: %-5s median us per step in each tenth:", kind.name);
        std::vector<double> medians;
        for (int part = 0; part < kParts; ++part) {
            std::vector<double> slice(micros.begin() + static_cast<std::ptrdiff_t>(count * part / kParts),
                                      micros.begin() + static_cast<std::ptrdiff_t>(count * (part + 1) / kParts));
            std::nth_element(slice.begin(), slice.begin() + static_cast<std::ptrdiff_t>(slice.size() / 2), slice.end());
            medians.push_back(slice[slice.size() / 2]);
            std::printf(" %.0f", medians.back());
        }
        std::printf("\ngrowth: %-5s last tenth / first tenth: %.2f\n", kind.name, medians.back() / medians.front());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Our own options first; Google Benchmark takes the rest.
    const ActionKind* instructions = nullptr;
    int count = 200;
    int growth = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--instructions=")) {
            instructions = kind_named(arg.substr(std::strlen("--instructions=")));
            if (!instructions) return 2;
        } else if (arg.starts_with("--count=")) {
            count = std::max(1, std::atoi(argv[i] + std::strlen("--count=")));
        } else if (arg.starts_with("--growth=")) {
            growth = std::max(200, std::atoi(argv[i] + std::strlen("--growth=")));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    int qt_argc = 1;
    TApplication application(qt_argc, argv, {});
    CountErrors count_errors;
    application.SetErrorSinkForTesting(&count_errors);
    application.CreateForm(FrmSetup);
    FrmSetup->Show();
    if (!QTest::qWaitForWindowExposed(FrmSetup)) {
        std::fprintf(stderr, "interaction_bench: the window was never exposed\n");
        return 1;
    }
    (void)QTest::qWaitForWindowActive(FrmSetup);
    int status = 0;
    if (instructions) status = run_instructions(*instructions, count);
    else if (growth) status = run_growth(growth);
    else benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_unmoved) std::fprintf(stderr, "interaction_bench: %ld steps changed nothing\n", g_unmoved);
    return status == 0 && g_errors == 0 && g_unmoved == 0 ? 0 : 1;
}
