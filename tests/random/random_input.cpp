// SPDX-License-Identifier: GPL-3.0-or-later
// Random input against the real main window, with checks after every event.
//
//   random_input --seed N --events N [--quiet] [--trace]
//
// --trace prints every event as it is sent; --quiet drops the progress lines.
//
// Builds the program's window from its stored definition on Qt's offscreen
// platform and sends it a seeded stream of user input through QTest: keys
// to whatever has the focus (text, control keys, Tab and Shift+Tab, arrows,
// Home/End, PgUp/PgDn with and without Ctrl, clipboard shortcuts), mouse
// presses, drags and releases over every control (the spin arrows, the
// calendar's cells and grid lines, the drop-down arrows) and outside them,
// picks from the opened month and reference lists, pastes of long and
// hostile text, and now and then a pause in which the repeat and scroll
// timers run.
//
// Every handler the definition bound is wrapped, so the driver sees each
// change event as it happens; what it checks:
//  - the error report receives only "Invalid argument to date encode"
//    (EConvertError), and exactly when the year field's change handler
//    writes a year that the held month and day cannot take, and "Cycle
//    length must lie between 0 and 65535" (EConvertError), and only when
//    the LMP due date is recomputed with a cycle length outside that range;
//  - every text change of the year, month and cycle-length fields raises
//    the field's change event;
//  - a year write moves the calendar exactly as the calendar's rules say,
//    and a month change leaves the calendar on day 1 of the chosen month;
//  - the due date is the engine's text for the calendar's date, the
//    reference kind and the cycle length, or, while that cycle length is
//    refused, the text it showed before;
//  - the year field agrees with the calendar unless its last change was a
//    year the calendar ignored or refused; the month list agrees with the
//    calendar unless a refused cycle length ended its handler early, and
//    its text differs from its entry only after an edit;
//  - the selected cell shows the held day (outside a drag), the cycle-length
//    group shows for LMP only, the title names the kind.
// On the first failure it prints the seed, the event number and the recent
// events, and exits with 1.
//
// SIGINT, SIGTERM and SIGHUP stop the run between two events: it says that
// it was interrupted, and at which event, and ends by the signal, as a
// program without handlers of its own would. The signals are held blocked
// from before Qt starts, so the class library's handlers (which close the
// window, as a close request does) never run: an interrupted run reports no
// fault, and the window is never closed under the checks.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include "classlib/application.h"
#include "engine/civil_date.h"
#include "engine/due_date.h"
#include "tests/support/stop_signals.h"
#include "ui/Setupdlg.h"

namespace {

using namespace gestavo;

constexpr std::size_t kRecentEvents = 40;

// ---------------------------------------------------------- interruption

sigset_t g_stop_signals;

// Blocks the signals that stop a run, in this thread and so in every thread
// started from it (Qt's and the class library's alike), before any is
// started: they stay pending until stop_signal() takes them, whatever
// handlers are installed meanwhile. A signal ignored at the start (under
// nohup, say) stays ignored.
void hold_stop_signals() { g_stop_signals = test::block_stop_signals(); }

// The stop signal that has come, taken, or 0.
int stop_signal() {
    const timespec no_wait{0, 0};
    const int number = sigtimedwait(&g_stop_signals, nullptr, &no_wait);
    return number > 0 ? number : 0;
}

// Ends the process by `number`, with its default action, so that whoever
// started it sees the signal; 128 + the number if it is still alive.
[[noreturn]] void end_by_signal(int number) {
    std::fflush(stdout);
    std::fflush(stderr);
    test::end_by_signal(number);
}

// A small generator of our own over a fixed engine, so that a seed gives
// the same stream with every standard library.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // 0 to n - 1
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937_64 engine_;
};

std::int16_t year_of_field(std::int32_t value) {
    // What change_year writes: the low 16 bits, signed.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

bool is_date(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(static_cast<std::uint16_t>(year), static_cast<std::uint16_t>(month));
}

struct CalendarState {
    int year = 0, month = 0, day = 0;
    friend bool operator==(const CalendarState&, const CalendarState&) = default;
};

std::string describe(const CalendarState& s) {
    return std::to_string(s.year) + "-" + std::to_string(s.month) + "-" + std::to_string(s.day);
}

std::string quoted(const QString& text, int limit = 40) {
    std::string out = "\"";
    for (const QChar c : text.left(limit)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c.unicode());
            out += escaped;
        } else {
            out += QString(c).toStdString();
        }
    }
    out += "\"";
    if (text.size() > limit) out += "...(" + std::to_string(text.size()) + " chars)";
    return out;
}

class Driver final : public ErrorSink {
public:
    Driver(std::uint64_t seed, long events, bool quiet, bool trace)
        : seed_(seed), events_(events), quiet_(quiet), trace_(trace), random_(seed) {}

    int Run();

private:
    // Set-up
    void WrapHandlers();
    void StartOnFixedDate();

