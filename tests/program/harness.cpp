// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <system_error>

// Runs programs as child processes, gives them a private Xvfb display and looks at their windows
// from outside, through Xlib, xdotool and /proc. The display name an XServer obtains is what
// XDisplay, send_keys and xdotool take, and the pid of a Process is what windows_of compares with
// the pid each window states. The end of a child is polled with waitpid, and Process keeps the
// status because a child can be reaped only once. Setting up throws when it fails, while window
// queries give empty results, since a window may vanish between two requests.
extern char** environ;

namespace gestavo::test {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }
// Takes the code from errno, so a caller whose failing function returns its error instead has to
// store it there first, as both users of posix_spawnp do.
[[noreturn]] void fail_errno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

// A file that cannot be opened gives an empty string, not an error. own_children relies on this
// when a process ends between the listing of /proc and the reading of its stat file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The test's environment with the given changes, as posix_spawn wants it.
std::vector<std::string> make_environment(const std::map<std::string, std::optional<std::string>>& changes) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        // A variable named in the changes is dropped here even if it gets a new value, so the loop
        // below can append it without leaving two entries of one name. With DISPLAY changed to
        // ":5", an inherited "DISPLAY=:0" goes and "DISPLAY=:5" is added at the end.
        if (!changes.contains(name)) result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        if (value) result.push_back(name + "=" + *value);
    return result;
}

// The pointers lead into `texts`, which must outlive the result and stay unchanged while it is
// used. The null pointer at the end is how the spawn functions find the end of a list.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Waits for `pid` to end, at most `timeout`.
std::optional<ExitStatus> wait_for_exit(pid_t pid, Milliseconds timeout) {
    // An optional tests true by holding a value, so a raw status of 0, a plain successful exit,
    // ends the polling as well.
    return poll_until(timeout, [pid]() -> std::optional<ExitStatus> {
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs, which leads to another round.
        // Success reaps the child, so the caller has to keep the status: asking again for the same
        // pid would fail and throw.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return ExitStatus{status};
        if (done < 0) fail_errno("waitpid");
        return std::nullopt;
    });
}

// Xlib calls the error handler for requests on windows that went away in
// the meantime; such a window is simply no longer there.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, hence the writable string. An empty TMPDIR counts as
    // unset.
    std::string pattern = (fs::path(base && *base ? base : "/tmp") / "gestavo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail_errno("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code is used because an exception must not leave a destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

fs::path copy_program(const fs::path& program, const fs::path& dir, const std::string& file_name) {
    const fs::path copy = dir / file_name;
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    // Adds to the permissions copied from the source, so the owner can read, write and run the
    // copy whatever the source allowed.
    fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add);
    return copy;
}

bool ExitStatus::exited() const { return WIFEXITED(raw); }
// Has a meaning only when exited() is true, so describe and xdotool ask that first.
int ExitStatus::code() const { return WEXITSTATUS(raw); }
bool ExitStatus::signaled() const { return WIFSIGNALED(raw); }

std::string describe(const std::optional<ExitStatus>& status) {
    if (!status) return "still running";
    if (status->exited()) return "exit " + std::to_string(status->code());
    if (status->signaled())
        return "signal " + std::to_string(WTERMSIG(status->raw)) + (WCOREDUMP(status->raw) ? " (core dumped)" : "");
    return "wait status " + std::to_string(status->raw);
}

// Starts the child at once. If that fails the constructor throws and the destructor does not run,
// but `output_` is already complete and removes its directory.
Process::Process(const fs::path& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::optional<std::string>>& environment) {
    std::vector<std::string> argv_texts{program.string()};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = make_environment(environment);
    std::vector<char*> argv = c_strings(argv_texts);
    std::vector<char*> envp = c_strings(env_texts);

    const std::string out = (output_.path() / "stdout").string();
    const std::string err = (output_.path() / "stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A name without a slash is looked up in PATH, which lets xdotool below pass a bare program
    // name. The error comes back as the result, not in errno.
    const int result = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        fail_errno("cannot start " + program.string());
    }
}

