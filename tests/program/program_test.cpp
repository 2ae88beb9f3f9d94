// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a whole: the real executables, each under a private X
// server without a window manager, seen from outside through their windows,
// their output and their exit status.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include <QString>

#include "harness.h"
#include "tests/support/test_support.h"

namespace gestavo::test {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = GESTAVO_PROGRAM;
const fs::path kNoDefinition = GESTAVO_NODEFINITION_PROGRAM;
// The caption of the main window, from its definition.
const std::string kCaption = "Gestavo";

// The environment of a program under test: the private display on Qt's X11
// platform, a UTF-8 locale, and a runtime directory of its own so that Qt
// has nothing to warn about.
std::map<std::string, std::optional<std::string>> program_environment(const std::optional<std::string>& display,
                                                                       const fs::path& runtime_dir) {
    return {{"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"WAYLAND_DISPLAY", std::nullopt},
            {"LC_ALL", "C.UTF-8"},
            {"XDG_RUNTIME_DIR", runtime_dir.string()}};
}

// One start of a program on a screen of its own.
struct ProgramRun {
    explicit ProgramRun(const fs::path& program, int width = 1920, int height = 1080,
                        const std::vector<std::string>& arguments = {})
        : server(width, height),
          x(server.display()),
          process(program, arguments, program_environment(server.display(), runtime.path())) {}

    // Keys to the window that has the focus, once `window` has it.
    ::testing::AssertionResult keys_to(XWindow window, const std::vector<std::string>& keys) {
        if (!x.wait_for_focus(window)) return ::testing::AssertionFailure() << "the window never got the focus";
        if (!send_keys(server.display(), keys)) return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }
    // What went wrong when an expected window does not come.
    std::string status() {
        return describe(process.wait(0ms)) + ", standard error: \"" + process.standard_error() + "\"";
    }

    XServer server;
    TempDir runtime;
    XDisplay x;
    Process process;
};

std::string regex_escape(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Asks the window to close, as its close button does: the program ends
// with exit code 0 and has written nothing on standard error.
void close_and_expect_clean_end(XDisplay& x, XWindow window, Process& process) {
    x.request_close(window);
    EXPECT_EQ(describe(process.wait(10s)), "exit 0");
    EXPECT_EQ(process.standard_error(), "");
}

// ---------------------------------------------------------------------
// A normal close ends the program with exit code 0 and writes nothing.

struct CloseWay {
    const char* name;
    void (*close)(ProgramRun& run, XWindow window);
};
void PrintTo(const CloseWay& c, std::ostream* os) { *os << c.name; }

void send_close_request(ProgramRun& run, XWindow window) {
    // A window manager only sends the request to a window that takes it.
    ASSERT_TRUE(contains(run.x.atom_list_property(window, "WM_PROTOCOLS"), "WM_DELETE_WINDOW"));
    run.x.request_close(window);
}

void press_alt_f4(ProgramRun& run, XWindow window) { ASSERT_TRUE(run.keys_to(window, {"alt+F4"})); }

class CloseTest : public ::testing::TestWithParam<CloseWay> {};

// The program's own time limits (10 s for a display that does not answer)
// are for displays that fail; a normal start shows the window, and a close
// ends the process, in a fraction of a second, and in well under these
// bounds on a busy machine. A start or an end that waits out a limit meant
// for a failure stays below the harness's own patience, so it is measured.
constexpr auto kNormalStart = 5s;
constexpr auto kNormalEnd = 5s;

TEST_P(CloseTest, EndsWithExitCodeZeroAndWritesNothing) {
    const auto spawned = std::chrono::steady_clock::now();
    ProgramRun run(kProgram);
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();
    EXPECT_LT(std::chrono::steady_clock::now() - spawned, kNormalStart) << "the window came late";

    const auto asked = std::chrono::steady_clock::now();
    GetParam().close(run, *window);
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 0");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, kNormalEnd) << "the process ended late";
    EXPECT_EQ(run.process.standard_output(), "");
    EXPECT_EQ(run.process.standard_error(), "");
}

// A start waits for nothing it does not need: the display watch's and the
// font look-ahead's threads are done with as soon as Qt has started. A
// normal start, the X server's own included, takes a few tenths of a
// second; the quickest of up to four stays well below 1.5 s on a busy
// machine, so that a wait of a second or more on the normal path shows.
TEST(StartTest, TheQuickestOfFourStartsShowsTheWindowWithinASecondAndAHalf) {
    constexpr auto kQuickStart = 1500ms;
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 4 && quickest >= kQuickStart; ++attempt) {
        const auto spawned = std::chrono::steady_clock::now();
        ProgramRun run(kProgram);
        const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
        ASSERT_TRUE(window) << run.status();
        quickest = std::min(quickest, std::chrono::steady_clock::now() - spawned);
        run.x.request_close(*window);
        ASSERT_EQ(describe(run.process.wait(10s)), "exit 0");
    }
    EXPECT_LT(quickest, kQuickStart) << "the quickest start took "
                                     << std::chrono::duration_cast<std::chrono::milliseconds>(quickest).count()
                                     << " ms";
}

// The program takes no command line: not even Qt's own options reach the
// window.
TEST(CommandLineTest, QtsOptionsChangeNothing) {
    ProgramRun run(kProgram, 1920, 1080, {"-qwindowtitle", "Other", "-style", "windows", "-reverse"});
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();
    send_close_request(run, *window);
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 0");
    EXPECT_EQ(run.process.standard_error(), "");
}

// The window shows the program's own icon, as drawn for each size a window
// manager draws, 32 to 64 pixels (the larger ones come from the installed
// icon theme): _NET_WM_ICON holds width, height and that many ARGB pixels
// for each.
TEST(IconTest, TheWindowCarriesTheIconAtTheSizesAWindowManagerDraws) {
    ProgramRun run(kProgram);
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();
    const std::vector<unsigned long> icon = run.x.cardinal_list_property(*window, "_NET_WM_ICON");
    std::vector<unsigned long> sizes;
    for (std::size_t i = 0; i + 2 <= icon.size();) {
        const unsigned long width = icon[i], height = icon[i + 1];
        ASSERT_EQ(width, height);
        ASSERT_LE(i + 2 + width * height, icon.size()) << "a picture cut short";
        const auto first = icon.begin() + static_cast<std::ptrdiff_t>(i + 2);
        const auto last = first + static_cast<std::ptrdiff_t>(width * height);
        // Drawn: some pixels opaque, some clear (the corners).
        EXPECT_TRUE(std::any_of(first, last, [](unsigned long argb) { return (argb >> 24 & 0xff) == 0xff; }))
            << width;
        EXPECT_TRUE(std::any_of(first, last, [](unsigned long argb) { return (argb >> 24 & 0xff) == 0; })) << width;
        sizes.push_back(width);
        i += 2 + width * height;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<unsigned long>{32, 48, 64}));
    send_close_request(run, *window);
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Program, CloseTest,
                         ::testing::Values(CloseWay{"CloseRequest", send_close_request},
                                           CloseWay{"AltF4", press_alt_f4}),
                         test::CaseName());

// ---------------------------------------------------------------------
// An error while the window is built is fatal: the "Application Error" box,
// the same report on standard error, and exit code 1 after OK.

struct FatalCase {
    const char* name;
    const char* copy_name;  // nullptr: the file as built
    const char* module;
};
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalErrorTest : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalErrorTest, ReportsTheErrorAndEndsWithExitCodeOne) {
    TempDir dir;
    const FatalCase& c = GetParam();
    const fs::path program = c.copy_name ? copy_program(kNoDefinition, dir.path(), c.copy_name) : kNoDefinition;
    ProgramRun run(program);

    const std::optional<XWindow> box = run.x.wait_for_window(run.process, "Application Error");
    ASSERT_TRUE(box) << run.status();
    // The report is written before the box is shown, and the program waits
    // for the box.
    const std::regex report("Exception EResNotFound in\n"
                            "module " + regex_escape(c.module) + R"( at [^\s:]+:[0-9]+\.)" "\n"
                            "Resource TFRMSETUP not found\\.\n");
    const std::string error = run.process.standard_error();
    EXPECT_TRUE(std::regex_match(error, report)) << error;
    EXPECT_TRUE(run.process.running());
    // System-modal: modal, above every other window, and the only window:
    // no main window was shown.
    const std::vector<std::string> state = run.x.atom_list_property(*box, "_NET_WM_STATE");
    EXPECT_TRUE(contains(state, "_NET_WM_STATE_MODAL"));
    EXPECT_TRUE(contains(state, "_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(run.x.windows_of(run.process.pid()), std::vector<XWindow>{*box});

    ASSERT_TRUE(run.keys_to(*box, {"Return"}));
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 1");
    EXPECT_EQ(run.process.standard_output(), "");
    EXPECT_EQ(run.process.standard_error(), error);
}

INSTANTIATE_TEST_SUITE_P(Program, FatalErrorTest,
                         ::testing::Values(FatalCase{"AsBuilt", nullptr, "gestavo_nodefinition"},
                                           FatalCase{"Copy", "PLANNER.BIN", "PLANNER.BIN"}),
                         test::CaseName());

// ---------------------------------------------------------------------
// Without a display the task cannot start: exit code 255 and one line.

// A display number that no server serves here.
std::string unused_display() {
    for (int number = 59000;; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X11-unix/X" + n) && !fs::exists("/tmp/.X" + n + "-lock")) return ":" + n;
    }
}

struct NoDisplayCase {
    const char* name;
    bool variable_set;
};
const std::string kCannotStart = "gestavo: cannot start: ";
void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, EndsWithExitCode255AndOneLine) {
    TempDir runtime;
    const std::optional<std::string> display =
        GetParam().variable_set ? std::optional<std::string>(unused_display()) : std::nullopt;
    Process process(kProgram, {}, program_environment(display, runtime.path()));

    // An exit status, not a signal: no abort, no core dump.
    EXPECT_EQ(describe(process.wait(20s)), "exit 255");
    const std::string error = process.standard_error();
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_TRUE(error.size() > 1 && error.back() == '\n') << error;
    // What Qt said.
    EXPECT_TRUE(error.starts_with(kCannotStart + "could not connect to display")) << error;
    EXPECT_EQ(process.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"DisplayThatDoesNotExist", true},
                                           NoDisplayCase{"NoDisplayVariable", false}),
                         test::CaseName());