    // Events
    void OneEvent();
    void KeyEvent();
    void TypeText();
    void MouseEvent();
    void PressSomewhere();
    void MoveWhileHeld();
    void Release();
    void MonthListPick();
    void ReferenceListPick();
    void Paste();
    void Pause(int ms);
    QWidget* KeyTarget() const;
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const char* name = nullptr);
    void FocusByClick(QWidget* widget);
    std::pair<QWidget*, QPoint> RandomPoint(std::string& where);

    // Checks
    void CheckAll();
    CalendarState Calendar() const;
    bool CycleRefused() const;
    [[noreturn]] void Fail(const std::string& what);
    // Ends the run when a stop signal has come.
    void StopIfInterrupted();
    void Log(std::string event);

    // The error report: every error of a handler comes here.
    void Report(const ErrorInfo& error) override;

    std::uint64_t seed_;
    long events_;
    bool quiet_;
    bool trace_;
    Random random_;
    TFrmSetup* w_ = nullptr;
    long index_ = -1;
    std::deque<std::string> recent_;

    // What the wrapped handlers saw last.
    QString year_text_seen_, month_text_seen_, cycle_text_seen_;
    int month_index_seen_ = -1;
    int calendar_year_seen_ = 0;
    bool year_may_differ_ = false;
    bool month_may_differ_ = false;
    // The due date when the cycle length was last refused.
    QString due_at_refusal_;
    // A year write the calendar must refuse is under way.
    bool refusal_expected_ = false;
    CalendarState before_refusal_;

    // Mouse state: the button held and where it went down.
    Qt::MouseButton held_ = Qt::NoButton;
    QWidget* held_on_ = nullptr;

    // Counters for the summary.
    long errors_ = 0, cycle_refusals_ = 0, recomputations_ = 0, year_changes_ = 0, month_changes_ = 0, day_changes_ = 0, cycle_changes_ = 0,
         reference_changes_ = 0, pastes_ = 0, picks_ = 0, pauses_ = 0, pause_ms_ = 0;
    int lowest_year_ = 1 << 30, highest_year_ = 0;
};

Driver* g_driver = nullptr;

void Driver::Log(std::string event) {
    if (trace_) std::fprintf(stderr, "#%ld %s\n", index_, event.c_str());
    if (recent_.size() == kRecentEvents) recent_.pop_front();
    recent_.push_back("#" + std::to_string(index_) + " " + std::move(event));
}

