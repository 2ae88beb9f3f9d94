// SPDX-License-Identifier: GPL-3.0-or-later
// Gestavo on a real Wayland compositor: weston's headless back end, with
// Qt's native Wayland platform. The program must start, show its window
// and end when it is sent SIGTERM, and the compositor must outlive it.
//
// The client's own protocol log (WAYLAND_DEBUG=1) tells what the window
// did: a toplevel titled "Gestavo" whose application id matches the
// desktop entry, configured by the compositor and given a first buffer.
//
// When weston is not installed, or cannot open its socket on this machine
// (it needs a writable runtime directory and nothing more with the
// headless back end), the test is skipped: that is the machine, not the
// program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of one key of the desktop entry's main group.
std::string desktop_entry_value(const fs::path& path, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

std::optional<std::string> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

// A directory of its own, mode 0700 as a Wayland runtime directory must
// be, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "gestavo-wayland-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A child process whose standard output and error go to one file. It is
// killed, if still running, when the object goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
          fs::path log)
        : log_(std::move(log)) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
        }
        for (const auto& [key, value] : env)
            if (value) environment.push_back(key + "=" + *value);
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            Wait(5s);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    bool running() {
        if (pid_ <= 0 || status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    void Signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // The wait status once the child has ended within the time.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return status_;
    }
    std::string Output() const { return read_file(log_); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    fs::path log_;
};

// Polls `probe` until it is true or the time is up.
template <class Probe>
bool eventually(std::chrono::milliseconds timeout, Probe probe) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (probe()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// What the client's protocol log says about its window.
struct WindowSeen {
    std::string title;
    std::string app_id;
    bool configured = false;  // the compositor configured it and the client acknowledged
    bool drawn = false;       // a buffer was attached and committed after that
    // The sizes the window last told the compositor it may take, "W, H",
    // and whether it asked to be maximised.
    std::string min_size, max_size;
    bool asked_maximised = false;
};

// The arguments of the last request `name` on the toplevel, or "".
std::string last_toplevel_request(const std::string& log, const std::string& name) {
    const std::regex request(R"re(-> xdg_toplevel@\d+\.)re" + name + R"re(\(([^)]*)\))re");
    std::string last;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), request); it != std::sregex_iterator(); ++it)
        last = (*it)[1];
    return last;
}

WindowSeen read_protocol_log(const std::string& log) {
    WindowSeen seen;
    std::smatch m;
    if (std::regex_search(log, m, std::regex(R"re(-> xdg_toplevel@\d+\.set_title\("([^"]*)"\))re"))) seen.title = m[1];
    if (std::regex_search(log, m, std::regex(R"re(-> xdg_toplevel@\d+\.set_app_id\("([^"]*)"\))re"))) seen.app_id = m[1];
    seen.min_size = last_toplevel_request(log, "set_min_size");
    seen.max_size = last_toplevel_request(log, "set_max_size");
    seen.asked_maximised = log.find(".set_maximized(") != std::string::npos;
    const std::size_t ack = log.find(".ack_configure(");
    seen.configured = ack != std::string::npos && log.find(".configure(") < ack;
    if (seen.configured) {
        const std::size_t attach = log.find(".attach(wl_buffer@", ack);
        seen.drawn = attach != std::string::npos && log.find(".commit()", attach) != std::string::npos;
    }
    return seen;
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(Wayland, StartsShowsItsWindowAndEndsOnSigterm) {
    const std::optional<std::string> weston = find_program("weston");
    if (!weston) GTEST_SKIP() << "weston is not installed";
    TempDir runtime;
    ASSERT_FALSE(runtime.path().empty());
    const std::string socket = "gestavo-" + std::to_string(::getpid());

    Child compositor({*weston, "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"},
                     {{"XDG_RUNTIME_DIR", runtime.path().string()},
                      {"XDG_CONFIG_HOME", runtime.path().string()},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"DISPLAY", std::nullopt}},
                     runtime.path() / "weston.log");
    ASSERT_TRUE(compositor.started());
    if (!eventually(10s, [&] { return fs::exists(runtime.path() / socket) || !compositor.running(); }) ||
        !compositor.running())
        GTEST_SKIP() << "weston could not open its socket here:\n" << compositor.Output();

    Child program({GESTAVO_BINARY},
                  {{"XDG_RUNTIME_DIR", runtime.path().string()},
                   {"WAYLAND_DISPLAY", socket},
                   {"QT_QPA_PLATFORM", "wayland"},
                   {"WAYLAND_DEBUG", "1"},
                   {"DISPLAY", std::nullopt}},
                   runtime.path() / "gestavo.log");
    ASSERT_TRUE(program.started());

    WindowSeen seen;
    const bool shown = eventually(20s, [&] {
        seen = read_protocol_log(program.Output());
        return seen.drawn || !program.running();
    });
    ASSERT_TRUE(shown && program.running()) << "the window was not shown\n" << program.Output();
    EXPECT_EQ(seen.title, "Gestavo");
    // Desktops find the entry, and so the icon, by the application id:
    // either the entry's own id or its StartupWMClass.
    const std::string wm_class = desktop_entry_value(GESTAVO_DESKTOP_ENTRY, "StartupWMClass");
    EXPECT_TRUE(seen.app_id == "io.github.gestavo.Gestavo" || seen.app_id == wm_class)
        << "app_id \"" << seen.app_id << "\", StartupWMClass \"" << wm_class << "\"";

    // The window has one size, and says so: the compositor is told the
    // same least and greatest size, and no maximise is asked for. (Qt's own
    // title bar, drawn where the compositor draws none, as weston does not,
    // shows a maximise button whatever it is told; the window undoes a
    // maximise, which the class library's tests show.)
    EXPECT_FALSE(seen.min_size.empty()) << program.Output();
    EXPECT_EQ(seen.min_size, seen.max_size);
    EXPECT_NE(seen.max_size, "0, 0") << "no greatest size is no limit";
    EXPECT_FALSE(seen.asked_maximised);

    // Still there a moment later: the window stays up on its own.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(program.running()) << program.Output();

    program.Signal(SIGTERM);
    const std::optional<int> status = program.Wait(10s);
    ASSERT_TRUE(status) << "still running 10 s after SIGTERM";
    // Qt installs no handler of its own: the default action ends it. A
    // clean exit would do as well; a crash on the way out would not.
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) ||
                (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
        << describe_status(*status) << "\n" << program.Output();
    EXPECT_TRUE(compositor.running()) << "the compositor went down with the program\n" << compositor.Output();

    compositor.Signal(SIGTERM);
    compositor.Wait(5s);
}

}  // namespace
