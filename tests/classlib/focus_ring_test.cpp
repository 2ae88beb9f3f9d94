// SPDX-License-Identifier: GPL-3.0-or-later
// The focus ring, as pixels: which controls get one, where it lies, how
// wide it is, that it shows only in the active window, that what the
// screen shows is wiped where a ring no longer belongs, and that it
// stands out from the background it is painted on.
//
// A window of the class library's is read from a definition shaped like
// the program's own: a calendar, spin fields and drop-down lists on the
// window and in group boxes, a read-only edit, notes, captions and a
// bevel. Each picture is compared with the window without any focus; only
// the pixels outside every keyboard stop are compared, as a control may
// show its own focus inside itself (a frame's colour, a cursor).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QImage>
#include <QPalette>
#include <QRegion>
#include <QTest>

#include "classlib/forms.h"
#include "classlib/stdctrls.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

// The ring's width in logical pixels. Written here, not taken from the
// class library, so that a changed width shows.
constexpr int kRing = 2;

class TRingsForm : public TForm {
public:
    const char* ClassName() const override { return "TRingsForm"; }
};

// Every control at least kRing + 2 pixels from any other and from its
// group box's edges, so that each ring lies whole on its parent.
const char* const kDefinition = R"(form Rings: TRingsForm {
  ClientWidth = 488
  ClientHeight = 294
  BorderStyle = bsSingle
  Caption = "Rings"
  Bevel1: TBevel {
    Left = 3
    Top = 84
    Width = 314
    Height = 180
    Shape = bsFrame
  }
  title: TLabel {
    Left = 11
    Top = 70
    Caption = " First day "
    FocusControl = cal
  }
  cal: TCalendar {
    Left = 18
    Top = 134
    Width = 282
    Height = 120
    StartOfWeek = 0
    TabOrder = 0
  }
  year: TSpinEdit {
    Left = 243
    Top = 100
    Width = 57
    Height = 26
    MaxValue = 0
    MinValue = 0
    Value = 1996
    TabOrder = 1
  }
  month: TComboBox {
    Left = 18
    Top = 101
    Width = 103
    Height = 24
    Style = csDropDown
    ItemHeight = 16
    Items = ["January", "February", "March", "April", "May"]
    Text = "March"
    TabOrder = 2
  }
  cycle_box: TGroupBox {
    Left = 195
    Top = 2
    Width = 122
    Height = 60
    Caption = " Cycle Length "
    TabOrder = 3
    days: TLabel {
      Left = 69
      Top = 28
      Caption = "Days"
      FocusControl = cycle
    }
    cycle: TSpinEdit {
      Left = 19
      Top = 24
      Width = 42
      Height = 26
      MaxValue = 0
      MinValue = 0
      Value = 28
      TabOrder = 0
    }
  }
  kind_box: TGroupBox {
    Left = 4
    Top = 2
    Width = 187
    Height = 60
    Caption = " Specify "
    TabOrder = 4
    kind: TComboBox {
      Left = 40
      Top = 24
      Width = 103
      Height = 24
      Style = csDropDownList
      ItemHeight = 16
      Items = ["LMP", "Conception"]
      TabOrder = 0
    }
  }
  due_box: TGroupBox {
    Left = 321
    Top = 4
    Width = 163
    Height = 58
    Caption = " Due Date "
    TabOrder = 5
    due: TEdit {
      Left = 8
      Top = 24
      Width = 147
      Height = 20
      ReadOnly = true
      AutoSelect = false
      Text = "Sun 08, Jun 1997"
      TabOrder = 0
    }
  }
  notes: TMemo {
    Left = 333
    Top = 80
    Width = 143
    Height = 177
    ReadOnly = true
    TabOrder = 6
    Lines = ["How it is found:", "the first day", "+ 280 days."]
  }
  signature: TLabel {
    Left = 362
    Top = 272
    Caption = "Made by the team"
  }
}
)";