void Driver::Fail(const std::string& what) {
    std::fprintf(stderr, "random_input: FAILED: %s\n", what.c_str());
    std::fprintf(stderr, "random_input: seed %llu, event %ld of %ld; replay with --seed %llu --events %ld\n",
                 static_cast<unsigned long long>(seed_), index_, events_, static_cast<unsigned long long>(seed_),
                 index_ + 1);
    std::fprintf(stderr,
                 "random_input: state: calendar %s, year %s, month %s (index %d), cycle %s, reference %d, due %s\n",
                 w_ ? describe(Calendar()).c_str() : "?", w_ ? quoted(w_->year->text()).c_str() : "?",
                 w_ ? quoted(w_->month->currentText()).c_str() : "?", w_ ? w_->month->ItemIndex() : -2,
                 w_ ? quoted(w_->cycle_length->text()).c_str() : "?", w_ ? w_->CmbRef->ItemIndex() : -2,
                 w_ ? quoted(w_->Due_date->text()).c_str() : "?");
    std::fprintf(stderr, "random_input: recent events:\n");
    for (const std::string& e : recent_) std::fprintf(stderr, "  %s\n", e.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void Driver::StopIfInterrupted() {
    const int number = stop_signal();
    if (number == 0) return;
    const long done = std::max(index_, 0L);
    std::fprintf(stderr,
                 "random_input: interrupted by %s after %ld of %ld events (seed %llu); the run is incomplete, "
                 "and no fault was found in the events it sent\n",
                 test::stop_signal_name(number), done, events_, static_cast<unsigned long long>(seed_));
    end_by_signal(number);
}

CalendarState Driver::Calendar() const {
    return {w_->day->Year(), w_->day->Month(), w_->day->Day()};
}

bool Driver::CycleRefused() const {
    const std::int32_t cycle = w_->cycle_length->Value();
    return w_->CmbRef->ItemIndex() == kReferenceLmp && (cycle < 0 || cycle > 65535);
}

void Driver::Report(const ErrorInfo& error) {
    ++errors_;
    if (error.class_name == "EConvertError" && error.message == "Cycle length must lie between 0 and 65535") {
        ++cycle_refusals_;
        if (!CycleRefused())
            Fail("the cycle length " + quoted(w_->cycle_length->text()) + " was refused with reference kind " +
                 std::to_string(w_->CmbRef->ItemIndex()));
        if (refusal_expected_) Fail("a refused year write ended in the cycle length's error");
        // The handler that recomputed stopped there: a year or month
        // handler may have moved the calendar part of the way.
        calendar_year_seen_ = Calendar().year;
        year_may_differ_ = true;
        month_may_differ_ = true;
        due_at_refusal_ = w_->Due_date->text();
        Log("  (error report: cycle length refused)");
        return;
    }
    if (error.class_name != "EConvertError" || error.message != "Invalid argument to date encode")
        Fail("the error report received " + error.class_name + ": \"" + error.message + "\"");
    if (!refusal_expected_) Fail("an error was reported where no year write had to be refused");
    refusal_expected_ = false;
    if (Calendar() != before_refusal_)
        Fail("a refused year write changed the calendar from " + describe(before_refusal_) + " to " +
             describe(Calendar()));
    year_may_differ_ = true;
    Log("  (error report: Invalid argument to date encode)");
}

void Driver::WrapHandlers() {
    // Each wrapper records what it sees, runs the window's own handler and
    // checks what the handler did. A handler that throws ends in the error
    // report (Report), which checks the refusal instead.
    auto year_handler = w_->year->OnChange;
    w_->year->OnChange = [this, year_handler](TObject* sender) {
        ++year_changes_;
        year_text_seen_ = w_->year->text();
        const std::int16_t year = year_of_field(w_->year->Value());
        const CalendarState before = Calendar();
        const bool refuse = year > 0 && year != before.year && !is_date(year, before.month, before.day);
        refusal_expected_ = refuse;
        before_refusal_ = before;
        year_handler(sender);
        // Only reached when nothing was thrown.
        if (refuse) Fail("the calendar took the year " + std::to_string(year) + " for " + describe(before));
        const CalendarState after = Calendar();
        const CalendarState expected =
            year <= 0 || year == before.year ? before : CalendarState{year, before.month, before.day};
        if (after != expected)
            Fail("the year " + std::to_string(year) + " moved the calendar from " + describe(before) + " to " +
                 describe(after) + ", not to " + describe(expected));
        calendar_year_seen_ = after.year;
        year_may_differ_ = after.year != year;
        lowest_year_ = std::min(lowest_year_, after.year);
        highest_year_ = std::max(highest_year_, after.year);
    };

    auto month_handler = w_->month->OnChange;
    w_->month->OnChange = [this, month_handler](TObject* sender) {
        ++month_changes_;
        const int index = w_->month->ItemIndex();
        const QString text = w_->month->currentText();
        // A pick shows the chosen entry before the event; an edit selects
        // the entry its whole text names, in any case, or leaves the index
        // where it was.
        if (index != month_index_seen_)
            if (!(index >= 0 && text.compare(w_->month->itemText(index), Qt::CaseInsensitive) == 0))
                Fail("the month list moved to entry " + std::to_string(index) + " but shows " + quoted(text));
        month_text_seen_ = text;
        month_index_seen_ = index;
        const CalendarState before = Calendar();
        month_handler(sender);
        month_may_differ_ = false;
        const CalendarState after = Calendar();
        const int month = index < 0 ? 1 : index + 1;
        if (after != CalendarState{before.year, month, 1})
            Fail("a month change with index " + std::to_string(index) + " moved the calendar from " + describe(before) +
                 " to " + describe(after));
    };

    auto day_handler = w_->day->OnChange;
    w_->day->OnChange = [this, day_handler](TObject* sender) {
        ++day_changes_;
        day_handler(sender);
    };
    auto cycle_handler = w_->cycle_length->OnChange;
    w_->cycle_length->OnChange = [this, cycle_handler](TObject* sender) {
        ++cycle_changes_;
        cycle_text_seen_ = w_->cycle_length->text();
        cycle_handler(sender);
    };
    auto reference_handler = w_->CmbRef->OnChange;
    w_->CmbRef->OnChange = [this, reference_handler](TObject* sender) {
        ++reference_changes_;
        reference_handler(sender);
    };
}

void Driver::StartOnFixedDate() {
    // The window opens on today's date; a run starts from a date of its
    // seed instead, so that it replays on any day. It gets there the way
    // the handlers do: the day first, then the month through the list and
    // its change handler, then the year through the field's value.
    const int year = 1990 + static_cast<int>(seed_ % 40);
    const int month = static_cast<int>(seed_ % 12);
    const int day = 1 + static_cast<int>((seed_ / 12) % 28);
    w_->month->SetItemIndex(month);
    w_->change_month(w_->month);
    month_index_seen_ = month;
    month_text_seen_ = w_->month->currentText();
    w_->year->SetValue(year);
    w_->day->SetDay(static_cast<std::int16_t>(day));
    Log("start on " + describe(Calendar()));
}

int Driver::Run() {
    g_driver = this;
    std::set_terminate([] {
        if (g_driver) g_driver->Fail("std::terminate: an exception escaped");
        std::_Exit(1);
    });
    Application->SetErrorSinkForTesting(this);

    Application->CreateForm(FrmSetup);
    w_ = FrmSetup;
    WrapHandlers();
    year_text_seen_ = w_->year->text();
    cycle_text_seen_ = w_->cycle_length->text();
    calendar_year_seen_ = w_->day->Year();
    FrmSetup->Show();
    if (!QTest::qWaitForWindowExposed(w_)) {
        StopIfInterrupted();
        Fail("the window was never exposed");
    }
    (void)QTest::qWaitForWindowActive(w_);
    StopIfInterrupted();
    month_text_seen_ = w_->month->currentText();
    month_index_seen_ = w_->month->ItemIndex();
    CheckAll();
    StartOnFixedDate();
    CheckAll();

    const auto started = std::chrono::steady_clock::now();
    for (index_ = 0; index_ < events_; ++index_) {
        StopIfInterrupted();
        OneEvent();
        QCoreApplication::processEvents();
        CheckAll();
        if (!quiet_ && index_ > 0 && index_ % 100000 == 0)
            std::printf("random_input: %ld events, %ld errors reported\n", index_, errors_), std::fflush(stdout);
    }
    StopIfInterrupted();
    if (held_ != Qt::NoButton) Release();
    QCoreApplication::processEvents();
    CheckAll();
    StopIfInterrupted();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    recomputations_ = year_changes_ + month_changes_ + day_changes_ + cycle_changes_ + reference_changes_;
    std::printf("random_input: seed %llu, %ld events in %.1f s (%ld pauses, %.1f s of them)\n",
                static_cast<unsigned long long>(seed_), events_, seconds, pauses_, pause_ms_ / 1000.0);
    std::printf("random_input: change events: year %ld, month %ld, day %ld, cycle %ld, reference %ld\n", year_changes_,
                month_changes_, day_changes_, cycle_changes_, reference_changes_);
    std::printf("random_input: %ld list picks, %ld pastes, %ld refused years and %ld refused cycle lengths "
                "reported, calendar years %d to %d\n",
                picks_, pastes_, errors_ - cycle_refusals_, cycle_refusals_, lowest_year_ > highest_year_ ? 0 : lowest_year_, highest_year_);
    std::printf("random_input: final state: calendar %s, year %s, due %s\n", describe(Calendar()).c_str(),
                quoted(w_->year->text()).c_str(), quoted(w_->Due_date->text()).c_str());
    std::printf("random_input: all checks passed\n");
    w_ = nullptr;
    g_driver = nullptr;
    return 0;
}

// ---------------------------------------------------------------- checks

void Driver::CheckAll() {
    TFrmSetup* w = w_;
    if (refusal_expected_) Fail("a year write that had to be refused raised nothing");
    if (w->year->text() != year_text_seen_)
        Fail("the year text changed to " + quoted(w->year->text()) + " without a change event");
    if (w->cycle_length->text() != cycle_text_seen_)
        Fail("the cycle length changed to " + quoted(w->cycle_length->text()) + " without a change event");
    if (w->month->currentText() != month_text_seen_)
        Fail("the month text changed to " + quoted(w->month->currentText()) + " without a change event");
    if (w->month->ItemIndex() != month_index_seen_)
        Fail("the month list moved to entry " + std::to_string(w->month->ItemIndex()) + " without a change event");

    const CalendarState cal = Calendar();
    if (!is_date(cal.year, cal.month, cal.day)) Fail("the calendar holds no date: " + describe(cal));
    if (w->day->CalendarDate() != build_date(static_cast<std::uint16_t>(cal.year),
                                             static_cast<std::uint16_t>(cal.month),
                                             static_cast<std::uint16_t>(cal.day)))
        Fail("the calendar's value is not its date " + describe(cal));
    if (cal.year != calendar_year_seen_)
        Fail("the calendar's year changed to " + std::to_string(cal.year) + " outside the year field's handler");

    // The due date follows the calendar, the reference kind and the cycle.
    const int kind = w->CmbRef->ItemIndex();
    if (CycleRefused()) {
        // Every recomputation since the cycle length became refused ended
        // in the error report.
        if (w->Due_date->text() != due_at_refusal_)
            Fail("the due date changed to " + quoted(w->Due_date->text()) + " with the refused cycle length " +
                 quoted(w->cycle_length->text()));
    } else {
        const std::string due =
            due_date_text(static_cast<std::uint16_t>(cal.year), static_cast<std::uint16_t>(cal.month),
                          static_cast<std::uint16_t>(cal.day), kind, w->cycle_length->Value());
        if (w->Due_date->text() != QString::fromStdString(due))
            Fail("the due date shows " + quoted(w->Due_date->text()) + ", the inputs give \"" + due + "\"");
    }

    // Year field and calendar.
    const std::int16_t year = year_of_field(w->year->Value());
    if (year != cal.year && !year_may_differ_)
        Fail("the year field reads " + std::to_string(year) + " but the calendar holds " + std::to_string(cal.year));
    // Month list and calendar.
    const int index = w->month->ItemIndex();
    if (cal.month != (index < 0 ? 1 : index + 1) && !month_may_differ_)
        Fail("the month list is on entry " + std::to_string(index) + " but the calendar on month " +
             std::to_string(cal.month));

    // The grid shows the held day, except while a drag moves the selection
    // (the calendar then holds the mouse capture).
    if (capture_control() != w_->day) {
        const GridCell selected = w->day->Selected();
        if (w->day->DayAt(selected) != cal.day)
            Fail("the selected cell (" + std::to_string(selected.col) + "," + std::to_string(selected.row) +
                 ") shows " + std::to_string(w->day->DayAt(selected)) + ", not the day " + std::to_string(cal.day));
    }

    // The mode display follows the reference kind.
    if (kind != 0 && kind != 1) Fail("the reference list is on entry " + std::to_string(kind));
    if (w->GroupBox1->isVisible() != (kind == 0))
        Fail(std::string("the cycle-length group is ") + (w->GroupBox1->isVisible() ? "shown" : "hidden") +
             " with reference kind " + std::to_string(kind));
    const char* title = kind == 0 ? " First Day Last Menstrual Period " : " Conception Date ";
    if (w->LblTitle->Caption() != title)
        Fail("the title reads \"" + w->LblTitle->Caption() + "\" with reference kind " + std::to_string(kind));
    if (QWidget* focus = QApplication::focusWidget(); focus && kind != 0)
        if (w->GroupBox1->isAncestorOf(focus)) Fail("the focus is inside the hidden cycle-length group");
}

// ---------------------------------------------------------------- events

QWidget* Driver::KeyTarget() const {
    // Keys go where a keyboard would send them: to an open list or menu
    // first, otherwise to the focused control, otherwise to the window.
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    return w_;
}

std::string widget_name(const QWidget* widget) {
    if (!widget) return "(none)";
    if (!widget->objectName().isEmpty()) return widget->objectName().toStdString();
    for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return std::string(widget->metaObject()->className()) + " in " + p->objectName().toStdString();
    return widget->metaObject()->className();
}

// The text a keyboard gives with a key, as QTest would but for every key.
QString key_text(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const char c = static_cast<char>((shift ? 'A' : 'a') + (key - Qt::Key_A));
        return QString(QChar::fromLatin1(c));
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar::fromLatin1(static_cast<char>(key)));
    switch (key) {
        case Qt::Key_Tab:
            return QStringLiteral("\t");
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Escape:
            return QStringLiteral("\x1b");
        case Qt::Key_Delete:
            return QStringLiteral("\x7f");
        default:
            return {};
    }
}

// Sends a key press and release with the text a keyboard gives.
void send_key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, target, key, text, modifiers);
}

