// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: it starts Qt, owns the forms, runs the message
// loop and shows the error box that deliver() reports to.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QString>

#include "classlib/deliver.h"
#include "classlib/forms.h"
#include "classlib/pictures.h"
#include "classlib/screen.h"

class QAbstractNativeEventFilter;
class QApplication;
class QSocketNotifier;
class QWidget;

namespace gestavo {

// What the program tells the class library about itself at start.
struct TApplicationSetup {
    // The desktop entry's name without ".desktop", the app id under
    // Wayland (a reverse-DNS name); empty leaves Qt's default.
    QString app_id;
    // Begins the one line on standard error when the program cannot start,
    // before ": " and the reason ("no display could be opened", ...).
    std::string cannot_start = "cannot start";
    // Begins each warning line on standard error, before ": ".
    std::string warning = "warning";
    // The window icon's pictures, smallest first; none leaves no icon.
    std::span<const Picture> icon;
};

// Takes the errors of handlers instead of the error box, for tests and
// tools that record them.
class ErrorSink {
public:
    virtual void Report(const ErrorInfo& error) = 0;

protected:
    ~ErrorSink() = default;
};

class TApplication : public FormHost {
public:
    // Starts Qt for the program that `setup` describes. When it cannot
    // start (no display, too few files or too little address space allowed,
    // a fatal message from Qt before the first window is shown, a display
    // that has not answered within 10 s, or SIGTERM, SIGHUP or SIGINT
    // before the main window is shown), prints one line to standard error
    // and ends the process with exit code 255. Qt's environment variables
    // that would give an unusable window, a platform that does not show it
    // or a network listener are ignored with a warning; without a session
    // bus, D-Bus starts none. Once the main window is shown (or an error
    // box), SIGTERM, SIGHUP and SIGINT close it as a close request does;
    // when the X server destroys the main window, the program ends. Qt's
    // warnings are written as the program's warning lines; when the
    // display goes away, Qt's warning that says so is the last line, and
    // the process ends with exit code 1.
    TApplication(int& argc, char** argv, const TApplicationSetup& setup);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The title derived from the program file's name: what follows the last
    // "/", cut at its first ".", every character after the first in lower
    // case.
    const QString& Title() const override { return title_; }
    static QString TitleFromPath(const QByteArray& path);
    const QIcon& Icon() const { return icon_; }
    // The hidden window that owns every error box.
    QWidget* Handle() const { return handle_.get(); }
    // The file name, without directory, of the program file.
    const QString& ModuleName() const { return module_name_; }

    TForm* MainForm() const { return main_form_; }

    // Creates a form: allocates it, points `ref` at it, reads its stored
    // definition and runs its creation handler. When building fails the
    // form is discarded, `ref` is set back to empty and the error goes on.
    template <class Form>
    void CreateForm(Form*& ref) {
        std::unique_ptr<Form> form(new Form());
        ref = form.get();
        try {
            form->Load();
        } catch (...) {
            ref = nullptr;
            throw;
        }
        AdoptForm(form.release());
    }

    // Shows the main form and runs the message loop until it closes;
    // gives the loop's exit code.
    int Run();
    void Terminate();

    // The error box of a handler.
    void ShowException(const ErrorInfo& error);
    // Sends the errors of handlers to `sink` instead of the error box;
    // nullptr brings the box back. The sink must live until it is replaced.
    void SetErrorSinkForTesting(ErrorSink* sink) { error_sink_ = sink; }

    // The fatal report: the "Application Error" box and standard error.
    void ShowFatal(const ErrorInfo& error);
    static QString FatalText(const ErrorInfo& error, const QString& module_name);

private:
    void AdoptForm(TForm* form);
    void FormClosed(TForm* form) override;
    // A signal asked the program to end.
    void EndOnRequest();

    // What Qt is given of the command line: the program's name only. Qt
    // keeps a reference to the count for the whole run.
    int qt_argc_ = 1;
    char* qt_argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<QSocketNotifier> end_signal_;
    std::unique_ptr<QAbstractNativeEventFilter> destroy_watch_;
    QString title_;
    QString module_name_;
    QIcon icon_;
    std::unique_ptr<QWidget> handle_;
    TForm* main_form_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    ErrorSink* error_sink_ = nullptr;
};

extern TApplication* Application;

}  // namespace gestavo
