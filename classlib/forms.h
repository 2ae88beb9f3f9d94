// SPDX-License-Identifier: GPL-3.0-or-later
// The form: a top-level window built from its stored definition, scaled to
// the display, with creation and show handlers and centring at its first
// showing.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QPalette>
#include <QString>
#include <QWidget>

#include "classlib/control.h"
#include "classlib/definition.h"

namespace gestavo {

class TForm;

// What a form asks of the application that shows it. The application
// installs itself with set_form_host() for as long as it runs.
class FormHost {
public:
    // The title that labels a minimised window.
    virtual const QString& Title() const = 0;
    // A form has closed; closing the main form ends the program.
    virtual void FormClosed(TForm* form) = 0;

protected:
    ~FormHost() = default;
};

void set_form_host(FormHost* host);

enum class TPosition { poDesigned, poScreenCenter };
enum class TBorderStyle { bsSingle, bsSizeable };

class TForm : public QWidget, public TControl {
public:
    TForm();
    ~TForm() override;

    const char* ClassName() const override = 0;

    // Reads the definition from the resource named after the class, in
    // upper case, under ":/forms/", scales it to the display and runs
    // OnCreate.
    void Load();
    // The same from a given text, for tests and the fuzzer.
    void LoadFromText(std::string_view text);

    // Shows the form. At the first showing OnShow runs first and the form
    // is centred when its Position asks for it.
    void Show();

    QString Caption() const { return windowTitle(); }
    int ClientWidth() const { return client_width_; }
    int ClientHeight() const { return client_height_; }
    TPosition Position() const { return position_; }
    int PixelsPerInch() const { return pixels_per_inch_; }
    int DesignTextHeight() const { return text_height_; }

    // The controls in the order the definition created them.
    const std::vector<TControl*>& Components() const { return components_; }
    TControl* FindComponent(const std::string& name) const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;

    void SetProperty(const std::string& name, const DefValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;

    // The text height of the form's font, as the layout is scaled by it.
    int MeasureTextHeight() const;

protected:
    // A field of the form that the definition's control of that name fills.
    template <class T>
    void PublishField(const char* name, T*& field) {
        fields_[name] = [&field](TControl* control) {
            field = dynamic_cast<T*>(control);
            return field != nullptr;
        };
    }
    // A handler method that the definition's event entries can name.
    template <class F>
    void PublishMethod(const char* name, void (F::*method)(TObject*)) {
        F* self = static_cast<F*>(this);
        methods_[name] = [self, method](TObject* sender) { (self->*method)(sender); };
    }

    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The window's background, and the focus ring of a control on it.
    void paintEvent(QPaintEvent* event) override;
    // Alt+F4 pressed anywhere in the window closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadDefinition(const DefNode& root);
    void ReadControl(const DefNode& node, TControl* parent);
    void ReadProperties(TControl* control, const DefNode& node);
    void ScaleToDisplay();
    void SetClientSize(int width, int height);
    void BuildTabChain();
    void ApplyFrame();
    void CenterOnScreen();

    std::map<std::string, std::function<bool(TControl*)>> fields_;
    std::map<std::string, TNotifyEvent> methods_;
    std::vector<TControl*> components_;

    int client_width_ = 0;
    int client_height_ = 0;
    TPosition position_ = TPosition::poDesigned;
    TBorderStyle border_style_ = TBorderStyle::bsSizeable;
    bool system_menu_ = true, minimize_box_ = true, maximize_box_ = true;
    int pixels_per_inch_ = 96;
    int text_height_ = 0;
    bool shown_ = false;
    // The desktop's palette the font colours were last judged against.
    QPalette judged_palette_;
};

// Creates a control of a registered class as a child of parent; nullptr
// when the class is unknown.
TControl* create_control(const std::string& class_name, QWidget* parent);

// Where a window of the outer size `outer` (frame included) goes to stand
// centred in `area`: where it is larger than the area, its left or top
// edge is the area's, so that its title bar stays on the area.
QPoint centred_in(const QRect& area, const QSize& outer);

// A window frame given in the display's pixels (as the window manager
// gives it) in Qt's pixels at the scale `ratio`, each side rounded.
QMargins logical_frame(const QMargins& device, qreal ratio);

// The font faces that the program's stored window definitions name, each
// once; a definition that cannot be read names none.
std::vector<std::string> font_names_of_definitions();

}  // namespace gestavo