// Types text one character at a time, each with its own key.
void type_text(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QPointer<QWidget> alive(target);
        Qt::Key key = Qt::Key_unknown;
        if (c >= u'a' && c <= u'z')
            key = static_cast<Qt::Key>(Qt::Key_A + (c.unicode() - u'a'));
        else if (c >= u'A' && c <= u'Z')
            key = static_cast<Qt::Key>(Qt::Key_A + (c.unicode() - u'A'));
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            key = static_cast<Qt::Key>(c.unicode());
        send_key(target, key, c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(c));
        if (!alive) return;
    }
}

void Driver::Key(Qt::Key key, Qt::KeyboardModifiers modifiers, const char* name) {
    QWidget* target = KeyTarget();
    std::string text =
        name ? name : QKeySequence(static_cast<int>(key) | static_cast<int>(modifiers)).toString().toStdString();
    Log("key " + text + " -> " + widget_name(target));
    send_key(target, key, modifiers, key_text(key, modifiers));
}

void Driver::TypeText() {
    static constexpr std::array<const char*, 28> kTexts = {
        "1",     "2",  "0",  "9",  "5",  "19", "1996", "1997", "2000", "2001",  "2100",  "9999", "10000", "40000",
        "67532", "-5", "+3", "28", "30", "0",  "$1F",  "1.5",  "Feb",  "march", "Decem", "x",    " ",     "29"};
    const QString text = QString::fromUtf8(random_.pick(kTexts));
    QWidget* target = KeyTarget();
    Log("type " + quoted(text) + " -> " + widget_name(target));
    type_text(target, text);
}

