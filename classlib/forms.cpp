// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/forms.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/deliver.h"
#include "classlib/errors.h"
#include "classlib/screen.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"

#if GESTAVO_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

// The frame the window manager puts around a window, asked for before the
// window is mapped (_NET_REQUEST_FRAME_EXTENTS, answered in the window's
// _NET_FRAME_EXTENTS); nothing where the window system is not X11 or the
// window manager does not answer. Creates the native window.
std::optional<QMargins> frame_extents(QWidget* window) {
#if GESTAVO_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    // The three names asked at once, so that their answers come back in
    // one round trip to the display.
    static constexpr const char* kNames[] = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
    xcb_atom_t atoms[std::size(kNames)];
    intern_atoms(connection, kNames, std::size(kNames), atoms);
    const auto [supported, request, extents] = atoms;
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE) return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Only a window manager that says it answers is asked.
    bool answers = false;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)) {
        if (reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            answers = std::find(atoms, atoms + count, request) != atoms + count;
        }
        std::free(reply);
    }
    if (!answers) return std::nullopt;
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // The answer comes within a few milliseconds; a window manager that
    // does not give it within a tenth of a second is not waited for.
    QElapsedTimer waited;
    waited.start();
    do {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, id, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        std::optional<QMargins> margins;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // Left, right, top, bottom; a frame larger than any window is
            // not believed.
            if (std::max({v[0], v[1], v[2], v[3]}) <= std::uint32_t(kMaxCoordinate))
                margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        }
        std::free(reply);
        if (margins) return margins;
        QThread::msleep(2);
    } while (waited.elapsed() < 100);
#else
    (void)window;
#endif
    return std::nullopt;
}

}  // namespace

void set_form_host(FormHost* host) { g_host = host; }

TControl* create_control(const std::string& class_name, QWidget* parent) {
    for (const ControlClass& control_class : kControlClasses)
        if (control_class.name == class_name) return control_class.create(parent);
    return nullptr;
}

TForm::TForm() : QWidget(nullptr), TControl(this) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Alt+F4 closes the window also where no window manager does it. The
    // key is looked for among the application's key presses, before the
    // control with the focus sees it, as a shortcut of the window would
    // be; a shortcut would have Qt work out every key press's possible
    // shortcuts from the keyboard map.
    qApp->installEventFilter(this);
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

std::vector<std::string> font_names_of_definitions() {
    std::vector<std::string> names;
    std::function<void(const DefNode&)> walk = [&](const DefNode& node) {
        for (const DefNode::Entry& entry : node.entries) {
            if (entry.child) {
                walk(*entry.child);
            } else if (entry.property->name == "Font.Name") {
                try {
                    std::string name = as_string(entry.property->value, entry.property->name);
                    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
                } catch (const EReadError&) {
                    // Reading the window reports it.
                }
            }
        }
    };
    const QDir forms(QStringLiteral(":/forms"));
    for (const QString& entry : forms.entryList(QDir::Files)) {
        QFile resource(forms.filePath(entry));
        if (!resource.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = resource.readAll();
        try {
            walk(*parse_definition(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))));
        } catch (const EReadError&) {
            // Reading the window reports it.
        }
    }
    return names;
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

QPoint centred_in(const QRect& area, const QSize& outer) {
    const auto start = [](int from, int room, int extent) { return from + std::max(0, (room - extent) / 2); };
    return QPoint(start(area.left(), area.width(), outer.width()), start(area.top(), area.height(), outer.height()));
}

QMargins logical_frame(const QMargins& device, qreal ratio) {
    const auto logical = [ratio](int pixels) { return qRound(pixels / ratio); };
    return QMargins(logical(device.left()), logical(device.top()), logical(device.right()), logical(device.bottom()));
}

void TForm::CenterOnScreen() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return;
    // The window's outer size, frame and title bar included: on X11 the
    // window manager is asked for the frame it will put around the window
    // before the window is mapped, so that it shows in its place at once.
    const std::optional<QMargins> frame = frame_extents(this);
    // The window manager gives the frame in the display's pixels; the
    // window's size and place are in Qt's, which differ at a scale factor
    // other than 1. They are the primary monitor's, where the window goes:
    // until it is placed, the window stands on the monitor at the desktop's
    // origin, whose scale may be another.
    const QMargins margins = logical_frame(frame.value_or(QMargins()), primary->devicePixelRatio());
    const QSize outer = size().grownBy(margins);
    // Centred on the primary monitor's free area, which on a desk of
    // several monitors may lie anywhere in the desktop. A window larger
    // than that area keeps its top left corner, title bar included, on it.
    const QRect area = primary_work_area();
    if (area.isEmpty()) return;
    const QPoint corner = centred_in(area, outer);
    if (frame) {
        // The native window exists, so a move places the window itself;
        // its frame goes around it.
        move(corner.x() + margins.left(), corner.y() + margins.top());
    } else {
        // Before the native window exists a move places the frame.
        move(corner);
    }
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

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // A window that cannot change size is never maximised. Its frame
        // offers no maximise button, and it tells the window system its one
        // size, but Qt's own title bar on Wayland draws the button whatever
        // the window says; a click on it would have the compositor move the
        // window, still of its size, into the corner as if it filled the
        // screen. The window is put back as it was, after Qt has finished
        // the change.
        if ((windowState() & Qt::WindowMaximized) && minimumSize() == maximumSize())
            QTimer::singleShot(0, this, [this] {
                deliver([this] {
                    if (windowState() & Qt::WindowMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
                });
            });
        return;
    }
    if (event->type() != QEvent::PaletteChange || judged_palette_ == QApplication::palette(this)) return;
    // The desktop's colours have changed (a dark theme chosen while the
    // program runs): each font colour of the definition is judged against
    // the new palette, once every widget has taken it, parents first. The
    // form's own palette changes that this makes are not the desktop's
    // and set nothing off.
    judged_palette_ = QApplication::palette(this);
    QTimer::singleShot(0, this, [this] {
        deliver([this] {
            ApplyFontColor();
            for (TControl* control : components_) control->ApplyFontColor();
        });
    });
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWidgetType()) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: {
        // The ring that shows the focus goes with it, and with the control
        // that has it.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != this && widget->window() == this) deliver([widget] { update_focus_ring(widget); });
        return false;
    }
    default:
        break;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F4 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
    if (static_cast<QWidget*>(watched)->window() != this) return false;
    deliver([this] { close(); });
    return true;
}

void TForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    deliver([this] {
        QPainter painter(this);
        paint_focus_ring(this, painter);
    });
}

void TForm::closeEvent(QCloseEvent* event) {
    // Closing asks for nothing and saves nothing; closing the main window
    // ends the program.
    event->accept();
    if (g_host) g_host->FormClosed(this);
}

}  // namespace gestavo