// ---------------------------------------------------------------------
// A display that accepts the connection and never answers (a stopped X
// server, a stale forwarded display): until the window is shown, a signal
// of a logout, a closed terminal or Ctrl+C ends the program at once, and
// a display that has not answered within 10 s ends it; each with exit
// code 255 and one line.

// A listening socket at the abstract address of an X display, on which
// nobody answers: the kernel completes each connection, and the client
// then waits for the server's first words. Its number is one that no
// server here has (no socket file, no lock file) and that no other test
// of this or another run on the machine holds (the bind would fail).
class FrozenDisplay {
public:
    FrozenDisplay() {
        for (int number = 62000 + static_cast<int>(getpid() % 500); number < 63000; ++number) {
            const std::string n = std::to_string(number);
            if (fs::exists("/tmp/.X11-unix/X" + n) || fs::exists("/tmp/.X" + n + "-lock")) continue;
            const std::string name = "/tmp/.X11-unix/X" + n;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd_, 16) == 0) {
                display_ = ":" + n;
                return;
            }
            if (fd_ >= 0) close(fd_);
            fd_ = -1;
        }
    }
    ~FrozenDisplay() {
        if (fd_ >= 0) close(fd_);
    }
    FrozenDisplay(const FrozenDisplay&) = delete;
    FrozenDisplay& operator=(const FrozenDisplay&) = delete;

    // ":N", or empty when no number was free.
    const std::string& display() const { return display_; }
    // Whether a client has connected within the time.
    bool wait_for_client(Milliseconds timeout) const {
        pollfd pending{fd_, POLLIN, 0};
        return poll(&pending, 1, static_cast<int>(timeout.count())) == 1;
    }

