// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/messages.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace gestavo {

namespace {

// Until the first window is shown, a fatal message from Qt means that the
// task cannot start: that ends the process with exit code 255 and one line
// that says what Qt said, instead of Qt's abort and core dump.
bool g_starting = false;
// A handler installed before the application's, and Qt's own.
QtMessageHandler g_previous_handler = nullptr;
QtMessageHandler g_qt_handler = nullptr;
// The beginnings of the lines, as the program gave them.
std::string g_cannot_start;
std::string g_warning;

// While Qt's platform starts, its messages are held back: when it fails,
// they are the reason of that one line; when it succeeds, those of the
// platform plugins (about the ones tried in vain) are dropped and the
// others are passed on.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
bool g_holding = false;
std::vector<HeldMessage> g_held;

// Writes text to standard error as it is: never as a format.
void put_error(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// One line: control characters and line breaks become spaces.
std::string one_line(std::string_view text) {
    std::string line;
    for (const char c : text) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// "prefix: text" as one line on standard error, written out at once.
void put_error_line(std::string_view prefix, std::string_view text) {
    put_error(prefix);
    put_error(": ");
    put_error(one_line(text));
    put_error("\n");
    std::fflush(stderr);
}

// Qt's notes that it picked a runtime directory of its own because
// XDG_RUNTIME_DIR is not set or is not a directory: the fallback is safe
// (Qt makes it with mode 0700 and checks its owner), so the note tells the
// user nothing. Its warnings about a runtime directory that another user
// owns or may write still appear.
bool is_runtime_directory_note(const QString& message) {
    return message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set") ||
           (message.startsWith(u"QStandardPaths: runtime directory") && message.contains(u"is not a directory"));
}

// Qt's warnings and errors go out as the program's own lines, with its
// prefix and Qt's category ("gestavo: warning: qt.qpa.xcb: ..."). A
// handler that was in place before the application's is given them
// instead, as it asked. Debugging notes go to Qt's own handler.
void pass_on(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && is_runtime_directory_note(message)) return;
    if (g_previous_handler) {
        g_previous_handler(type, context, message);
        return;
    }
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (g_qt_handler) g_qt_handler(type, context, message);
        return;
    }
    const std::string_view category = context.category ? context.category : "";
    std::string text = category.empty() || category == "default" ? std::string() : std::string(category) + ": ";
    text += message.toStdString();
    put_error_line(g_warning, text);
}

// Qt's X11 platform says this when the display has gone away (the X server
// ended), then ends the process with exit code 1, or leaves it to Xlib,
// which first writes lines of its own ("XIO: fatal IO error ...").
bool is_display_lost(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(u"The X11 connection broke");
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (is_display_lost(type, message)) {
        // Ended here, as Qt would end it, with Qt's line alone. Nothing of
        // the process's clean-up runs: it would talk to the lost display,
        // from inside Xlib.
        if (g_starting) cannot_start(message.toStdString());
        pass_on(type, context, message);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::string_view category = context.category ? context.category : "";
    if (type == QtFatalMsg && g_starting) {
        // The messages before say why; Qt's closing words only that no
        // platform could be started. "Could not load the Qt platform plugin
        // ..." says no more either.
        std::string reason;
        for (const HeldMessage& held : g_held) {
            if (held.type == QtDebugMsg || held.type == QtInfoMsg || held.category == "qt.qpa.plugin" ||
                is_runtime_directory_note(held.text))
                continue;
            if (!reason.empty()) reason += "; ";
            reason += held.text.toStdString();
        }
        cannot_start(reason.empty() ? message.section(u'\n', 0, 0).toStdString() : reason);
    }
    if (g_holding) {
        g_held.push_back(HeldMessage{type, std::string(category), message});
        return;
    }
    pass_on(type, context, message);
}

// libwayland writes lines of its own to standard error when Qt's Wayland
// platform cannot connect ("error: XDG_RUNTIME_DIR is invalid or not set
// in the environment.", a socket path too long), before Qt says that it
// failed. Its log handler gives them to the program's messages instead,
// under the category "wayland": held back while Qt starts like the
// platform's own, so that a failed start says them in its one line and a
// start on another platform drops them, and warning lines after that.
constexpr const char* kWaylandCategory = "wayland";

__attribute__((format(printf, 1, 0))) void wayland_log(const char* format, va_list arguments) {
    // The library's own format, never a text from outside.
    std::array<char, 1024> text{};
    const int length = std::vsnprintf(text.data(), text.size(), format, arguments);
    if (length < 0) return;
    std::string_view line(text.data(), std::min(static_cast<std::size_t>(length), text.size() - 1));
    if (line.starts_with("error: ")) line.remove_prefix(7);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    const QMessageLogContext context(nullptr, 0, nullptr, kWaylandCategory);
    message_handler(QtWarningMsg, context, QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
}

// Whether Qt may try its Wayland platform: one that QT_QPA_PLATFORM lists,
// or, without it, as Qt chooses one in a Wayland session.
bool qt_may_try_wayland() {
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    if (platforms && *platforms) return std::string_view(platforms).find("wayland") != std::string_view::npos;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return std::getenv("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland");
}

}  // namespace

void set_line_prefixes(const std::string& cannot_start, const std::string& warning) {
    g_cannot_start = cannot_start;
    g_warning = warning;
}

void set_starting(bool starting) { g_starting = starting; }

[[noreturn]] void cannot_start(std::string_view reason) {
    put_error_line(g_cannot_start, reason);
    std::_Exit(255);
}

void warn(std::string_view text) { put_error_line(g_warning, text); }

std::string cannot_start_line(std::string_view reason) {
    return g_cannot_start + ": " + one_line(reason) + "\n";
}

void write_prepared(const PreparedLine& line) noexcept {
    std::size_t done = 0;
    while (done < line.length) {
        const ssize_t n = write(STDERR_FILENO, line.text.data() + done, line.length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}


void install_message_handler() {
    // Qt 6 answers with its own handler when none was installed; asked
    // twice with none, it names that one.
    g_previous_handler = qInstallMessageHandler(nullptr);
    g_qt_handler = qInstallMessageHandler(nullptr);
    if (g_previous_handler == g_qt_handler) g_previous_handler = nullptr;
    qInstallMessageHandler(message_handler);
}

void hold_messages() { g_holding = true; }

// Only where Qt may try Wayland, and so load libwayland itself, is the
// library loaded here, by its name at run time: the program needs no
// Wayland library of its own, and Qt then finds this one loaded.
void take_wayland_log() {
    if (!qt_may_try_wayland()) return;
    void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return;  // nor can Qt's Wayland platform load then
    using LogFunction = void (*)(const char*, va_list);
    using SetHandler = void (*)(LogFunction);
    if (auto set_handler = reinterpret_cast<SetHandler>(dlsym(library, "wl_log_set_handler_client")))
        set_handler(wayland_log);
    // Kept loaded: the handler stays in place for the whole run.
}

void release_held_messages() {
    g_holding = false;
    const std::string_view platforms = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const std::string_view first = platforms.substr(0, platforms.find_first_of(":;"));
    const bool fell_back = !first.empty() && QGuiApplication::platformName().toStdString() != first;
    for (const HeldMessage& held : g_held) {
        if (fell_back || held.category.starts_with("qt.qpa") || held.category == kWaylandCategory) continue;
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         held.category.empty() ? nullptr : held.category.c_str());
        pass_on(held.type, context, held.text);
    }
    g_held.clear();
}

}  // namespace gestavo