void Driver::KeyEvent() {
    struct K {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const std::array<K, 40> kKeys = {{
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Backtab, Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Home, Qt::ControlModifier},
        {Qt::Key_End, Qt::ControlModifier},
        {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_PageDown, Qt::NoModifier},
        {Qt::Key_PageUp, Qt::ControlModifier},
        {Qt::Key_PageDown, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::NoModifier},
        {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_Space, Qt::NoModifier},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Y, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Home, Qt::ShiftModifier},
        {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Down, Qt::AltModifier},
        {Qt::Key_Up, Qt::AltModifier},
        {Qt::Key_F4, Qt::NoModifier},
        {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Menu, Qt::NoModifier},
    }};
    const K& k = random_.pick(kKeys);
    Key(k.key, k.modifiers);
}

// A single character, as typed: digits and signs most, then letters of
// month names, then anything.
void TypeChar(Random& random, QWidget* target, std::string& logged) {
    static constexpr std::array<const char*, 16> kChars = {"0", "1", "2", "9", "+", "-", ".", ",",
                                                           "$", "a", "J", "m", "e", "é", "€", "٣"};
    const QString c = QString::fromUtf8(random.pick(kChars));
    logged = "char " + quoted(c) + " -> " + widget_name(target);
    type_text(target, c);
}