// The keyboard stops in their tab order.
const char* const kStops[] = {"cal", "year", "month", "cycle", "kind", "due", "notes"};

// WCAG 2 contrast, computed here apart from the class library's.
double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A picture of the window, and the device pixel ratio it was taken at.
struct Picture {
    QImage image;
    qreal ratio = 1;
};

class FocusRing : public ::testing::Test {
protected:
    void SetUp() override {
        form.LoadFromText(kDefinition);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        Settle();
        for (const char* name : kStops) ASSERT_NE(form.FindComponent(name), nullptr) << name;
        NoFocus();
        bare = Shown();
    }

    // A control of the window by its name; a keyboard stop, for Stop.
    QWidget* Control(const char* name) {
        TControl* control = form.FindComponent(name);
        EXPECT_NE(control, nullptr) << name;
        return control ? control->widget() : nullptr;
    }
    QWidget* Stop(const char* name) { return Control(name); }

    // Runs the posted events, the repaints among them, and what they post.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    void NoFocus() {
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
    }

    // What the screen shows now: the window's backing store, with every
    // repaint so far and nothing more.
    Picture Shown() { return {test::shown(&form), 1}; }
    // The window painted anew, whole, at a device pixel ratio.
    Picture Painted(qreal ratio) {
        QImage image((QSizeF(form.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::magenta);
        form.render(&image);
        return {image.convertToFormat(QImage::Format_RGB32), ratio};
    }

    // A widget's rectangle in the window's logical pixels.
    QRect InForm(const QWidget* widget) { return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size()); }

    // The device pixels that the comparisons look at, at `ratio`: the
    // window less the keyboard stops where they are now, but for each
    // stop's outermost corner pixels, where the window shows through the
    // style's rounded frames and a ring must not reach.
    QRegion Compared(qreal ratio) {
        QRegion region(Device(form.rect(), ratio));
        for (const char* name : kStops) {
            QWidget* stop = Stop(name);
            if (!stop || !stop->isVisible()) continue;
            const QRect r = Device(InForm(stop), ratio).boundingRect();
            region -= r;
            for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                region += QRect(corner, QSize(1, 1));
        }
        return region;
    }

    // The device pixels of a logical region at `ratio`; each logical pixel
    // covers ratio x ratio of them.
    static QRegion Device(const QRegion& logical, qreal ratio) {
        QRegion device;
        for (const QRect& r : logical) {
            const int left = int(std::lround(r.x() * ratio)), top = int(std::lround(r.y() * ratio));
            const int right = int(std::lround((r.x() + r.width()) * ratio));
            const int bottom = int(std::lround((r.y() + r.height()) * ratio));
            device += QRect(left, top, right - left, bottom - top);
        }
        return device;
    }

    // Where a ring round `control` must lie, in logical pixels: kRing
    // pixels deep just outside its edges.
    QRegion RingOf(const QWidget* control) {
        const QRect edge = InForm(control);
        return QRegion(edge.adjusted(-kRing, -kRing, kRing, kRing)) - edge;
    }

    // The device pixels inside `within` where `a` and `b` differ.
    static QRegion Differing(const Picture& a, const Picture& b, const QRegion& within) {
        QRegion differing;
        const QRect bounds = a.image.rect().intersected(b.image.rect());
        for (const QRect& r : within) {
            const QRect clipped = r.intersected(bounds);
            for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
                int run = -1;
                for (int x = clipped.left(); x <= clipped.right() + 1; ++x) {
                    const bool differs = x <= clipped.right() && a.image.pixel(x, y) != b.image.pixel(x, y);
                    if (differs && run < 0) run = x;
                    if (!differs && run >= 0) {
                        differing += QRect(run, y, x - run, 1);
                        run = -1;
                    }
                }
            }
        }
        return differing;
    }

    static std::string Describe(const QRegion& region) {
        if (region.isEmpty()) return "nothing";
        const QRect b = region.boundingRect();
        std::string text;
        int pixels = 0;
        for (const QRect& r : region) pixels += r.width() * r.height();
        text += std::to_string(pixels) + " pixels within " + std::to_string(b.width()) + "x" +
                std::to_string(b.height()) + "+" + std::to_string(b.x()) + "+" + std::to_string(b.y());
        return text;
    }

    // The picture against the window without focus, outside the stops:
    // it differs just where a ring round `owner` lies (nowhere for none),
    // and there by 3:1 or more against what lies beneath.
    void ExpectRingOnlyRound(const Picture& picture, const Picture& without, const QWidget* owner,
                             const std::string& when) {
        const QRegion compared = Compared(picture.ratio);
        const QRegion wanted = owner ? Device(RingOf(owner), picture.ratio) & compared : QRegion();
        const QRegion differing = Differing(picture, without, compared);
        EXPECT_TRUE((differing - wanted).isEmpty())
            << when << ": pixels changed where no ring belongs: " << Describe(differing - wanted);
        EXPECT_TRUE((wanted - differing).isEmpty())
            << when << ": ring pixels missing: " << Describe(wanted - differing) << " of " << Describe(wanted);
        double weakest = 21;
        for (const QRect& r : wanted)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    weakest = std::min(weakest, contrast(picture.image.pixel(x, y), without.image.pixel(x, y)));
        if (!wanted.isEmpty()) {
            EXPECT_GE(weakest, 3.0) << when << ": the ring against what lies beneath it";
        }
    }

    // What the screen shows is what painting the window anew shows: no
    // ring is left behind, none is missing.
    void ExpectScreenUpToDate(const std::string& when) {
        const Picture screen = Shown(), fresh = Painted(1);
        const QRegion stale = Differing(screen, fresh, Compared(1));
        EXPECT_TRUE(stale.isEmpty()) << when << ": the screen differs from a fresh paint: " << Describe(stale);
    }

    TRingsForm form;
    Picture bare;  // the screen without any focus
};

