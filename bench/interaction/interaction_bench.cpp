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
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_errors == 0 ? 0 : 1;
}
