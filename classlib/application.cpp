// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/application.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>

#include "classlib/accessible.h"
#include "classlib/control.h"
#include "classlib/display_watch.h"
#include "classlib/end_signals.h"
#include "classlib/error_box.h"
#include "classlib/fontmatch.h"
#include "classlib/forms.h"
#include "classlib/messages.h"
#include "classlib/pictures.h"
#include "classlib/startup.h"

namespace gestavo {

TApplication* Application = nullptr;

namespace {

QByteArray program_path_bytes() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return QByteArray(buffer, static_cast<qsizetype>(n));
}

QString base_name(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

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
    open_end_signal_pipe();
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

    end_signal_ = end_signal_notifier([this] { EndOnRequest(); });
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
    QWidget* active = QApplication::activeWindow();
    // The box stands over the window the user works in, centred on it,
    // rather than over the hidden application window at the screen's
    // corner.
    QWidget* owner = active ? active : main_form_ && main_form_->isVisible() ? main_form_ : handle_.get();
    show_error_box(error.message, title_, owner);
    if (active) {
        active->activateWindow();
        active->raise();
    }
}

QString TApplication::FatalText(const ErrorInfo& error, const QString& module_name) {
    return fatal_text(error, module_name);
}

void TApplication::ShowFatal(const ErrorInfo& error) {
    set_starting(false);
    end_through_the_loop_on_signals();
    const QString text = FatalText(error, module_name_);
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    show_fatal_box(text);
}

}  // namespace gestavo