std::pair<QWidget*, QPoint> Driver::RandomPoint(std::string& where) {
    TFrmSetup* w = w_;
    auto inside = [this](const QRect& r) {
        return QPoint(r.left() + random_.below(std::max(1, r.width())),
                      r.top() + random_.below(std::max(1, r.height())));
    };
    switch (random_.below(12)) {
        case 0:
        case 1:
        case 2: {
            // A calendar cell, the header row included, or the grid line after it.
            const int col = random_.below(kGridColumns);
            const int row = random_.below(kGridRows);
            const GridCell cell{row, col};
            const QRect r = w->day->CellRect(cell);
            const bool line = random_.chance(15);
            where =
                "day cell (" + std::to_string(cell.row) + "," + std::to_string(cell.col) + ")" + (line ? " line" : "");
            return {w->day, line ? QPoint(r.right() + 1, r.bottom() + 1) : inside(r)};
        }
        case 3: {
            // Around the calendar: its frame and beyond its edges.
            const QRect r = w->day->rect().adjusted(-30, -30, 30, 30);
            where = "around day";
            return {w->day, inside(r)};
        }
        case 4:
        case 5: {
            // A spin arrow, or the row where the two arrows meet.
            TSpinEdit* field = random_.chance(60) ? w->year : w->cycle_length;
            TSpinButton* button = field->Button();
            const int what = random_.below(5);
            QPoint p;
            if (what < 2)
                p = inside(button->PartRect(TSpinButton::Part::Up)), where = field->Name() + " up arrow";
            else if (what < 4)
                p = inside(button->PartRect(TSpinButton::Part::Down)), where = field->Name() + " down arrow";
            else
                p = QPoint(random_.below(button->width()), button->height() / 2 - 1),
                where = field->Name() + " arrow middle";
            return {button, p};
        }
        case 6: {
            TSpinEdit* field = random_.chance(60) ? w->year : w->cycle_length;
            where = field->Name() + " text";
            return {field, inside(QRect(0, 0, field->width() - TSpinButton::kWidth, field->height()))};
        }
        case 7: {
            TComboBox* combo = random_.chance(60) ? w->month : w->CmbRef;
            const bool arrow = random_.chance(60);
            where = combo->Name() + (arrow ? " arrow" : " field");
            return {combo, arrow ? QPoint(combo->width() - 1 - random_.below(16), random_.below(combo->height()))
                                 : inside(QRect(0, 0, combo->width() - 20, combo->height()))};
        }
        case 8: {
            static constexpr std::array<const char*, 9> kOthers = {
                "Due_date", "Memo1", "LblTitle", "Label2", "Label3", "Label6", "GroupBox1", "GroupBox2", "GroupBox3"};
            const char* name = random_.pick(kOthers);
            auto* widget = w->findChild<QWidget*>(QString::fromLatin1(name));
            where = name;
            return {widget, inside(widget->rect())};
        }
        case 9:
            where = "window";
            return {w, inside(w->rect())};
        default: {
            // Anywhere, off the window too (only moves and releases go there).
            where = "anywhere";
            return {w, inside(w->rect().adjusted(-60, -60, 60, 60))};
        }
    }
}

void Driver::PressSomewhere() {
    std::string where;
    auto [widget, point] = RandomPoint(where);
    if (!widget->isVisible() || !w_->rect().contains(widget->mapTo(w_, point))) {
        // A press off the window goes to another program: a move instead.
        Log("move over " + where);
        QTest::mouseMove(widget, point);
        return;
    }
    const int b = random_.below(10);
    const Qt::MouseButton button = b < 8 ? Qt::LeftButton : b == 8 ? Qt::RightButton : Qt::MiddleButton;
    const Qt::KeyboardModifiers modifiers = random_.chance(5) ? Qt::ShiftModifier : Qt::NoModifier;
    if (random_.chance(8)) {
        Log("double click " + std::to_string(button) + " on " + where + " (" + std::to_string(point.x()) + "," +
            std::to_string(point.y()) + ")");
        QTest::mouseDClick(widget, button, modifiers, point);
        return;
    }
    Log("press " + std::to_string(button) + " on " + where + " (" + std::to_string(point.x()) + "," +
        std::to_string(point.y()) + ")");
    QTest::mousePress(widget, button, modifiers, point);
    held_ = button;
    held_on_ = widget;
}

void Driver::MoveWhileHeld() {
    std::string where;
    auto [widget, point] = RandomPoint(where);
    Log("drag over " + where + " (" + std::to_string(point.x()) + "," + std::to_string(point.y()) + ")");
    QTest::mouseMove(widget, point);
}