private:
    int fd_ = -1;
    std::string display_;
};

// The one line on standard error, or a failure that shows all of it.
::testing::AssertionResult one_line_starting(const std::string& error, const std::string& start) {
    if (std::count(error.begin(), error.end(), '\n') != 1 || error.back() != '\n' || !error.starts_with(start))
        return ::testing::AssertionFailure() << "standard error: \"" << error << "\"";
    return ::testing::AssertionSuccess();
}

struct FrozenCase {
    const char* name;
    int signal;
};
void PrintTo(const FrozenCase& c, std::ostream* os) { *os << c.name; }

class FrozenDisplayTest : public ::testing::TestWithParam<FrozenCase> {};

TEST_P(FrozenDisplayTest, ASignalEndsTheStartAtOnceWithExitCode255) {
    const FrozenCase& c = GetParam();
    FrozenDisplay frozen;
    ASSERT_FALSE(frozen.display().empty()) << "no display number free";
    TempDir runtime;
    Process process(kProgram, {}, program_environment(frozen.display(), runtime.path()));
    ASSERT_TRUE(frozen.wait_for_client(10s)) << describe(process.wait(0ms)) << ": " << process.standard_error();
    // It waits for the display's answer: only a signal can end it now.
    EXPECT_EQ(describe(process.wait(300ms)), "still running");
    ASSERT_EQ(kill(process.pid(), c.signal), 0);
    EXPECT_EQ(describe(process.wait(3s)), "exit 255");
    EXPECT_TRUE(one_line_starting(process.standard_error(),
                                  kCannotStart + "ended by " + c.name + " before the window was shown"));
    EXPECT_EQ(process.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, FrozenDisplayTest,
                         ::testing::Values(FrozenCase{"SIGTERM", SIGTERM}, FrozenCase{"SIGHUP", SIGHUP},
                                           FrozenCase{"SIGINT", SIGINT}),
                         test::CaseName());

TEST(FrozenDisplayTest, NoAnswerWithinTenSecondsEndsTheStartWithExitCode255) {
    FrozenDisplay frozen;
    ASSERT_FALSE(frozen.display().empty()) << "no display number free";
    TempDir runtime;
    const auto started = std::chrono::steady_clock::now();
    Process process(kProgram, {}, program_environment(frozen.display(), runtime.path()));
    ASSERT_TRUE(frozen.wait_for_client(10s)) << describe(process.wait(0ms)) << ": " << process.standard_error();
    // A loaded machine may be slow to end it, never early.
    EXPECT_EQ(describe(process.wait(30s)), "exit 255");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_EQ(process.standard_error(),
              kCannotStart + "could not connect to display " + frozen.display() + ": it did not answer within 10 s\n");
}

// ---------------------------------------------------------------------
// A display that goes away under the running program (the X server
// ends): exit code 1, and Qt's last words as a line of the program's.

TEST(DisplayDiesTest, EndsWithExitCodeOneAndAPrefixedLine) {
    XServer server(1024, 768);
    TempDir runtime;
    Process process(kProgram, {}, program_environment(server.display(), runtime.path()));
    {
        // This connection is closed before the server goes: Xlib ends the
        // process whose connection breaks.
        XDisplay x(server.display());
        ASSERT_TRUE(x.wait_for_window(process, kCaption)) << describe(process.wait(0ms)) << ": "
                                                          << process.standard_error();
    }
    ASSERT_EQ(kill(server.pid(), SIGTERM), 0);
    EXPECT_EQ(describe(process.wait(5s)), "exit 1");
    EXPECT_TRUE(one_line_starting(process.standard_error(), "gestavo: warning: The X11 connection broke"));
}

// ---------------------------------------------------------------------
// The title comes from the program file's name: it labels the minimised
// program (the window's icon name, while its caption stays the
// definition's) and captions the error box of a handler, after which the
// program goes on.

struct TitleCase {
    const char* name;
    std::string file_name;  // empty: the file as built
    // Nothing: the name has bytes that are not UTF-8; only its valid parts
    // are checked.
    std::optional<std::string> title;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

const std::string kLongName = "AbcdefghijXXXXXXKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

class TitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleTest, LabelsTheIconAndCaptionsTheErrorBox) {
    TempDir dir;
    const TitleCase& c = GetParam();
    const fs::path program = c.file_name.empty() ? kProgram : copy_program(kProgram, dir.path(), c.file_name);
    ProgramRun run(program);
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();

    EXPECT_EQ(run.x.text_property(*window, "WM_NAME"), kCaption);
    // The icon name may be set just after the window is mapped; a window
    // manager follows the change, so the test waits for it as well.
    const std::optional<std::string> icon_name = poll_until(5s, [&] {
        std::optional<std::string> name = run.x.text_property(*window, "_NET_WM_ICON_NAME");
        return name && !name->empty() ? name : std::nullopt;
    });
    ASSERT_TRUE(icon_name) << "no _NET_WM_ICON_NAME";
    if (c.title) {
        EXPECT_EQ(*icon_name, *c.title);
    } else {
        // Lower-casing goes on past the bytes that are not valid.
        EXPECT_EQ(QString::fromUtf8(*icon_name).toUtf8().toStdString(), *icon_name) << "not UTF-8";
        EXPECT_TRUE(icon_name->starts_with("g") && icon_name->ends_with("x")) << *icon_name;
    }
    const std::string caption = QString::fromUtf8(*icon_name).left(63).toUtf8().toStdString();

    // A fifth digit in the year field (the second stop after the calendar)
    // asks for a date in a year past 9999, which the handler cannot build.
    ASSERT_TRUE(run.keys_to(*window, {"Tab", "End", "0"}));
    std::optional<XWindow> box = run.x.wait_for_window(run.process, caption, 10s);
    ASSERT_TRUE(box) << "no error box captioned \"" << caption << "\"; " << run.status();
    EXPECT_TRUE(contains(run.x.atom_list_property(*box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    ASSERT_TRUE(run.keys_to(*box, {"Return"}));
    ASSERT_TRUE(run.x.wait_for_gone(*box));

    // The program goes on: the main window gets the focus back and its
    // year field, which kept its five digits, takes the next keys: back to
    // four digits, then a fifth again, which fails the same way.
    EXPECT_TRUE(run.process.running());
    ASSERT_TRUE(run.keys_to(*window, {"BackSpace", "0"}));
    box = run.x.wait_for_window(run.process, caption, 10s);
    ASSERT_TRUE(box) << "no second error box; " << run.status();
    ASSERT_TRUE(run.keys_to(*box, {"Return"}));
    ASSERT_TRUE(run.x.wait_for_gone(*box));

    run.x.request_close(*window);
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(
    Program, TitleTest,
    ::testing::Values(
        // The first character is left as it is: the built file "gestavo"
        // gives "gestavo", not the caption "Gestavo".
        TitleCase{"AsBuilt", "", "gestavo"}, TitleCase{"UpperCaseCopy", "PLANNER.BIN", "Planner"},
        TitleCase{"DotsAfterTheFirstAreCut", "Due.Date.Tool", "Due"},
        // The icon shows the whole title; the error box caption its first
        // 63 characters.
        TitleCase{"LongName", kLongName + ".bin",
                  "Abcdefghijxxxxxxklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789"},
        TitleCase{"NotUtf8", "g\xff\xfeX.bin", std::nullopt}),
    test::CaseName());

// ---------------------------------------------------------------------
// The window is centred once on the screen, by its outer size with
// truncating division; where the screen is too small, at 0.

struct ScreenCase {
    const char* name;
    int width, height;
    bool narrower, lower;  // than the window: what the case is about
};
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class CentringTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CentringTest, PlacesTheWindowInTheMiddleOrAtZero) {
    const ScreenCase& c = GetParam();
    ProgramRun run(kProgram, c.width, c.height);
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();

    // Without a window manager the outer size is the window's own.
    const Geometry g = run.x.geometry(*window);
    ASSERT_EQ(g.width > c.width, c.narrower) << "window " << g.width << " wide";
    ASSERT_EQ(g.height > c.height, c.lower) << "window " << g.height << " high";
    EXPECT_EQ(g.left, std::max(0, (c.width - g.width) / 2));
    EXPECT_EQ(g.top, std::max(0, (c.height - g.height) / 2));
}

INSTANTIATE_TEST_SUITE_P(Program, CentringTest,
                         ::testing::Values(ScreenCase{"Large", 1920, 1080, false, false},
                                           ScreenCase{"LargeOdd", 1921, 1081, false, false},
                                           ScreenCase{"Small", 320, 200, true, true},
                                           ScreenCase{"Narrow", 400, 1080, true, false},
                                           ScreenCase{"Low", 1920, 240, false, true}),
                         test::CaseName());

// ---------------------------------------------------------------------
// Starts that cannot go on end with a line that says why and exit code
// 255, never with a signal; a limit the program may raise is raised.

// The program started by the shell after `limits` (ulimit commands).
std::vector<std::string> under_limits(const std::string& limits, const fs::path& program) {
    return {"-c", limits + " && exec \"$0\"", program.string()};
}

struct LimitCase {
    const char* name;
    const char* limits;
    const char* reason;  // nullptr: the program starts
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, RefusesWithTheReasonOrStarts) {
    const LimitCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of shadow memory at start, which
    // no limit on address space allows.
    if (std::string_view(c.limits).starts_with("ulimit -v")) GTEST_SKIP() << "built with AddressSanitizer";
    // Their run time also needs descriptors of its own for its checks,
    // which five do not leave (UBSan then reports a false type error).
    if (std::string_view(c.limits).ends_with("-n 5")) GTEST_SKIP() << "built with the sanitizers";
#endif
    XServer server(1280, 1024);
    XDisplay x(server.display());
    TempDir runtime;
    Process process("/bin/sh", under_limits(c.limits, kProgram), program_environment(server.display(), runtime.path()));
    if (c.reason) {
        EXPECT_EQ(describe(process.wait(20s)), "exit 255");
        const std::string error = process.standard_error();
        EXPECT_TRUE(error.starts_with(kCannotStart + c.reason)) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_TRUE(x.windows_of(process.pid()).empty());
    } else {
        const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
        ASSERT_TRUE(window) << describe(process.wait(0ms)) << ": " << process.standard_error();
        close_and_expect_clean_end(x, *window, process);
    }
    EXPECT_EQ(process.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Program, LimitTest,
    ::testing::Values(
        // GLib used to abort here with SIGTRAP.
        LimitCase{"FiveFiles", "ulimit -n 5", "too few files can be opened"},
        // Qt used to run on without its plugins and fonts.
        LimitCase{"EightFiles", "ulimit -n 8", "too few files can be opened"},
        // Only the soft limit is low: the program raises it.
        LimitCase{"FiveFilesSoftLimit", "ulimit -S -n 5", nullptr},
        // Qt used to wait for ever for a thread it could not create, or
        // fontconfig crashed.
        LimitCase{"LittleAddressSpace", "ulimit -v 110000", "too little memory"},
        LimitCase{"VeryLittleAddressSpace", "ulimit -v 100000", "too little memory"}),
    test::CaseName());

// A fatal message from Qt while it starts gives its reason, not a guess.
TEST(QtFatalTest, TheLineSaysWhatQtSaid) {
    TempDir runtime;
    auto environment = program_environment(std::nullopt, runtime.path());
    environment["QT_QPA_PLATFORM"] = "wayland";
    environment["WAYLAND_DISPLAY"] = "gestavo-test-no-such-compositor";
    Process process(kProgram, {}, environment);
    EXPECT_EQ(describe(process.wait(20s)), "exit 255");
    const std::string error = process.standard_error();
    EXPECT_TRUE(error.starts_with(kCannotStart)) << error;
    EXPECT_NE(error.find("wl_display"), std::string::npos) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

// What libwayland itself says as the connection fails (about the runtime
// directory, or a socket path too long) is in that one line too, never a
// line of its own before it.
TEST(QtFatalTest, WaylandsOwnWordsAreInTheOneLine) {
    TempDir runtime;
    const fs::path long_dir = runtime.path() / std::string(120, 'x');
    fs::create_directory(long_dir);
    struct Case {
        const char* name;
        std::optional<std::string> runtime_dir;
        const char* said;  // by libwayland, in the line; nothing for none
    };
    const Case cases[] = {
        {"unset", std::nullopt, "XDG_RUNTIME_DIR is invalid or not set in the environment."},
        {"relative", "relative/dir", "XDG_RUNTIME_DIR is invalid or not set in the environment."},
        {"socket path too long", long_dir.string(), "plus null terminator exceeds 108 bytes"},
        {"a folder", runtime.path().string(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto environment = program_environment(std::nullopt, runtime.path());
        environment["QT_QPA_PLATFORM"] = "wayland";
        environment["WAYLAND_DISPLAY"] = "gestavo-test-no-such-compositor";
        environment["XDG_RUNTIME_DIR"] = c.runtime_dir;
        Process process(kProgram, {}, environment);
        EXPECT_EQ(describe(process.wait(20s)), "exit 255");
        const std::string error = process.standard_error();
        EXPECT_TRUE(error.starts_with(kCannotStart)) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        EXPECT_NE(error.find("wl_display"), std::string::npos) << error;
        if (c.said) {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
        }
        EXPECT_EQ(process.standard_output(), "");
    }
}

// ---------------------------------------------------------------------
// Qt's variables cannot make the window unusable or the program listen on
// the network: such a value is ignored with one warning.

struct VariableCase {
    const char* name;
    const char* variable;
    const char* value;
    bool ignored;  // with a warning; otherwise kept without one
};
void PrintTo(const VariableCase& c, std::ostream* os) { *os << c.name; }

class QtVariableTest : public ::testing::TestWithParam<VariableCase> {};

TEST_P(QtVariableTest, GivesAUsableWindowOnTheScreenAndNoSocket) {
    const VariableCase& c = GetParam();
    XServer server(1920, 1080);
    XDisplay x(server.display());
    TempDir runtime;
    auto environment = program_environment(server.display(), runtime.path());
    environment[c.variable] = c.value;
    Process process(kProgram, {}, environment);
    const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
    ASSERT_TRUE(window) << describe(process.wait(0ms)) << ": " << process.standard_error();

    // On the screen, whole, and of a size that shows its controls.
    const Geometry g = x.geometry(*window);
    EXPECT_TRUE(g.left >= 0 && g.top >= 0 && g.left + g.width <= 1920 && g.top + g.height <= 1080)
        << g.left << "," << g.top << " " << g.width << "x" << g.height;
    EXPECT_GE(g.width, 200);
    EXPECT_GE(g.height, 100);
    EXPECT_EQ(internet_sockets(process.pid()), std::vector<std::string>{});
    x.request_close(*window);
    EXPECT_EQ(describe(process.wait(10s)), "exit 0");
    const std::string error = process.standard_error();
    if (c.ignored) {
        EXPECT_TRUE(error.starts_with("gestavo: warning: " + std::string(c.variable) + "=")) << error;
        EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    } else {
        EXPECT_EQ(error, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Program, QtVariableTest,
    ::testing::Values(
        // No window at all, a window too large for any screen.
        VariableCase{"ScaleZero", "QT_SCALE_FACTOR", "0", true},
        VariableCase{"ScaleHuge", "QT_SCALE_FACTOR", "1e9", true},
        VariableCase{"ScaleNegative", "QT_SCALE_FACTOR", "-1", true},
        VariableCase{"ScaleNotANumber", "QT_SCALE_FACTOR", "nan", true},
        VariableCase{"ScaleTiny", "QT_SCALE_FACTOR", "0.01", true},
        VariableCase{"ScreenScaleZero", "QT_SCREEN_SCALE_FACTORS", "0", true},
        VariableCase{"ScreenScaleNamedHuge", "QT_SCREEN_SCALE_FACTORS", "screen0=1e9", true},
        VariableCase{"ScreenScaleOneOfTwoBad", "QT_SCREEN_SCALE_FACTORS", "1;-1", true},
        VariableCase{"FontDpiHuge", "QT_FONT_DPI", "100000", true},
        VariableCase{"FontDpiTiny", "QT_FONT_DPI", "5", true},
        VariableCase{"FontDpiNegative", "QT_FONT_DPI", "-96", true},
        VariableCase{"FontDpiKept", "QT_FONT_DPI", "120", false},
        VariableCase{"ScaleKept", "QT_SCALE_FACTOR", "1.25", false},
        VariableCase{"ScreenScaleKept", "QT_SCREEN_SCALE_FACTORS", "1;1.5", false},
        // A VNC server on TCP port 5900, a window nobody sees.
        VariableCase{"PlatformVnc", "QT_QPA_PLATFORM", "vnc", true},
        VariableCase{"PlatformVncWithOptions", "QT_QPA_PLATFORM", "vnc:size=640x480:port=5901", true},
        VariableCase{"PlatformVncBeforeXcb", "QT_QPA_PLATFORM", "vnc;xcb", true},
        VariableCase{"PlatformMinimal", "QT_QPA_PLATFORM", "minimal", true},
        VariableCase{"PlatformXcbWithOptions", "QT_QPA_PLATFORM", "xcb:nothing", false},
        // No Wayland compositor here: Qt falls back to xcb, without a word.
        VariableCase{"PlatformFallback", "QT_QPA_PLATFORM", "wayland;xcb", false},
        // The TUIO touch plugin listens on UDP port 3333.
        VariableCase{"TuioTouch", "QT_QPA_GENERIC_PLUGINS", "tuiotouch", true}),
    test::CaseName());

// A scale from the accepted range is Qt's to apply, as before.
TEST(QtVariableTest, AnAcceptedScaleScalesTheWindow) {
    auto width_at = [](const std::optional<std::string>& scale) {
        XServer server(1920, 1080);
        XDisplay x(server.display());
        TempDir runtime;
        auto environment = program_environment(server.display(), runtime.path());
        environment["QT_SCALE_FACTOR"] = scale;
        Process process(kProgram, {}, environment);
        const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
        const int width = window ? x.geometry(*window).width : 0;
        if (window) x.request_close(*window);
        process.wait(10s);
        return width;
    };
    const int plain = width_at(std::nullopt);
    ASSERT_GT(plain, 200);
    EXPECT_NEAR(width_at("2"), 2 * plain, 2);
}

// ---------------------------------------------------------------------
// Ending from outside: a signal of a session's logout, a closed terminal
// or Ctrl+C closes the window as a close request does, also while an error
// box waits; the main window destroyed by another client ends the program.

struct EndCase {
    const char* name;
    int signal;  // 0: the main window is destroyed with xdotool
    bool error_box;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTest, EndsWithExitCodeZeroAndWritesNothing) {
    const EndCase& c = GetParam();
    ProgramRun run(kProgram);
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();
    std::optional<XWindow> box;
    if (c.error_box) {
        // A fifth digit in the year field, as in the title tests.
        ASSERT_TRUE(run.keys_to(*window, {"Tab", "End", "0"}));
        box = run.x.wait_for_window(run.process, "gestavo", 10s);
        ASSERT_TRUE(box) << "no error box; " << run.status();
    }
    if (c.signal) {
        ASSERT_EQ(kill(run.process.pid(), c.signal), 0);
    } else {
        ASSERT_TRUE(xdotool(run.server.display(), {"windowclose", std::to_string(*window)}));
    }
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 0");
    EXPECT_EQ(run.process.standard_output(), "");
    EXPECT_EQ(run.process.standard_error(), "");
    EXPECT_TRUE(run.x.wait_for_gone(*window, 1s));
    if (box) {
        EXPECT_TRUE(run.x.wait_for_gone(*box, 1s));
    }
}

INSTANTIATE_TEST_SUITE_P(Program, EndTest,
                         ::testing::Values(EndCase{"Term", SIGTERM, false}, EndCase{"Hangup", SIGHUP, false},
                                           EndCase{"Interrupt", SIGINT, false},
                                           EndCase{"TermWithErrorBox", SIGTERM, true},
                                           EndCase{"HangupWithErrorBox", SIGHUP, true},
                                           EndCase{"InterruptWithErrorBox", SIGINT, true},
                                           EndCase{"WindowDestroyed", 0, false},
                                           EndCase{"WindowDestroyedWithErrorBox", 0, true}),
                         test::CaseName());

// Under nohup, a hangup stays ignored: the program runs on.
TEST(EndTest, AnIgnoredHangupStaysIgnored) {
    XServer server(1280, 1024);
    XDisplay x(server.display());
    TempDir runtime;
    Process process("/bin/sh", {"-c", "trap '' HUP && exec \"$0\"", kProgram.string()},
                    program_environment(server.display(), runtime.path()));
    const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
    ASSERT_TRUE(window) << describe(process.wait(0ms)) << ": " << process.standard_error();
    ASSERT_EQ(kill(process.pid(), SIGHUP), 0);
    EXPECT_EQ(describe(process.wait(500ms)), "still running");
    close_and_expect_clean_end(x, *window, process);
}

// A signal while the fatal box waits ends the program as OK does.
TEST(EndTest, TermWhileTheFatalBoxWaitsEndsWithExitCodeOne) {
    ProgramRun run(kNoDefinition);
    const std::optional<XWindow> box = run.x.wait_for_window(run.process, "Application Error");
    ASSERT_TRUE(box) << run.status();
    const std::string report = run.process.standard_error();
    ASSERT_EQ(kill(run.process.pid(), SIGTERM), 0);
    EXPECT_EQ(describe(run.process.wait(10s)), "exit 1");
    EXPECT_EQ(run.process.standard_error(), report);
}

// Without a session bus, nothing is started for the program: no
// dbus-launch (a stand-in here notes whether it ran) and no process at all
// that outlives the program. The test adopts every orphan of the program
// to see them.
TEST(NoProcessLeftTest, ACloseWithoutASessionBusLeavesNoProcess) {
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TempDir bin;
    const fs::path launched = bin.path() / "dbus-launch-ran";
    {
        std::ofstream stand_in(bin.path() / "dbus-launch");
        stand_in << "#!/bin/sh\n: > '" << launched.string() << "'\nexit 1\n";
    }
    fs::permissions(bin.path() / "dbus-launch", fs::perms::owner_all);

    XServer server(1280, 1024);
    XDisplay x(server.display());
    TempDir runtime;
    auto environment = program_environment(server.display(), runtime.path());
    environment["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    environment["PATH"] = bin.path().string() + ":" + std::getenv("PATH");
    Process process(kProgram, {}, environment);
    const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
    ASSERT_TRUE(window) << describe(process.wait(0ms)) << ": " << process.standard_error();
    // What the accessibility bridge asks for the bus has happened by now.
    std::this_thread::sleep_for(500ms);
    close_and_expect_clean_end(x, *window, process);
    EXPECT_FALSE(fs::exists(launched));

    std::this_thread::sleep_for(200ms);
    std::vector<pid_t> left = own_children();
    std::erase(left, server.pid());
    EXPECT_EQ(left, std::vector<pid_t>{});
    for (const pid_t pid : left) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// ---------------------------------------------------------------------
// A normal start and close writes nothing, also where Qt has to pick a
// runtime directory of its own.

struct RuntimeDirCase {
    const char* name;
    int kind;  // 0: unset, 1: a regular file, 2: does not exist
};
void PrintTo(const RuntimeDirCase& c, std::ostream* os) { *os << c.name; }

class QuietTest : public ::testing::TestWithParam<RuntimeDirCase> {};

TEST_P(QuietTest, WritesNothingWhateverTheRuntimeDirectory) {
    XServer server(1280, 1024);
    XDisplay x(server.display());
    TempDir dir;
    auto environment = program_environment(server.display(), dir.path());
    switch (GetParam().kind) {
        case 0: environment["XDG_RUNTIME_DIR"] = std::nullopt; break;
        case 1:
            std::ofstream(dir.path() / "file") << "x";
            environment["XDG_RUNTIME_DIR"] = (dir.path() / "file").string();
            break;
        default: environment["XDG_RUNTIME_DIR"] = (dir.path() / "missing").string(); break;
    }
    Process process(kProgram, {}, environment);
    const std::optional<XWindow> window = x.wait_for_window(process, kCaption);
    ASSERT_TRUE(window) << describe(process.wait(0ms)) << ": " << process.standard_error();
    close_and_expect_clean_end(x, *window, process);
    EXPECT_EQ(process.standard_output(), "");
}

INSTANTIATE_TEST_SUITE_P(Program, QuietTest,
                         ::testing::Values(RuntimeDirCase{"Unset", 0}, RuntimeDirCase{"RegularFile", 1},
                                           RuntimeDirCase{"Missing", 2}),
                         test::CaseName());

// ---------------------------------------------------------------------
// An empty title (a program file named ".hidden") captions the error box
// with nothing, not with a name Qt finds elsewhere.

TEST(EmptyTitleTest, TheErrorBoxHasAnEmptyCaption) {
    TempDir dir;
    ProgramRun run(copy_program(kProgram, dir.path(), ".hidden"));
    const std::optional<XWindow> window = run.x.wait_for_window(run.process, kCaption);
    ASSERT_TRUE(window) << run.status();
    ASSERT_TRUE(run.keys_to(*window, {"Tab", "End", "0"}));
    // The box: the program's other viewable window.
    const std::optional<XWindow> box = poll_until(10s, [&]() -> std::optional<XWindow> {
        for (XWindow w : run.x.windows_of(run.process.pid()))
            if (w != *window) return w;
        return std::nullopt;
    });
    ASSERT_TRUE(box) << "no error box; " << run.status();
    EXPECT_TRUE(contains(run.x.atom_list_property(*box, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
    EXPECT_EQ(run.x.text_property(*box, "_NET_WM_NAME").value_or(""), "");
    EXPECT_EQ(run.x.text_property(*box, "WM_NAME").value_or(""), "");
    ASSERT_TRUE(run.keys_to(*box, {"Return"}));
    ASSERT_TRUE(run.x.wait_for_gone(*box));
    close_and_expect_clean_end(run.x, *window, run.process);
}

}  // namespace
}  // namespace gestavo::test
