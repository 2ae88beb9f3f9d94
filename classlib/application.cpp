#include "classlib/application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xproto.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string_view>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include "classlib/control.h"
#include "classlib/forms.h"
#include "classlib/pictures.h"

namespace gestavo {

TApplication* Application = nullptr;

namespace {

constexpr int kMaxMessageLength = 255;
constexpr int kMaxCaptionLength = 63;
constexpr int kMaxClassNameLength = 31;

// Until the first window is shown, a fatal message from Qt means that the
// task cannot start: that ends the process with exit code 255 and one line
// that says what Qt said, instead of Qt's abort and core dump.
bool g_starting = false;
QtMessageHandler g_previous_handler = nullptr;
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

[[noreturn]] void cannot_start(std::string_view reason) {
    put_error(g_cannot_start);
    put_error(": ");
    put_error(one_line(reason));
    put_error("\n");
    std::fflush(stderr);
    std::_Exit(255);
}

void warn(std::string_view text) {
    put_error(g_warning);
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

void pass_on(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && is_runtime_directory_note(message)) return;
    if (g_previous_handler) g_previous_handler(type, context, message);
}

void message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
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

// Ends holding messages back, once the platform has started. When it is
// not the first that QT_QPA_PLATFORM lists ("wayland;xcb" outside Wayland),
// the messages are about the ones that could not start, and are dropped.
void release_held_messages() {
    g_holding = false;
    const std::string_view platforms = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const std::string_view first = platforms.substr(0, platforms.find_first_of(":;"));
    const bool fell_back = !first.empty() && QGuiApplication::platformName().toStdString() != first;
    for (const HeldMessage& held : g_held) {
        if (fell_back || held.category.starts_with("qt.qpa")) continue;
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         held.category.empty() ? nullptr : held.category.c_str());
        pass_on(held.type, context, held.text);
    }
    g_held.clear();
}

// ---------------------------------------------------------------------
// Before Qt starts.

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

void ensure_descriptors() {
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
        cannot_start("too few files can be opened: " + std::to_string(available) + " more are allowed, " +
                     std::to_string(kDescriptorsNeeded) + " are needed (the limit is " + allowed + ")");
    }
}

// The address space that Qt takes after it is started, with room to spare:
// its threads' stacks, the malloc arenas of those threads, the font
// database. With less, a thread that Qt cannot create leaves it waiting for
// that thread for ever, and fontconfig crashes when it cannot read its
// fonts.
constexpr std::size_t kAddressSpaceNeeded = std::size_t{64} << 20;

void ensure_address_space() {
    // Only reserved, never touched: it counts against the limit on address
    // space and costs nothing else.
    void* reserved = mmap(nullptr, kAddressSpaceNeeded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED)
        cannot_start("too little memory: " + std::to_string(kAddressSpaceNeeded >> 20) +
                     " MiB more address space are needed");
    munmap(reserved, kAddressSpaceNeeded);
}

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

// The variables through which Qt's environment could make the window one
// that the user can neither see nor close, or make the program listen on
// the network. A value that would do so is ignored with a warning.
void check_qt_environment() {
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

// Without a session bus, D-Bus would start one of its own for the program
// (dbus-launch and a dbus-daemon), which outlives it. The user's bus is
// still found where the session keeps it: in the variable, or as the
// socket "bus" in the runtime directory.
void prevent_bus_autolaunch() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat bus {};
        const std::string path = std::string(runtime) + "/bus";
        if (lstat(path.c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode) && bus.st_uid == geteuid()) return;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// ---------------------------------------------------------------------
// Ending on a signal: the handler only writes the signal's number to a
// pipe, which the message loop reads.

int g_signal_pipe[2] = {-1, -1};

void on_end_signal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

void catch_end_signals() {
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal ignored when the program starts (under nohup, say)
        // stays ignored, as the one who started it asked.
        struct sigaction previous {};
        if (sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(number, &action, nullptr);
    }
}

// Notices when the X server destroys a window of ours that we did not
// destroy ourselves (a tool like `xdotool windowclose`).
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(std::function<void(quintptr)> destroyed) : destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
            destroyed_(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
        return false;
    }

private:
    std::function<void(quintptr)> destroyed_;
};

QByteArray program_path_bytes() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

QString base_name(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// A message box that stands centred over the window it belongs to. A
// message box settles its size only as it is shown, after Qt has placed
// it by the size it had before; so it is placed again then, still before
// it is mapped.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        const QWidget* owner = parentWidget();
        if (!owner || !owner->isVisible()) return;
        const QPoint centre = owner->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
};

}  // namespace

QString TApplication::TitleFromPath(const QByteArray& path) {
    QByteArray name = path.mid(path.lastIndexOf('/') + 1);
    if (const qsizetype dot = name.indexOf('.'); dot >= 0) name.truncate(dot);
    // Bytes that are not valid in the locale's encoding become U+FFFD.
    QString title = QString::fromLocal8Bit(name);
    if (title.size() > 1) title = title.left(1) + title.mid(1).toLower();
    return title;
}