void Driver::Release() {
    std::string where;
    auto [widget, point] = RandomPoint(where);
    // The release goes where the pointer is; Qt hands it to the widget the
    // press went to.
    if (random_.chance(40)) {
        widget = held_on_;
        point = QPoint(random_.below(std::max(1, widget->width())), random_.below(std::max(1, widget->height())));
        where = widget_name(widget) + " (pressed)";
    }
    Log("release " + std::to_string(held_) + " over " + where + " (" + std::to_string(point.x()) + "," +
        std::to_string(point.y()) + ")");
    QTest::mouseRelease(widget, held_, Qt::NoModifier, point);
    held_ = Qt::NoButton;
    held_on_ = nullptr;
}

void Driver::MouseEvent() {
    if (held_ == Qt::NoButton) {
        const int r = random_.below(10);
        if (r < 7) return PressSomewhere();
        std::string where;
        auto [widget, point] = RandomPoint(where);
        Log("hover over " + where);
        QTest::mouseMove(widget, point);
        return;
    }
    const int r = random_.below(1000);
    if (r < 450) return MoveWhileHeld();
    if (r < 458) {
        // Held still: the spin repeat starts after 400 ms, the calendar
        // scrolls every 60 ms while the pointer is off its cells.
        return Pause(random_.chance(60) ? random_.between(60, 250) : random_.between(380, 720));
    }
    Release();
}

void Driver::FocusByClick(QWidget* widget) {
    Log("click into " + widget_name(widget));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(4, widget->height() / 2));
}