// Each stop that leaves its focus to a ring has one, two logical pixels
// wide just outside its edges, on the screen and painted anew at ratios
// 1 and 2; nothing else outside the stops changes. The calendar, which
// frames its focused day itself, gets none.
TEST_F(FocusRing, EachStopButTheCalendarHasItsRingAndNothingElseChanges) {
    const Picture bare_2 = Painted(2);
    for (const char* name : kStops) {
        SCOPED_TRACE(name);
        QWidget* stop = Stop(name);
        ASSERT_NE(stop, nullptr);
        stop->setFocus(Qt::OtherFocusReason);
        Settle();
        ASSERT_TRUE(stop->isAncestorOf(QApplication::focusWidget()) || stop == QApplication::focusWidget());
        const QWidget* owner = std::string(name) == "cal" ? nullptr : stop;
        ExpectRingOnlyRound(Shown(), bare, owner, std::string("on the screen, ") + name + " focused");
        ExpectRingOnlyRound(Painted(1), bare, owner, std::string("painted, ") + name + " focused");
        ExpectRingOnlyRound(Painted(2), bare_2, owner, std::string("painted at ratio 2, ") + name + " focused");
    }
}

// Tab, as a user goes round the window: each stop's ring comes as the
// focus does and goes as it leaves, and the calendar's neighbourhood stays
// as it was while the calendar has the focus.
TEST_F(FocusRing, GoesRoundWithTabAndLeavesNothingBehind) {
    Stop("cal")->setFocus(Qt::TabFocusReason);
    Settle();
    const int stops = int(std::size(kStops));
    for (int step = 0; step <= stops; ++step) {
        const char* name = kStops[step % stops];
        SCOPED_TRACE(name);
        QWidget* stop = Stop(name);
        ASSERT_TRUE(stop == QApplication::focusWidget() || stop->isAncestorOf(QApplication::focusWidget()));
        ExpectRingOnlyRound(Shown(), bare, std::string(name) == "cal" ? nullptr : stop,
                            std::string("after Tab to ") + name);
        ExpectScreenUpToDate(std::string("after Tab to ") + name);
        if (step == stops) break;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        Settle();
    }
    // Back again with Shift+Tab.
    for (int step = stops; step > 0; --step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        Settle();
        const char* name = kStops[(step - 1) % stops];
        ExpectRingOnlyRound(Shown(), bare, std::string(name) == "cal" ? nullptr : Stop(name),
                            std::string("after Shift+Tab to ") + name);
    }
}

