// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/application.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#if __has_include(<xcb/xproto.h>)
#include <xcb/xproto.h>
#define GESTAVO_WATCH_X11_DESTROY 1
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include "classlib/accessible.h"
#include "classlib/control.h"
#include "classlib/fontmatch.h"
#include "classlib/forms.h"
#include "classlib/messages.h"
#include "classlib/pictures.h"
#include "classlib/startup.h"

namespace gestavo {

TApplication* Application = nullptr;

namespace {

constexpr int kMaxMessageLength = 255;
constexpr int kMaxCaptionLength = 63;
constexpr int kMaxClassNameLength = 31;

// ---------------------------------------------------------------------
// Ending on a signal. Until the window is shown, SIGTERM, SIGHUP and
// SIGINT end the process at once with exit code 255 and the cannot-start
// line: there is no message loop yet, and Qt may wait for ever for a
// display that accepts the connection but never answers (a stopped X
// server, a stale forwarded display). That handler only writes a line
// made beforehand and calls _exit(): both are safe in a signal handler,
// on whichever thread it runs, and _exit() runs none of the process's
// clean-up, which Qt's and fontconfig's threads could be in the middle
// of. Once the window is shown, the handler only writes the signal's
// number to a pipe, which the message loop reads.

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};
constexpr std::array<const char*, 3> kEndSignalNames = {"SIGTERM", "SIGHUP", "SIGINT"};

// Which of the signals were ignored when the program started (under
// nohup, say): they stay ignored, as the one who started it asked.
std::array<bool, 3> g_ignored_at_start{};
bool g_ignoring_known = false;
std::array<PreparedLine, 3> g_signal_lines;

void on_end_signal_while_starting(int number) {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        if (kEndSignals[i] == number) write_prepared(g_signal_lines[i]);
    _exit(255);
}

int g_signal_pipe[2] = {-1, -1};

void on_end_signal(int number) {
    const int saved = errno;
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

// Puts `handler` in place for each signal not ignored at the start.
void handle_end_signals(void (*handler)(int)) {
    if (!g_ignoring_known) {
        for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
            struct sigaction previous {};
            g_ignored_at_start[i] = sigaction(kEndSignals[i], nullptr, &previous) == 0 &&
                                    previous.sa_handler == SIG_IGN;
        }
        g_ignoring_known = true;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        if (!g_ignored_at_start[i]) sigaction(kEndSignals[i], &action, nullptr);
}

void end_at_once_on_signals() {
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        g_signal_lines[i].Set(cannot_start_line(std::string("ended by ") + kEndSignalNames[i] +
                                                " before the window was shown"));
    handle_end_signals(on_end_signal_while_starting);
}

// From the window's showing on; without a pipe a signal ends the process
// as it would any other.
void end_through_the_loop_on_signals() {
    handle_end_signals(g_signal_pipe[0] >= 0 ? on_end_signal : SIG_DFL);
}

// While Qt starts it connects to the display and waits for its answer,
// with no limit of its own. This ends the process with the cannot-start
// line when Qt has not started within the time, from a thread of its own
// (writing a line made beforehand and calling _exit(), as the signal
// handler does), and does nothing once it is destroyed.
constexpr auto kDisplayAnswerTime = std::chrono::seconds(10);

class DisplayWatch {
public:
    DisplayWatch() {
        // The display by the name the user gave it; Wayland's where X11's
        // is not set.
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const std::string display = x11 && *x11 ? std::string("display ") + x11
                                    : wayland && *wayland ? std::string("display ") + wayland
                                                          : std::string("the display");
        line_.Set(cannot_start_line("could not connect to " + display + ": it did not answer within " +
                                    std::to_string(kDisplayAnswerTime.count()) + " s"));
        try {
            thread_ = std::thread([this] { Watch(); });
        } catch (const std::system_error&) {
            // No thread to spare: the start goes on unwatched.
        }
    }
    ~DisplayWatch() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        woken_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (woken_.wait_for(lock, kDisplayAnswerTime, [this] { return done_; })) return;
        write_prepared(line_);
        _exit(255);
    }

    PreparedLine line_;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool done_ = false;
    std::thread thread_;
};

// Notices when the X server destroys a window of ours that we did not
// destroy ourselves (a tool like `xdotool windowclose`).
class DestroyWatch : public QAbstractNativeEventFilter {
public:
    explicit DestroyWatch(std::function<void(quintptr)> destroyed) : destroyed_(std::move(destroyed)) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
#ifdef GESTAVO_WATCH_X11_DESTROY
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
            destroyed_(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
#else
        // Built without X11's protocol headers: nothing to read the event by.
        (void)type;
        (void)message;
#endif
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
    set_line_prefixes(setup.cannot_start, setup.warning);
    set_starting(true);
    end_at_once_on_signals();
    install_message_handler();
    for (const std::string& lack : {check_descriptors(), check_address_space()})
        if (!lack.empty()) cannot_start(lack);
    check_qt_environment([](const std::string& text) { warn(text); });
    prevent_bus_autolaunch();
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_signal_pipe[0] = -1;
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
    hold_messages();
    take_wayland_log();
    // On X11 Qt shares the window's pixels with the display through shared
    // memory and, before it paints again over pixels it has handed over,
    // waits for the display to answer that it has read them: a round trip
    // for nearly every key, as each one repaints the same fields. The few
    // pixels that a key changes cost less sent along the connection, which
    // asks for no answer. Set for Qt's start only, so that no program
    // started from here inherits it; a value of the user's own stays.
    const bool shared_memory_set = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!shared_memory_set) qputenv("QT_XCB_NO_MITSHM", "1");
    {
        // Fontconfig reads its configuration and its lists of the
        // installed fonts when the first font is needed, while the window
        // is being built. Read on a thread of their own while Qt connects
        // to the display and loads its plugins, they are ready by then: the
        // same files, read once, as fontconfig finds them; and so are its
        // answers for the faces that the windows name.
        FontLookAhead fonts(font_names_of_definitions());
        {
            const DisplayWatch watch;
            qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
        }
        fonts.Wait();
    }
    if (!shared_memory_set) qunsetenv("QT_XCB_NO_MITSHM");
    if (!QGuiApplication::primaryScreen()) cannot_start("no display could be opened");
    release_held_messages();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Installed once Qt runs (a factory installed before is not asked) and
    // before any component exists, so that Qt never builds and keeps a
    // plain interface for one of ours.
    install_accessibility();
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
    end_through_the_loop_on_signals();
    if (main_form_) main_form_->Show();
    set_starting(false);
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
    set_starting(false);
    end_through_the_loop_on_signals();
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
    set_starting(false);
    end_through_the_loop_on_signals();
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