void Driver::MonthListPick() {
    TComboBox* month = w_->month;
    if (held_ != Qt::NoButton) return Release();
    if (QApplication::activePopupWidget()) return Key(Qt::Key_Escape);
    // Mostly keys; a click in the open list needs a pause first, so it is
    // the rarest.
    const int r = random_.below(1000);
    const int how = r < 300 ? 0 : r < 985 ? 1 : 2;
    if (how == 0) {
        // The closed list, by keys.
        if (QApplication::focusWidget() != month->lineEdit() && QApplication::focusWidget() != month)
            FocusByClick(month);
        static const std::array<Qt::Key, 4> kKeys = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
        Key(random_.pick(kKeys));
        return;
    }
    Log("open month list");
    QTest::mouseClick(month, Qt::LeftButton, Qt::NoModifier, QPoint(month->width() - 6, month->height() / 2));
    QCoreApplication::processEvents();
    QAbstractItemView* view = month->view();
    if (!view->isVisible()) {
        Log("  (the list did not open)");
        return;
    }
    const int target = random_.below(12);
    ++picks_;
    if (how == 1) {
        // Move in the open list by keys and take the entry.
        const int current = view->currentIndex().isValid() ? view->currentIndex().row() : 0;
        const int steps = target - current;
        Log("  keys to entry " + std::to_string(target));
        for (int i = 0; i < std::abs(steps); ++i)
            send_key(view, steps > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier, {});
        send_key(view, random_.chance(50) ? Qt::Key_Return : Qt::Key_Enter, Qt::NoModifier, QStringLiteral("\r"));
    } else {
        // Scroll the entry into view and click it, after the moment in which
        // the list ignores a release.
        const QModelIndex item = view->model()->index(target, 0);
        view->scrollTo(item);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        pause_ms_ += QApplication::doubleClickInterval() + 20;
        ++pauses_;
        const QPoint at = view->visualRect(item).center();
        Log("  click entry " + std::to_string(target));
        QTest::mouseMove(view->viewport(), at);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    if (view->isVisible()) Log("  (the list stayed open)");
}

void Driver::ReferenceListPick() {
    TComboBox* ref = w_->CmbRef;
    if (held_ != Qt::NoButton) return Release();
    if (QApplication::activePopupWidget()) return Key(Qt::Key_Escape);
    if (random_.chance(50)) {
        if (QApplication::focusWidget() != ref) FocusByClick(ref);
        if (QApplication::activePopupWidget()) return;
        static const std::array<Qt::Key, 6> kKeys = {Qt::Key_Up,  Qt::Key_Down, Qt::Key_Home,
                                                     Qt::Key_End, Qt::Key_L,    Qt::Key_C};
        Key(random_.pick(kKeys));
        return;
    }
    Log("open reference list");
    if (QApplication::focusWidget() != ref) {
        QTest::mouseClick(ref, Qt::LeftButton, Qt::NoModifier, QPoint(ref->width() / 2, ref->height() / 2));
    } else {
        send_key(ref, Qt::Key_F4, Qt::NoModifier, {});
    }
    QCoreApplication::processEvents();
    QAbstractItemView* view = ref->view();
    if (!view->isVisible()) return;
    ++picks_;
    const int target = random_.below(2);
    Log("  keys to entry " + std::to_string(target));
    send_key(view, target == 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, {});
    send_key(view, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

QString HostileText(Random& random) {
    switch (random.below(16)) {
        case 0:
            return QString(random.between(11, 400), u'9');
        case 1:
            return QString(40000, u'7');  // past the field's length limit
        case 2:
            return QStringLiteral("-2147483648");
        case 3:
            return QStringLiteral("2147483648");
        case 4:
            return QStringLiteral("$7FFFFFFF");
        case 5:
            return QStringLiteral("$FFFF");
        case 6:
            return QStringLiteral("  +65564");
        case 7:
            return QStringLiteral("19 96");
        case 8:
            return QStringLiteral("\u202e1996\u200b");
        case 9:
            return QStringLiteral("1996\n2001\n");
        case 10:
            return QString::fromUtf8("😀١٩٩٦");
        case 11:
            return QStringLiteral("febRUARY");
        case 12:
            return QString(QChar(0)) + QStringLiteral("12");
        case 13:
            return QStringLiteral("-0");
        case 14:
            return QString(random.between(1, 3000), u'x');
        default:
            return QString::number(random.between(-70000, 70000));
    }
}

void Driver::Paste() {
    if (held_ != Qt::NoButton) return Release();
    static const std::array<int, 4> kFields = {0, 0, 1, 2};
    TFrmSetup* w = w_;
    QWidget* field = nullptr;
    switch (random_.pick(kFields)) {
        case 0:
            field = w->year;
            break;
        case 1:
            field = w->cycle_length->isVisible() ? static_cast<QWidget*>(w->cycle_length) : w->year;
            break;
        default:
            field = w->month;
            break;
    }
    if (QApplication::activePopupWidget()) return Key(Qt::Key_Escape);
    QWidget* editor = field == w->month ? w->month->lineEdit() : field;
    if (QApplication::focusWidget() != editor) FocusByClick(field);
    if (QApplication::activePopupWidget()) return;
    const QString text = HostileText(random_);
    QGuiApplication::clipboard()->setText(text);
    ++pastes_;
    if (random_.chance(50)) {
        Log("select all");
        send_key(KeyTarget(), Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
    }
    Log("paste " + quoted(text) + " -> " + widget_name(KeyTarget()));
    if (random_.chance(80))
        send_key(KeyTarget(), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    else
        send_key(KeyTarget(), Qt::Key_Insert, Qt::ShiftModifier, {});
}

void Driver::Pause(int ms) {
    Log("pause " + std::to_string(ms) + " ms");
    ++pauses_;
    pause_ms_ += ms;
    QTest::qWait(ms);
}

void Driver::OneEvent() {
    const int r = random_.below(1000);
    if (r < 300) {
        std::string logged;
        QWidget* target = KeyTarget();
        TypeChar(random_, target, logged);
        Log(logged);
    } else if (r < 360) {
        TypeText();
    } else if (r < 600) {
        KeyEvent();
    } else if (r < 880) {
        MouseEvent();
    } else if (r < 925) {
        MonthListPick();
    } else if (r < 950) {
        ReferenceListPick();
    } else if (r < 985) {
        Paste();
    } else if (r < 998) {
        // Calendar keys, with the calendar focused first.
        if (held_ != Qt::NoButton) return Release();
        if (QApplication::activePopupWidget()) return Key(Qt::Key_Escape);
        if (QApplication::focusWidget() != w_->day) {
            // A click on the header row focuses the calendar and commits nothing.
            Log("click day header");
            QTest::mouseClick(w_->day, Qt::LeftButton, Qt::NoModifier, w_->day->CellRect({kHeaderRow, 3}).center());
        }
        KeyEvent();
    } else {
        Pause(random_.between(0, 80));
    }
}

// The offscreen platform says on every raise and popup that it cannot do
// it; over a long run that would be most of the output.
long g_platform_notes = 0;
void filter_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg && (message.startsWith(QLatin1String("This plugin does not support")))) {
        ++g_platform_notes;
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

long parse_count(const char* text, const char* what) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (!end || *end || value < 0) {
        std::fprintf(stderr, "random_input: %s needs a whole number, not \"%s\"\n", what, text);
        std::exit(2);
    }
    return static_cast<long>(value);
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seed = 1;
    long events = 20000;
    bool quiet = false;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" && i + 1 < argc)
            seed = static_cast<std::uint64_t>(parse_count(argv[++i], "--seed"));
        else if (arg == "--events" && i + 1 < argc)
            events = parse_count(argv[++i], "--events");
        else if (arg == "--quiet")
            quiet = true;
        else if (arg == "--trace")
            trace = true;
        else {
            std::fprintf(stderr, "usage: random_input --seed N --events N [--quiet] [--trace]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    hold_stop_signals();
    qInstallMessageHandler(filter_messages);
    int qt_argc = 1;
    TApplication application(qt_argc, argv, {});
    std::printf("random_input: seed %llu, %ld events\n", static_cast<unsigned long long>(seed), events);
    std::fflush(stdout);
    Driver driver(seed, events, quiet, trace);
    return driver.Run();
}