// Captions, the bevel and the group boxes are no keyboard stops: given the
// focus all the same, nothing outside the stops shows a ring. A group
// box's control has its ring from the box, never one round the box from
// the window.
TEST_F(FocusRing, NoRingForWhatIsNoStop) {
    for (const char* name : {"title", "days", "signature", "Bevel1"}) {
        SCOPED_TRACE(name);
        QWidget* widget = Control(name);
        ASSERT_NE(widget, nullptr);
        widget->setFocus(Qt::OtherFocusReason);
        Settle();
        ExpectRingOnlyRound(Shown(), bare, nullptr, std::string(name) + " given the focus");
        ExpectRingOnlyRound(Painted(1), bare, nullptr, std::string("painted, ") + name + " given the focus");
        NoFocus();
    }
    // A group box given the focus passes it on to its first control,
    // which has the ring from the box.
    for (const auto& [box, inside] : {std::pair{"cycle_box", "cycle"}, std::pair{"due_box", "due"}}) {
        SCOPED_TRACE(box);
        Control(box)->setFocus(Qt::OtherFocusReason);
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), Stop(inside));
        ExpectRingOnlyRound(Shown(), bare, Stop(inside), std::string(box) + " given the focus");
        NoFocus();
    }
}

// Only the active window shows a ring: another window activated takes it
// away from the screen, and coming back brings it again.
TEST_F(FocusRing, OnlyTheActiveWindowShowsIt) {
    for (const char* name : {"year", "cycle", "month", "due"}) {
        SCOPED_TRACE(name);
        QWidget* stop = Stop(name);
        stop->setFocus(Qt::OtherFocusReason);
        Settle();
        ExpectRingOnlyRound(Shown(), bare, stop, std::string(name) + " focused, window active");
        {
            // Another window of the program's, with nothing in it to
            // focus, as an error box before its button takes the focus.
            test::Host other;
            other.move(form.geometry().topRight() + QPoint(20, 0));
            other.ShowActive();
            Settle();
            ASSERT_FALSE(form.isActiveWindow());
            ExpectRingOnlyRound(Shown(), bare, nullptr, std::string(name) + " focused, another window active");
            ExpectRingOnlyRound(Painted(1), bare, nullptr,
                                std::string("painted, ") + name + " focused, another window active");
            // Another window with a control of its own that takes the focus.
            QLineEdit field(&other);
            field.show();
            field.setFocus();
            Settle();
            ExpectRingOnlyRound(Shown(), bare, nullptr, std::string(name) + " focused, a field of another window");
            // Then the window back.
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            Settle();
            ExpectRingOnlyRound(Shown(), bare, stop, std::string(name) + " focused, window active again");
        }
        Settle();
        // No window of the program's is active (the user works in another
        // program's).
        QApplication::setActiveWindow(nullptr);
        Settle();
        ExpectRingOnlyRound(Shown(), bare, nullptr, std::string(name) + " focused, no window of ours active");
        ExpectRingOnlyRound(Painted(1), bare, nullptr, std::string("painted, ") + name + " focused, none active");
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        Settle();
        ExpectRingOnlyRound(Shown(), bare, stop, std::string(name) + " focused, back from another program");
        NoFocus();
    }
}

