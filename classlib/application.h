// The application object: it starts Qt, owns the forms, runs the message
// loop and shows the error box that deliver() reports to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QIcon>
#include <QPointer>
#include <QString>

#include "classlib/deliver.h"
#include "classlib/forms.h"
#include "classlib/screen.h"

class QApplication;
class QWidget;

namespace gestavo {

class TApplication : public FormHost {
public:
    // Starts Qt. When no display can be opened, prints one line to standard
    // error and ends the process with exit code 255.
    TApplication(int& argc, char** argv);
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
    // Replaces the error box, for tests that record errors instead.
    std::function<void(const ErrorInfo&)> OnException;

    // The fatal report: the "Application Error" box and standard error.
    void ShowFatal(const ErrorInfo& error);
    static QString FatalText(const ErrorInfo& error, const QString& module_name);

private:
    void AdoptForm(TForm* form);
    void FormClosed(TForm* form) override;

    // What Qt is given of the command line: the program's name only. Qt
    // keeps a reference to the count for the whole run.
    int qt_argc_ = 1;
    char* qt_argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> qt_;
    QString title_;
    QString module_name_;
    QIcon icon_;
    std::unique_ptr<QWidget> handle_;
    TForm* main_form_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

}  // namespace gestavo