// Only a child not yet reaped is killed, and until then its pid cannot pass to another process.
// The output directory goes after this body, once the child has ended.
Process::~Process() {
    if (running()) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

// A time of zero makes poll_until probe once and return without sleeping. If the child has ended,
// this call reaps it and stores its status.
bool Process::running() { return !wait(0ms); }

std::optional<ExitStatus> Process::wait(Milliseconds timeout) {
    // Once a status is stored, later calls return it at once and never reach waitpid again.
    if (!status_) status_ = wait_for_exit(pid_, timeout);
    return status_;
}

std::string Process::standard_output() const { return read_file(output_.path() / "stdout"); }
std::string Process::standard_error() const { return read_file(output_.path() / "stderr"); }

XServer::XServer(int width, int height) {
    // Xvfb writes the display number it found free to this pipe once it
    // accepts connections.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) fail_errno("pipe2");
    // Both ends start as close-on-exec so that the read end stays out of the child. Clearing the
    // flag on the write end lets Xvfb inherit it under the number given to -displayfd.
    fcntl(ready[1], F_SETFD, 0);

    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv_texts{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv = c_strings(argv_texts);
    const std::string log = (log_.path() / "Xvfb.log").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int result = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go: with it open, the read below would not see end
    // of file if Xvfb ended early, and the loop would wait the full 20 s.
    close(ready[1]);
    if (result != 0) {
        close(ready[0]);
        errno = result;
        fail_errno("cannot start Xvfb");
    }

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The number may arrive in pieces and only the newline shows that it is whole: "1" could be
    // the start of "12\n". The time left is worked out anew in each round, so all reads share one
    // deadline.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait_for{ready[0], POLLIN, 0};
        char buffer[32];
        ssize_t got = 0;
        if (left.count() <= 0 || poll(&wait_for, 1, static_cast<int>(left.count())) <= 0 ||
            (got = read(ready[0], buffer, sizeof buffer)) <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ready[0]);
    // The destructor does not run for a constructor that throws, so the child is killed and reaped
    // here. The log is read into the message before its directory is removed.
    if (number.empty() || number.back() != '\n') {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        fail("Xvfb did not start: " + read_file(log));
    }
    number.pop_back();
    display_ = ":" + number;
}

XServer::~XServer() {
    // kill with 0 or a negative pid addresses a group of processes instead of one.
    if (pid_ <= 0) return;
    // SIGTERM lets Xvfb remove its lock file and socket; SIGKILL follows only if it has not ended
    // after 5 s.
    kill(pid_, SIGTERM);
    if (!wait_for_exit(pid_, 5s)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

XDisplay::XDisplay(const std::string& display) {
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the test on the first request for a window that has gone.
    XSetErrorHandler(ignore_x_errors);
    display_ = XOpenDisplay(display.c_str());
    if (!display_) fail("cannot open display " + display);
}

XDisplay::~XDisplay() {
    if (display_) XCloseDisplay(display_);
}

unsigned long XDisplay::atom(const char* name) { return XInternAtom(display_, name, False); }

// Looks only at direct children of the root, so a window that a window manager has put inside a
// frame is not among them.
std::vector<XWindow> XDisplay::windows_of(pid_t pid) {
    std::vector<XWindow> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return result;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // The window may have been destroyed since XQueryTree listed it; the call then returns 0
        // and the window is skipped.
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], atom("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            // Xlib hands out 32-bit items as longs.
            if (format == 32 && items == 1 && static_cast<pid_t>(*reinterpret_cast<long*>(data)) == pid)
                result.push_back(children[i]);
            XFree(data);
        }
    }
    if (children) XFree(children);
    return result;
}

std::optional<XWindow> XDisplay::wait_for_window(Process& process, const std::string& name, Milliseconds timeout) {
    std::optional<XWindow> found;
    // A box of another name that stays up while the window is awaited
    // holds the program (a modal box): the wait ends after kBoxGrace and
    // names it, rather than at the time-out.
    constexpr Milliseconds kBoxGrace = 3s;
    std::map<XWindow, std::chrono::steady_clock::time_point> boxes;
    std::string blocking;
    poll_until(timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        for (XWindow window : windows_of(process.pid())) {
            const std::optional<std::string> title = text_property(window, "_NET_WM_NAME");
            // The name is compared before is_box is asked, so an awaited window that is itself a
            // dialog counts as found and not as a blocking box.
            if (title == name) {
                found = window;
            } else if (is_box(window)) {
                // try_emplace keeps the time of the first sighting. A box first seen 1 s into the
                // wait ends it at the first probe from 4 s on.
                const auto since = boxes.try_emplace(window, now).first->second;
                if (now - since >= kBoxGrace) blocking = title.value_or("");
            }
        }
        return found || !blocking.empty() || !process.running();
    });
    if (!found && !blocking.empty())
        std::cerr << "waiting for the window \"" << name << "\": the program shows a box, \"" << blocking
                  << "\", that has stayed up " << kBoxGrace.count() / 1000 << " s\n";
    return found;
}

// Either mark is enough. A window that has gone has empty lists and so is no box.
bool XDisplay::is_box(XWindow window) {
    const std::vector<std::string> type = atom_list_property(window, "_NET_WM_WINDOW_TYPE");
    const std::vector<std::string> state = atom_list_property(window, "_NET_WM_STATE");
    return std::find(type.begin(), type.end(), "_NET_WM_WINDOW_TYPE_DIALOG") != type.end() ||
           std::find(state.begin(), state.end(), "_NET_WM_STATE_MODAL") != state.end();
}

bool XDisplay::wait_for_focus(XWindow window, Milliseconds timeout) {
    return poll_until(timeout, [&] { return focus() == window; });
}

bool XDisplay::wait_for_gone(XWindow window, Milliseconds timeout) {
    return poll_until(timeout, [&] {
        // A destroyed window makes the call fail, while an unmapped one, or one with an unmapped
        // ancestor, is still there but not viewable.
        XWindowAttributes attributes;
        return !XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable;
    });
}

std::optional<std::string> XDisplay::text_property(XWindow window, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 16384 bytes are read and a longer text is cut.
    // Any type is accepted here because two are allowed, and the check below sorts out the others.
    if (XGetWindowProperty(display_, window, atom(name), 0, 4096, False, AnyPropertyType, &type, &format, &items,
                           &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    if (type != None && format == 8 && (type == XA_STRING || type == atom("UTF8_STRING")))
        text = std::string(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return text;
}

std::vector<unsigned long> XDisplay::cardinal_list_property(XWindow window, const char* name) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Up to 4 M values: room for a window icon of several large sizes.
    if (XGetWindowProperty(display_, window, atom(name), 0, 1L << 22, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) != Success)
        return values;
    // Xlib hands format-32 items over as longs.
    if (type == XA_CARDINAL && format == 32) {
        const auto* items_data = reinterpret_cast<const unsigned long*>(data);
        // The values are copied because XFree releases Xlib's buffer just after.
        values.assign(items_data, items_data + items);
    }
    if (data) XFree(data);
    return values;
}

std::vector<std::string> XDisplay::atom_list_property(XWindow window, const char* name) {
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, atom(name), 0, 1024, False, XA_ATOM, &type, &format, &items, &after,
                           &data) != Success)
        return names;
    if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < items; ++i) {
            // The property holds atom numbers, and each name is a string from Xlib that has to be
            // freed by itself.
            if (char* text = XGetAtomName(display_, atoms[i])) {
                names.emplace_back(text);
                XFree(text);
            }
        }
    }
    if (data) XFree(data);
    return names;
}