// Qt may leave the keyboard focus in a window that is no longer active:
// here a menu of the program's (a field's context menu) is open while no
// window of the program's is active any more, and is closed then. A ring
// is painted only in the active window, wherever the focus is left.
void open_menu_then_leave_for_another_program(QWidget* field) {
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(field->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::processEvents();
    menu.close();
    QCoreApplication::processEvents();
}

TEST_F(FocusRing, NonePaintedWhileTheFocusIsLeftInAnInactiveWindow) {
    QWidget* year = Stop("year");
    year->setFocus(Qt::OtherFocusReason);
    Settle();
    open_menu_then_leave_for_another_program(year);
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), year);
    ASSERT_FALSE(form.isActiveWindow());
    ExpectRingOnlyRound(Painted(1), bare, nullptr, "painted, the window inactive, the focus left in it");
    QApplication::setActiveWindow(&form);
    Settle();
    ExpectRingOnlyRound(Shown(), bare, year, "the window active again");
}

// When the focused control moves, changes size, is disabled, hidden or
// shown again, the ring goes with it and no ring is left where it was;
// a group box hidden with the focus inside takes the ring along.
TEST_F(FocusRing, FollowsItsControlAndIsWipedWhereItWas) {
    QWidget* year = Stop("year");
    year->setFocus(Qt::OtherFocusReason);
    Settle();
    ExpectRingOnlyRound(Shown(), bare, year, "year focused");
    // Moved and resized: the window without focus is painted anew with
    // the control at its new place to compare with.
    const auto without_focus_now = [&] {
        QWidget* focus = QApplication::focusWidget();
        const Picture picture = [&] {
            if (focus) focus->clearFocus();
            Settle();
            return Painted(1);
        }();
        if (focus) focus->setFocus(Qt::OtherFocusReason);
        return picture;
    };
    year->move(year->x() - 40, year->y() - 3);
    Settle();
    ExpectScreenUpToDate("year moved");
    {
        const Picture screen = Shown();
        ExpectRingOnlyRound(screen, without_focus_now(), year, "year moved");
    }
    year->resize(year->width() + 9, year->height() + 3);
    Settle();
    ExpectScreenUpToDate("year resized");
    {
        const Picture screen = Shown();
        ExpectRingOnlyRound(screen, without_focus_now(), year, "year resized");
    }
    year->setGeometry(243, 100, 57, 26);
    Settle();
    ExpectScreenUpToDate("year put back");
    ExpectRingOnlyRound(Shown(), bare, year, "year put back");
    // Controls without children of their own, which would tell of the
    // change too: a drop-down list made wider, an edit taller.
    for (const auto& [name, grown] : {std::pair{"kind", QSize(24, 0)}, std::pair{"due", QSize(0, 5)}}) {
        QWidget* control = Stop(name);
        const QRect was = control->geometry();
        control->setFocus(Qt::OtherFocusReason);
        Settle();
        control->resize(was.size() + grown);
        Settle();
        ExpectScreenUpToDate(std::string(name) + " grown");
        {
            const Picture screen = Shown();
            ExpectRingOnlyRound(screen, without_focus_now(), control, std::string(name) + " grown");
        }
        control->setGeometry(was);
        Settle();
        ExpectScreenUpToDate(std::string(name) + " put back");
    }
    year->setFocus(Qt::OtherFocusReason);
    Settle();

    // Disabled: the focus, and the ring, leave it.
    year->setEnabled(false);
    Settle();
    ExpectScreenUpToDate("year disabled");
    EXPECT_FALSE(year->hasFocus());
    {
        // Where the focus went is not compared with the field's picture
        // (disabled, it looks otherwise): only that no ring stays round it.
        const QRegion left = Differing(Shown(), bare, Device(RingOf(year), 1) & Compared(1));
        EXPECT_TRUE(left.isEmpty()) << "a ring stays round the disabled field: " << Describe(left);
    }
    year->setEnabled(true);
    Settle();

    // Hidden: no ring where it was; shown and focused again, it has one.
    QWidget* month = Stop("month");
    month->setFocus(Qt::OtherFocusReason);
    Settle();
    month->hide();
    Settle();
    ExpectScreenUpToDate("month hidden");
    {
        const QRegion left = Differing(Shown(), bare, Device(RingOf(month), 1) & Compared(1));
        EXPECT_TRUE(left.isEmpty()) << "a ring stays where the hidden list was: " << Describe(left);
    }
    month->show();
    month->setFocus(Qt::OtherFocusReason);
    Settle();
    ExpectRingOnlyRound(Shown(), bare, month, "month shown and focused again");

    // A group box hidden with the focus inside.
    QWidget* cycle = Stop("cycle");
    cycle->setFocus(Qt::OtherFocusReason);
    Settle();
    ExpectRingOnlyRound(Shown(), bare, cycle, "cycle focused");
    auto* box = dynamic_cast<TGroupBox*>(form.FindComponent("cycle_box"));
    ASSERT_NE(box, nullptr);
    box->SetVisible(false);
    Settle();
    ExpectScreenUpToDate("cycle's box hidden");
    box->SetVisible(true);
    Settle();
    ExpectScreenUpToDate("cycle's box shown again");
    ExpectRingOnlyRound(Shown(), bare, nullptr, "cycle's box shown again, no focus");

    // Focus cleared: the ring goes.
    year->setFocus(Qt::OtherFocusReason);
    Settle();
    year->clearFocus();
    Settle();
    ExpectRingOnlyRound(Shown(), bare, nullptr, "focus cleared");
}

