// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/startup.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace gestavo {

namespace {

// What Qt opens at most while it runs, with room to spare: the display
// connection, its wake-up descriptors, the buses of accessibility and input
// methods, fonts and plugins being read. Below that Qt and GLib fail in
// ways they report badly (GLib aborts without a word about why).
constexpr int kDescriptorsNeeded = 64;
// The soft limit is raised up to this, where the hard limit allows; no
// higher, so that descriptors stay below what select() can watch.
constexpr rlim_t kDescriptorLimitWanted = 1024;

// How many descriptors can still be opened, counting up to `wanted`.
int free_descriptors(int wanted) {
    std::vector<int> opened;
    int first = eventfd(0, EFD_CLOEXEC);
    if (first >= 0) {
        opened.push_back(first);
        while (static_cast<int>(opened.size()) < wanted) {
            const int copy = fcntl(first, F_DUPFD_CLOEXEC, 0);
            if (copy < 0) break;
            opened.push_back(copy);
        }
    }
    for (const int fd : opened) close(fd);
    return static_cast<int>(opened.size());
}

}  // namespace

std::string check_descriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kDescriptorLimitWanted) {
        limit.rlim_cur = std::min(limit.rlim_max, kDescriptorLimitWanted);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int available = free_descriptors(kDescriptorsNeeded);
    if (available < kDescriptorsNeeded) {
        getrlimit(RLIMIT_NOFILE, &limit);
        const std::string allowed =
            limit.rlim_cur == RLIM_INFINITY ? std::string("no limit") : std::to_string(limit.rlim_cur);
        return "too few files can be opened: " + std::to_string(available) + " more are allowed, " +
               std::to_string(kDescriptorsNeeded) + " are needed (the limit is " + allowed + ")";
    }
    return {};
}

// The address space that Qt takes after it is started, with room to spare:
// its threads' stacks, the malloc arenas of those threads, the font
// database. With less, a thread that Qt cannot create leaves it waiting for
// that thread for ever, and fontconfig crashes when it cannot read its
// fonts.
constexpr std::size_t kAddressSpaceNeeded = std::size_t{64} << 20;

std::string check_address_space() {
    // Only reserved, never touched: it counts against the limit on address
    // space and costs nothing else.
    void* reserved = mmap(nullptr, kAddressSpaceNeeded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        return "too little memory: " + std::to_string(kAddressSpaceNeeded >> 20) + " MiB more address space are needed";
    munmap(reserved, kAddressSpaceNeeded);
    return {};
}

namespace {

// A value from the environment as it may be quoted in a warning.
std::string quoted(const char* value) {
    std::string text(value);
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    return "\"" + text + "\"";
}

// The scale factors that still give a window one can read and that fits a
// screen: from half size to eight times.
constexpr double kSmallestScale = 0.5;
constexpr double kLargestScale = 8.0;

bool is_usable_scale(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value) &&
           value >= kSmallestScale && value <= kLargestScale;
}

bool is_usable_font_dpi(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() &&
           (value == 0 || (value >= kSmallestScale * 96 && value <= kLargestScale * 96));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t begin = 0;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos) return parts;
        begin = end + 1;
    }
}

// QT_SCREEN_SCALE_FACTORS: "f1;f2;..." or "name=f;...", one for each screen.
bool is_usable_screen_scales(std::string_view text) {
    for (const std::string_view entry : split(text, ';')) {
        if (entry.empty()) continue;
        const std::size_t equals = entry.rfind('=');
        if (!is_usable_scale(equals == std::string_view::npos ? entry : entry.substr(equals + 1))) return false;
    }
    return true;
}

// The platforms that show the window to the person at the screen, and the
// one without a screen that tests use. The others draw where nobody sees
// it (minimal), onto a console (eglfs, linuxfb, vkkhrdisplay) or to whoever
// connects over the network (vnc).
bool is_allowed_platform(std::string_view name) {
    return name == "xcb" || name == "wayland" || name == "wayland-egl" || name == "offscreen";
}

// Keeps the entries of a list that `keep` accepts, by their name before
// the first ':' (the rest are the plugin's options); whether some were
// dropped.
template <class Keep>
bool filter_list(std::string& list, char separator, Keep keep) {
    std::string kept;
    bool dropped = false;
    for (const std::string_view entry : split(list, separator)) {
        if (entry.empty()) continue;
        if (!keep(entry.substr(0, entry.find(':')))) {
            dropped = true;
            continue;
        }
        if (!kept.empty()) kept += separator;
        kept += entry;
    }
    list = kept;
    return dropped;
}

}  // namespace

void check_qt_environment(const std::function<void(const std::string&)>& warn) {
    for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        const bool usable = std::string_view(name) == "QT_SCALE_FACTOR" ? is_usable_scale(value)
                                                                        : is_usable_screen_scales(value);
        if (usable) continue;
        warn(std::string(name) + "=" + quoted(value) + " ignored: a scale from 0.5 to 8 is needed");
        unsetenv(name);
    }
    // QT_FONT_DPI stands for the screen's resolution in the same way: the
    // same range, as dots per inch (Qt's own 0 leaves the screen's).
    if (const char* value = std::getenv("QT_FONT_DPI"); value && !is_usable_font_dpi(value)) {
        warn("QT_FONT_DPI=" + quoted(value) + " ignored: a resolution from 48 to 768 is needed");
        unsetenv("QT_FONT_DPI");
    }
    if (const char* value = std::getenv("QT_QPA_PLATFORM")) {
        std::string platforms = value;
        if (filter_list(platforms, ';', is_allowed_platform)) {
            warn("QT_QPA_PLATFORM=" + quoted(value) + ": only xcb and wayland show the window; " +
                 (platforms.empty() ? std::string("the default is used") : "using \"" + platforms + "\""));
            if (platforms.empty()) unsetenv("QT_QPA_PLATFORM");
            else setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
        }
    }
    // The TUIO touch plugin listens on a UDP port.
    if (const char* value = std::getenv("QT_QPA_GENERIC_PLUGINS")) {
        std::string plugins = value;
        if (filter_list(plugins, ',', [](std::string_view name) { return name != "tuiotouch"; })) {
            warn("QT_QPA_GENERIC_PLUGINS=" + quoted(value) + ": tuiotouch, which listens on the network, "
                 "is not loaded");
            setenv("QT_QPA_GENERIC_PLUGINS", plugins.c_str(), 1);
        }
    }
}

// The user's bus is still found where the session keeps it: in the
// variable, or as the socket "bus" in the runtime directory.
void prevent_bus_autolaunch() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat bus {};
        const std::string path = std::string(runtime) + "/bus";
        if (lstat(path.c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode) && bus.st_uid == geteuid()) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace gestavo
