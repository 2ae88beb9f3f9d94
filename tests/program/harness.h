// SPDX-License-Identifier: GPL-3.0-or-later
// What the out-of-process tests need to run the real program: a private X
// server, child processes with their output kept, a client connection that
// finds the program's windows and reads their properties, and keyboard
// input through xdotool.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib's Display and Window, without its macros in every test.
struct _XDisplay;
using XWindow = unsigned long;

namespace gestavo::test {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// Calls `probe` every few milliseconds until it gives a value that tests
// true or the time is up; gives the last value.
template <class Probe>
auto poll_until(Milliseconds timeout, Probe probe) -> decltype(probe()) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto value = probe();
        if (value || std::chrono::steady_clock::now() >= deadline) return value;
        std::this_thread::sleep_for(10ms);
    }
}

// A directory of its own (mode 0700), removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Copies an executable under another file name into `dir`.
std::filesystem::path copy_program(const std::filesystem::path& program, const std::filesystem::path& dir,
                                   const std::string& file_name);

// How a child ended: its wait status, or nothing while it runs.
struct ExitStatus {
    int raw = 0;
    bool exited() const;
    int code() const;
    bool signaled() const;
};
// "exit 0", "signal 6 (core dumped)", or "still running".
std::string describe(const std::optional<ExitStatus>& status);

// A child process with standard input from /dev/null and standard output
// and error in files. Killed and reaped if it still runs at the end.
class Process {
public:
    // `environment` changes the test's own environment: a value sets the
    // variable, nothing removes it.
    Process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::map<std::string, std::optional<std::string>>& environment);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the end, at most `timeout`.
    std::optional<ExitStatus> wait(Milliseconds timeout);
    std::string standard_output() const;
    std::string standard_error() const;

private:
    TempDir output_;
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// A private Xvfb with one screen of the given size, on a display number
// it picks itself; stopped at the end.
class XServer {
public:
    XServer(int width, int height);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // ":N"
    const std::string& display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    TempDir log_;
    pid_t pid_ = -1;
    std::string display_;
};

struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;
};

// A client connection to an X server, to look at the program's windows
// the way a window manager or xprop would.
class XDisplay {
public:
    explicit XDisplay(const std::string& display);
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // The viewable top-level windows whose _NET_WM_PID is `pid`.
    std::vector<XWindow> windows_of(pid_t pid);
    // The window of `process` whose _NET_WM_NAME is `name`, once it is
    // viewable; nothing when the time is up or the process ends first, or
    // when a box of another name (a dialog, or modal) has stayed up for 3 s
    // meanwhile, which is named on standard error.
    std::optional<XWindow> wait_for_window(Process& process, const std::string& name,
                                           Milliseconds timeout = 20s);
    // Whether the window is a dialog or modal, as message boxes are.
    bool is_box(XWindow window);
    // Whether the window that has the keyboard focus becomes `window`.
    bool wait_for_focus(XWindow window, Milliseconds timeout = 10s);
    // Whether `window` stops being viewable (unmapped or destroyed).
    bool wait_for_gone(XWindow window, Milliseconds timeout = 10s);

    // A text property (STRING or UTF8_STRING) as bytes; nothing when the
    // window does not have it.
    std::optional<std::string> text_property(XWindow window, const char* name);
    // The names of the atoms in an ATOM list property.
    std::vector<std::string> atom_list_property(XWindow window, const char* name);
    // The values of a CARDINAL list property; empty when the window does
    // not have it.
    std::vector<unsigned long> cardinal_list_property(XWindow window, const char* name);
    // The outer rectangle, border included, relative to the root window.
    Geometry geometry(XWindow window);
    XWindow focus();

    // What a window manager sends when the user closes a window: a
    // WM_PROTOCOLS client message with WM_DELETE_WINDOW.
    void request_close(XWindow window);

private:
    unsigned long atom(const char* name);
    _XDisplay* display_ = nullptr;
};

// Types keys into the window that has the focus, with xdotool ("Tab",
// "alt+F4", "Return", ...); whether xdotool succeeded.
bool send_keys(const std::string& display, const std::vector<std::string>& keys);
// Runs xdotool with these arguments on the display; whether it succeeded.
bool xdotool(const std::string& display, const std::vector<std::string>& arguments);

// The Internet sockets (TCP or UDP, IPv4 or IPv6, listening or not) that
// process `pid` holds, as lines of /proc/net/{tcp,udp}{,6}.
std::vector<std::string> internet_sockets(pid_t pid);

// The processes whose parent is this one.
std::vector<pid_t> own_children();

}  // namespace gestavo::test