// The ring stands out by 3:1 from the background it is painted on, in
// palettes where the highlight alone would not: one whose highlight is
// near the window's colour, dark ones, a high-contrast one, and one whose
// fields are far lighter than the window.
struct PaletteCase {
    const char* name;
    QRgb window, text, base, highlight;
};

class FocusRingPalette : public FocusRing, public ::testing::WithParamInterface<PaletteCase> {
protected:
    void SetUp() override {
        const PaletteCase& c = GetParam();
        QPalette palette = QApplication::palette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Window, QColor::fromRgb(c.window));
            palette.setColor(group, QPalette::Button, QColor::fromRgb(c.window));
            palette.setColor(group, QPalette::WindowText, QColor::fromRgb(c.text));
            palette.setColor(group, QPalette::ButtonText, QColor::fromRgb(c.text));
            palette.setColor(group, QPalette::Text, QColor::fromRgb(c.text));
            palette.setColor(group, QPalette::Base, QColor::fromRgb(c.base));
            palette.setColor(group, QPalette::Highlight, QColor::fromRgb(c.highlight));
        }
        form.setPalette(palette);
        FocusRing::SetUp();
    }
};

TEST_P(FocusRingPalette, StandsOutFromItsBackground) {
    for (const char* name : {"year", "month", "cycle", "kind", "due", "notes"}) {
        SCOPED_TRACE(name);
        QWidget* stop = Stop(name);
        stop->setFocus(Qt::OtherFocusReason);
        Settle();
        ExpectRingOnlyRound(Shown(), bare, stop, std::string(name) + " focused");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, FocusRingPalette,
    ::testing::Values(PaletteCase{"highlight_near_the_window", 0xffd6d6d6, 0xff000000, 0xffffffff, 0xffc4c8d8},
                      PaletteCase{"dark", 0xff2d2d2d, 0xffeeeeee, 0xff1e1e1e, 0xff15539e},
                      PaletteCase{"dark_highlight_near_the_window", 0xff303030, 0xffffffff, 0xff202020, 0xff383848},
                      PaletteCase{"high_contrast", 0xff000000, 0xffffffff, 0xff000000, 0xff1aebff},
                      // Fields far lighter than the window: the ring is
                      // judged against the window it lies on.
                      PaletteCase{"dark_window_white_fields", 0xff303030, 0xffffffff, 0xffffffff, 0xff808080}),
    test::CaseName());

}  // namespace
}  // namespace gestavo