Geometry XDisplay::geometry(XWindow window) {
    XWindowAttributes attributes;
    // A window that has gone gives a rectangle of zeros.
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    int left = 0, top = 0;
    Window child = 0;
    // The window's own origin lies inside its border, so the outer corner is at minus the border
    // width. With a border of 2 and the inner origin at 12,22 on the root, the corner is 10,20,
    // and an inner size of 200 by 100 becomes 204 by 104.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), -attributes.border_width,
                          -attributes.border_width, &left, &top, &child);
    return Geometry{left, top, attributes.width + 2 * attributes.border_width,
                    attributes.height + 2 * attributes.border_width};
}

// The result need not be a window: X reports None (0) or PointerRoot (1) when no particular window
// has the focus.
XWindow XDisplay::focus() {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display_, &window, &revert);
    return window;
}

void XDisplay::request_close(XWindow window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Waits until the server has handled the request, not until the program has reacted;
    // wait_for_gone is there for that.
    XSync(display_, False);
}

bool send_keys(const std::string& display, const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"key", "--delay", "20"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return xdotool(display, arguments);
}

bool xdotool(const std::string& display, const std::vector<std::string>& arguments) {
    // Only DISPLAY differs from the test's environment. A tool still running after 10 s counts as
    // failed and is killed when `tool` goes out of scope; one that cannot be started throws.
    Process tool("xdotool", arguments, {{"DISPLAY", display}});
    const std::optional<ExitStatus> status = tool.wait(10s);
    return status && status->exited() && status->code() == 0;
}

std::vector<std::string> internet_sockets(pid_t pid) {
    // The inodes of the process's sockets, as its descriptors name them:
    // "socket:[12345]".
    std::vector<std::string> inodes;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor closed since the listing gives an empty target, which the test below passes
        // over.
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:[") && target.ends_with("]"))
            inodes.push_back(target.substr(8, target.size() - 9));
    }
    std::vector<std::string> found;
    for (const char* table : {"tcp", "tcp6", "udp", "udp6"}) {
        // /proc/net shows the network namespace of the reader, so sockets are found only for a
        // process that shares it with the test.
        std::istringstream lines(read_file(fs::path("/proc/net") / table));
        std::string line;
        std::getline(lines, line);  // the column titles
        while (std::getline(lines, line)) {
            // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string field, inode;
            // Keeps the last field read, which after ten rounds is the inode.
            for (int i = 0; i < 10 && fields >> field; ++i) inode = field;
            if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
                found.push_back(std::string(table) + ": " + line);
        }
    }
    return found;
}

std::vector<pid_t> own_children() {
    std::vector<pid_t> children;
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Passes over entries such as "self" and "meminfo", and leaves only digits for std::stoi
        // below.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (command) state ppid ...": the command may hold spaces and
        // parentheses, so the fields are counted from the last ')'.
        const std::string stat = read_file(entry.path() / "stat");
        // For "42 (a) b) S 7" the last parenthesis is the one after "b", so the state read is "S"
        // and the parent "7". The state is not tested, so a child that has ended but is not yet
        // reaped is listed too.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 1));
        std::string state, parent;
        fields >> state >> parent;
        if (parent == self) children.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return children;
}

}  // namespace gestavo::test
