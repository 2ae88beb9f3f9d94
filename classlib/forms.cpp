#include "classlib/forms.h"

#include <algorithm>

#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>

#include "classlib/accessible.h"
#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/deliver.h"
#include "classlib/errors.h"
#include "classlib/screen.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"

namespace gestavo {

namespace {

// Every class a definition may name, with the function that makes one.
template <class T>
TControl* make_control(QWidget* parent) {
    return new T(parent);
}

struct ControlClass {
    std::string_view name;
    TControl* (*create)(QWidget* parent);
};

constexpr ControlClass kControlClasses[] = {
    {"TCalendar", make_control<TCalendar>}, {"TSpinEdit", make_control<TSpinEdit>},
    {"TComboBox", make_control<TComboBox>}, {"TEdit", make_control<TEdit>},
    {"TMemo", make_control<TMemo>},         {"TLabel", make_control<TLabel>},
    {"TGroupBox", make_control<TGroupBox>}, {"TBevel", make_control<TBevel>},
};

FormHost* g_host = nullptr;

// How a read error names the line of the definition it stands on.
std::string at_line(int line) { return "Line " + std::to_string(line); }

bool holds_controls(const TControl* control) {
    return dynamic_cast<const TForm*>(control) || dynamic_cast<const TGroupBox*>(control);
}

}  // namespace

void set_form_host(FormHost* host) { g_host = host; }

TControl* create_control(const std::string& class_name, QWidget* parent) {
    for (const ControlClass& control_class : kControlClasses)
        if (control_class.name == class_name) return control_class.create(parent);
    return nullptr;
}

TForm::TForm() : QWidget(nullptr), TControl(this) {
    // Every component lives on a form, so the first form puts their
    // accessible interfaces in place before any component exists.
    install_accessibility();
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Alt+F4 closes the window also where no window manager does it.
    auto* close_key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    close_key->setContext(Qt::WindowShortcut);
    QObject::connect(close_key, &QShortcut::activated, this, [this] { deliver([this] { close(); }); });
    // The defaults of a window before its definition is read.
    TFont font;
    font.name = "Arial";
    font.height = -13;
    SetFont(font);
}

TForm::~TForm() { release_capture_control(nullptr); }

void TForm::Load() {
    std::string class_name = ClassName();
    for (char& c : class_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    QFile resource(QStringLiteral(":/forms/") + QString::fromStdString(class_name));
    if (!resource.open(QIODevice::ReadOnly)) throw EResNotFound("Resource " + class_name + " not found");
    const QByteArray text = resource.readAll();
    LoadFromText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void TForm::LoadFromText(std::string_view text) {
    const std::unique_ptr<DefNode> root = parse_definition(text);
    ReadDefinition(*root);
    // Scaled while every control still holds its font back, so that each
    // applies only the font it shows with: a font applied at the design
    // size and then scaled would have Qt load a font engine for a size that
    // is never drawn.
    ScaleToDisplay();
    // The form's own font first, so that the controls that take it are
    // measured in it.
    EndLoad();
    for (TControl* control : components_) control->EndLoad();
    BuildTabChain();
    ApplyFrame();
    deliver([this] {
        if (OnCreate) OnCreate(this);
    });
}

void TForm::ReadDefinition(const DefNode& root) {
    if (root.class_name != ClassName())
        throw EReadError("The window definition is of class " + root.class_name + ", not " + ClassName());
    SetName(root.name);
    BeginLoad();
    ReadProperties(this, root);
    // Every field of the form must have found its control.
    for (const auto& [name, assign] : fields_) {
        if (!FindComponent(name)) throw EReadError("The window definition has no control " + name);
    }
}

void TForm::ReadProperties(TControl* control, const DefNode& node) {
    for (const DefNode::Entry& entry : node.entries) {
        if (entry.child) {
            ReadControl(*entry.child, control);
            continue;
        }
        const DefProperty& property = *entry.property;
        const bool is_event = property.name.size() > 2 && property.name.starts_with("On") &&
                              std::isupper(static_cast<unsigned char>(property.name[2]));
        if (is_event) {
            const std::string method = as_ident(property.value, property.name);
            const auto found = methods_.find(method);
            if (found == methods_.end())
                throw EReadError(at_line(property.value.line) + ": " + ClassName() +
                                 " has no handler " + method);
            if (!control->SetEvent(property.name, found->second))
                throw EReadError("Class " + std::string(control->ClassName()) + " has no event " + property.name);
            continue;
        }
        try {
            control->SetProperty(property.name, property.value);
        } catch (const EReadError& e) {
            throw EReadError(at_line(property.value.line) + ", " + node.name + ": " + e.message());
        }
    }
}

void TForm::ReadControl(const DefNode& node, TControl* parent) {
    if (!holds_controls(parent))
        throw EReadError(at_line(node.line) + ": " + parent->Name() + " cannot hold controls");
    if (node.name == Name() || FindComponent(node.name))
        throw EReadError(at_line(node.line) + ": a control named " + node.name + " already exists");
    TControl* control = create_control(node.class_name, parent->widget());
    if (!control) throw EClassNotFound("Class " + node.class_name + " not found");
    control->BeginLoad();
    control->SetName(node.name);
    components_.push_back(control);
    if (const auto field = fields_.find(node.name); field != fields_.end() && !field->second(control))
        throw EReadError(at_line(node.line) + ": " + node.name + " is not of class " + node.class_name);
    ReadProperties(control, node);
}

TControl* TForm::FindComponent(const std::string& name) const {
    for (TControl* control : components_)
        if (control->Name() == name) return control;
    return nullptr;
}

void TForm::SetProperty(const std::string& name, const DefValue& value) {
    if (name == "Caption") setWindowTitle(QString::fromStdString(as_string(value, name)));
    else if (name == "ClientWidth") SetClientSize(as_int(value, name, 0, kMaxCoordinate), client_height_);
    else if (name == "ClientHeight") SetClientSize(client_width_, as_int(value, name, 0, kMaxCoordinate));
    else if (name == "Left") move(as_int(value, name, -kMaxCoordinate, kMaxCoordinate), y());
    else if (name == "Top") move(x(), as_int(value, name, -kMaxCoordinate, kMaxCoordinate));
    else if (name == "PixelsPerInch") pixels_per_inch_ = std::max(1, as_int(value, name));
    else if (name == "TextHeight") text_height_ = as_int(value, name);
    else if (name == "Position") {
        static constexpr Choice<TPosition> kPositions[] = {
            {"poScreenCenter", TPosition::poScreenCenter},
            {"poDesigned", TPosition::poDesigned},
        };
        position_ = as_choice(value, name, kPositions, "position");
    } else if (name == "BorderStyle") {
        static constexpr Choice<TBorderStyle> kBorderStyles[] = {
            {"bsSingle", TBorderStyle::bsSingle},
            {"bsSizeable", TBorderStyle::bsSizeable},
        };
        border_style_ = as_choice(value, name, kBorderStyles, "border style");
    } else if (name == "BorderIcons") {
        static constexpr Choice<bool TForm::*> kIcons[] = {
            {"biSystemMenu", &TForm::system_menu_},
            {"biMinimize", &TForm::minimize_box_},
            {"biMaximize", &TForm::maximize_box_},
        };
        system_menu_ = minimize_box_ = maximize_box_ = false;
        for (const std::string& icon : as_ident_set(value, name)) this->*choice_of(icon, kIcons, "border icon") = true;
    } else if (name == "Width" || name == "Height" || name == "TabOrder" || name == "Visible") {
        UnknownProperty(name);
    } else TControl::SetProperty(name, value);
}

bool TForm::SetEvent(const std::string& name, TNotifyEvent handler) {
    if (name == "OnCreate") OnCreate = std::move(handler);
    else if (name == "OnShow") OnShow = std::move(handler);
    else return false;
    return true;
}

void TForm::SetClientSize(int width, int height) {
    client_width_ = std::clamp(width, 0, kMaxCoordinate);
    client_height_ = std::clamp(height, 0, kMaxCoordinate);
    resize(client_width_, client_height_);
}

int TForm::MeasureTextHeight() const {
    return QFontMetrics(Font().to_qfont()).height();
}

void TForm::ScaleToDisplay() {
    // The definition's font is for its pixels per inch; the display's may
    // differ.
    const int ppi = display_pixels_per_inch();
    if (pixels_per_inch_ != ppi) {
        TFont font = Font();
        font.height = mul_div(font.height, ppi, pixels_per_inch_);
        SetFont(font);
    }
    // Then the layout follows the text height of the font as this display
    // draws it.
    if (text_height_ <= 0) return;
    const int measured = MeasureTextHeight();
    if (measured == text_height_) return;
    for (TControl* control : components_) control->ChangeScale(measured, text_height_);
    SetClientSize(mul_div(client_width_, measured, text_height_), mul_div(client_height_, measured, text_height_));
}

void TForm::BuildTabChain() {
    // Qt keeps one focus chain for the whole window: walk the controls
    // depth first, each parent's children by their tab order.
    std::vector<TControl*> chain;
    std::function<void(QWidget*)> walk = [&](QWidget* parent) {
        std::vector<TControl*> children;
        for (TControl* control : components_)
            if (control->widget()->parentWidget() == parent && control->TabOrder() >= 0) children.push_back(control);
        std::stable_sort(children.begin(), children.end(),
                         [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
        for (TControl* control : children) {
            if (control->TakesFocus()) chain.push_back(control);
            walk(control->widget());
        }
    };
    walk(this);
    for (TControl* control : chain) control->widget()->setFocusPolicy(Qt::StrongFocus);
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1]->widget(), chain[i]->widget());
}

void TForm::ApplyFrame() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (system_menu_) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimize_box_) flags |= Qt::WindowMinimizeButtonHint;
    if (maximize_box_ && border_style_ == TBorderStyle::bsSizeable) flags |= Qt::WindowMaximizeButtonHint;
    setWindowFlags(flags);
    if (border_style_ == TBorderStyle::bsSingle) setFixedSize(client_width_, client_height_);
    else resize(client_width_, client_height_);
}

void TForm::CenterOnScreen() {
    // The window's outer size, frame and title bar included, as far as the
    // window system has told it.
    const QRect frame = frameGeometry();
    const int left = std::max(0, (Screen->Width() - frame.width()) / 2);
    const int top = std::max(0, (Screen->Height() - frame.height()) / 2);
    move(left, top);
}

void TForm::Show() {
    if (!shown_) {
        shown_ = true;
        deliver([this] {
            if (OnShow) OnShow(this);
        });
        if (position_ == TPosition::poScreenCenter) {
            CenterOnScreen();
            position_ = TPosition::poDesigned;
        }
    }
    // The minimised label is the application's title, not the caption; it
    // is on the native window before the window is mapped.
    if (g_host) {
        winId();
        setWindowIconText(g_host->Title());
    }
    showNormal();
    raise();
    activateWindow();
}

void TForm::closeEvent(QCloseEvent* event) {
    // Closing asks for nothing and saves nothing; closing the main window
    // ends the program.
    event->accept();
    if (g_host) g_host->FormClosed(this);
}

}  // namespace gestavo