TApplication::TApplication(int& argc, char** argv, const TApplicationSetup& setup) {
    g_cannot_start = setup.cannot_start;
    g_warning = setup.warning;
    g_starting = true;
    g_previous_handler = qInstallMessageHandler(message_handler);
    ensure_descriptors();
    ensure_address_space();
    check_qt_environment();
    prevent_bus_autolaunch();
    catch_end_signals();
    const QByteArray path = program_path_bytes();
    module_name_ = base_name(QString::fromLocal8Bit(path));
    title_ = TitleFromPath(path);
    // The program takes no command line, so Qt sees none either: its own
    // options (-style, -stylesheet, -qwindowgeometry, ...) would otherwise
    // change the window from outside.
    qt_argc_ = argc > 0 ? 1 : 0;
    qt_argv_[0] = argc > 0 ? argv[0] : nullptr;
    // Qt captions a window whose title is empty with the application's
    // name, taken from the program's name as Qt is given it: when the title
    // is empty, that name is empty too, and an untitled box stays untitled.
    static char no_name[] = "";
    if (title_.isEmpty() && qt_argc_ > 0) qt_argv_[0] = no_name;
    g_holding = true;
    qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
    if (!QGuiApplication::primaryScreen()) cannot_start("no display could be opened");
    release_held_messages();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // On Wayland the app id names the desktop entry; X11's WM_CLASS stays
    // the program's name.
    if (!setup.app_id.isEmpty()) QGuiApplication::setDesktopFileName(setup.app_id);

    if (g_signal_pipe[0] >= 0) {
        end_signal_ = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
        QObject::connect(end_signal_.get(), &QSocketNotifier::activated, [this] {
            deliver([this] {
                char bytes[16];
                while (read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
                }
                EndOnRequest();
            });
        });
    }
    destroy_watch_ = std::make_unique<DestroyWatch>([this](quintptr window) {
        deliver([this, window] {
            if (main_form_ && main_form_->internalWinId() == window) {
                // The window is gone: nothing is left to close or to show.
                QCoreApplication::exit(0);
            }
        });
    });
    qt_->installNativeEventFilter(destroy_watch_.get());

    Application = this;
    set_error_report([](const ErrorInfo& error) { Application->ShowException(error); });
    set_form_host(this);
    Screen = new TScreen();
    handle_ = std::make_unique<QWidget>();
    handle_->setWindowTitle(title_);
    // The icon comes as pictures for each size, so that no size is blown
    // up blurred and no SVG renderer has to load at start; compiled in as
    // pixels, so that none is decoded either.
    for (const Picture& picture : setup.icon) icon_.addPixmap(QPixmap::fromImage(picture.image()));
    if (!setup.icon.empty()) QApplication::setWindowIcon(icon_);
}

TApplication::~TApplication() {
    if (qt_ && destroy_watch_) qt_->removeNativeEventFilter(destroy_watch_.get());
    end_signal_.reset();
    forms_.clear();
    handle_.reset();
    delete Screen;
    Screen = nullptr;
    release_capture_control(nullptr);
    set_form_host(nullptr);
    set_error_report(nullptr);
    Application = nullptr;
    qt_.reset();
}

void TApplication::AdoptForm(TForm* form) {
    forms_.emplace_back(form);
    if (!main_form_) main_form_ = form;
}

int TApplication::Run() {
    if (main_form_) main_form_->Show();
    g_starting = false;
    return QApplication::exec();
}

void TApplication::EndOnRequest() {
    // As a close request: closing the main window ends the program. Every
    // message loop ends with it, that of an open error box too.
    if (main_form_ && main_form_->isVisible()) main_form_->close();
    QCoreApplication::exit(0);
}

void TApplication::Terminate() { QCoreApplication::exit(0); }

void TApplication::FormClosed(TForm* form) {
    if (form == main_form_) Terminate();
}

void TApplication::ShowException(const ErrorInfo& error) {
    g_starting = false;
    // Whatever holds the mouse capture lets it go first, so that no repeat
    // timer runs on behind the box.
    if (TControl* holder = capture_control()) {
        release_capture_control(holder);
        holder->CancelMode();
    }
    if (error_sink_) {
        error_sink_->Report(error);
        return;
    }
    QString text = QString::fromStdString(error.message).left(kMaxMessageLength);
    text += u'.';
    QWidget* active = QApplication::activeWindow();
    // The box stands over the window the user works in, centred on it,
    // rather than over the hidden application window at the screen's
    // corner.
    QWidget* owner = active ? active : main_form_ && main_form_->isVisible() ? main_form_ : handle_.get();
    CentredMessageBox box(QMessageBox::Critical, title_.left(kMaxCaptionLength), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
    if (active) {
        active->activateWindow();
        active->raise();
    }
}

QString TApplication::FatalText(const ErrorInfo& error, const QString& module_name) {
    QString message = QString::fromStdString(error.message);
    const QString period = message.endsWith(u'.') ? QString() : QStringLiteral(".");
    const QString location = error.location.empty() ? QStringLiteral("?") : QString::fromStdString(error.location);
    return QStringLiteral("Exception ") + QString::fromStdString(error.class_name).left(kMaxClassNameLength) +
           QStringLiteral(" in\nmodule ") + module_name + QStringLiteral(" at ") + location +
           QStringLiteral(".\n") + message + period + QStringLiteral("\n");
}

void TApplication::ShowFatal(const ErrorInfo& error) {
    g_starting = false;
    const QString text = FatalText(error, module_name_);
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setObjectName(QStringLiteral("FatalBox"));
    box.exec();
}

}  // namespace gestavo
