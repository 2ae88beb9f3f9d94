#include "classlib/application.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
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

// While Qt starts, a fatal message means that no display could be opened:
// the task cannot start. That ends the process with exit code 255 and one
// line, instead of Qt's abort and core dump.
bool g_starting = false;
QtMessageHandler g_previous_handler = nullptr;
// The line's beginning, as the program gave it.
std::string g_cannot_start;

[[noreturn]] void cannot_start() {
    std::fputs(g_cannot_start.c_str(), stderr);
    std::fputs(": no display could be opened\n", stderr);
    std::fflush(stderr);
    std::_Exit(255);
}

void startup_message_handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && g_starting) cannot_start();
    // The platform's own complaints on the way there are that one line's
    // detail; everything else goes on as usual.
    if (g_starting && context.category && std::string_view(context.category).starts_with("qt.qpa")) return;
    if (g_previous_handler) g_previous_handler(type, context, message);
}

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
    g_cannot_start = setup.cannot_start;
    g_starting = true;
    g_previous_handler = qInstallMessageHandler(startup_message_handler);
    // The program takes no command line, so Qt sees none either: its own
    // options (-style, -stylesheet, -qwindowgeometry, ...) would otherwise
    // change the window from outside.
    qt_argc_ = argc > 0 ? 1 : 0;
    qt_argv_[0] = argc > 0 ? argv[0] : nullptr;
    qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
    if (!QGuiApplication::primaryScreen()) cannot_start();
    g_starting = false;
    qInstallMessageHandler(g_previous_handler);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // On Wayland the app id names the desktop entry; X11's WM_CLASS stays
    // the program's name.
    if (!setup.app_id.isEmpty()) QGuiApplication::setDesktopFileName(setup.app_id);

    Application = this;
    set_error_report([](const ErrorInfo& error) { Application->ShowException(error); });
    set_form_host(this);
    Screen = new TScreen();
    const QByteArray path = program_path_bytes();
    module_name_ = base_name(QString::fromLocal8Bit(path));
    title_ = TitleFromPath(path);
    handle_ = std::make_unique<QWidget>();
    handle_->setWindowTitle(title_);
    // The icon comes as pictures for each size, so that no size is blown
    // up blurred and no SVG renderer has to load at start; compiled in as
    // pixels, so that none is decoded either. The window carries the sizes
    // a window manager draws, up to 64 pixels; the larger ones come from
    // the installed icon theme, and a third of a megabyte of pixels is not
    // sent to the display before the window shows.
    constexpr int kMaxWindowIconSize = 64;
    for (const Picture& picture : setup.icon)
        if (picture.width <= kMaxWindowIconSize) icon_.addPixmap(QPixmap::fromImage(picture.image()));
    if (!setup.icon.empty()) QApplication::setWindowIcon(icon_);
}

TApplication::~TApplication() {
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
    return QApplication::exec();
}

void TApplication::Terminate() { QCoreApplication::exit(0); }

void TApplication::FormClosed(TForm* form) {
    if (form == main_form_) Terminate();
}

void TApplication::ShowException(const ErrorInfo& error) {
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
    QMessageBox box(QMessageBox::Critical, title_.left(kMaxCaptionLength), text, QMessageBox::Ok, handle_.get());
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
