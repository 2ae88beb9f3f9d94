// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as its stored definition builds it.
#include <gtest/gtest.h>

#include <QFontInfo>

#include "classlib/control.h"
#include "window_fixture.h"

namespace gestavo {
namespace {

// Checks what the main window holds once its definition is read, before it is shown. The expected
// layout is a table in design units, and the tests compare it entry by entry with the window's own
// component list, so the order of the table matters as much as its values. SetUp builds and loads
// the window and then measures its text height, and the position and size checks go through that
// measurement, because the loaded window adapts to the font it finds. The remaining tests cover
// the frame, the fonts, the stored texts and values, and the presence of event handlers.
struct ControlLayout {
    const char* name;
    const char* class_name;
    const char* parent;
    int left, top, width, height;
    // Counts among the controls of one parent, so it starts again at 0 inside each group box. The
    // bevel and the labels have -1.
    int tab_order;
};

// The layout at a text height of 16, in creation order.
const ControlLayout kControls[] = {
    {"Bevel1", "TBevel", "FrmSetup", 3, 79, 314, 180, -1},
    {"LblTitle", "TLabel", "FrmSetup", 11, 72, 231, 16, -1},
    {"Label6", "TLabel", "FrmSetup", 362, 275, 123, 15, -1},
    {"Label3", "TLabel", "FrmSetup", 7, 265, 272, 22, -1},
    {"day", "TCalendar", "FrmSetup", 18, 128, 282, 120, 0},
    {"year", "TSpinEdit", "FrmSetup", 243, 98, 57, 26, 1},
    {"month", "TComboBox", "FrmSetup", 18, 101, 103, 24, 2},
    {"GroupBox1", "TGroupBox", "FrmSetup", 195, 2, 122, 58, 3},
    {"Label2", "TLabel", "GroupBox1", 69, 28, 30, 16, -1},
    {"cycle_length", "TSpinEdit", "GroupBox1", 19, 23, 42, 26, 0},
    {"GroupBox2", "TGroupBox", "FrmSetup", 4, 2, 187, 57, 4},
    {"CmbRef", "TComboBox", "GroupBox2", 40, 21, 103, 24, 0},
    {"GroupBox3", "TGroupBox", "FrmSetup", 319, 4, 165, 55, 5},
    {"Due_date", "TEdit", "GroupBox3", 10, 19, 149, 20, 0},
    {"Memo1", "TMemo", "FrmSetup", 333, 78, 143, 177, 6},
};

// Builds the window without showing it, so that nothing but the read and
// FormCreate has run.
class WindowDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TFrmSetup>();
        window->Load();
        measured = window->MeasureTextHeight();
    }
    // Turns a design coordinate into the expected one. At a measured height of 16 it returns v
    // itself; at 15, a left of 320 becomes 300.
    int Scaled(int v) const { return mul_div(v, measured, 16); }

    std::unique_ptr<TFrmSetup> window;
    int measured = 16;
};

TEST_F(WindowDefinition, CreatesEveryControlInOrderWithItsParentBoundsAndTabOrder) {
    const auto& components = window->Components();
    // This has to be an ASSERT: the loop indexes kControls by the position in the component list,
    // and a longer list would read past the end of the table.
    ASSERT_EQ(components.size(), std::size(kControls));
    for (std::size_t i = 0; i < components.size(); ++i) {
        const ControlLayout& expected = kControls[i];
        const TControl* control = components[i];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(control->Name(), expected.name);
        EXPECT_STREQ(control->ClassName(), expected.class_name);
        // The component list is flat and also holds the controls inside group boxes, so nesting
        // can only be checked through the widget's real parent.
        EXPECT_EQ(control->widget()->parentWidget()->objectName().toStdString(), expected.parent);
        EXPECT_EQ(control->TabOrder(), expected.tab_order);
        EXPECT_EQ(control->Left(), Scaled(expected.left));
        EXPECT_EQ(control->Top(), Scaled(expected.top));
        if (std::string_view(expected.class_name) == "TLabel") continue;  // sized by their captions
        // The expected size is the distance between two scaled edges, not the scaled size. With
        // rounding to nearest at a height of 15, month has edges at 17 and 113, so it is 96 wide,
        // while scaling its width of 103 alone would give 97.
        EXPECT_EQ(control->Width(), Scaled(expected.left + expected.width) - Scaled(expected.left));
        EXPECT_EQ(control->Height(), Scaled(expected.top + expected.height) - Scaled(expected.top));
    }
}

TEST_F(WindowDefinition, TheWindowsFrameAndSettings) {
    EXPECT_EQ(window->Caption(), "Gestavo");
    EXPECT_EQ(window->ClientWidth(), Scaled(488));
    EXPECT_EQ(window->ClientHeight(), Scaled(294));
    EXPECT_EQ(window->size(), QSize(Scaled(488), Scaled(294)));
    // Equal limits leave nothing to resize, whatever size the scaling arrived at.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
    EXPECT_EQ(window->Position(), TPosition::poScreenCenter);
    // This and the text height below are the values of the design, so they are compared unscaled.
    EXPECT_EQ(window->PixelsPerInch(), 96);
    EXPECT_EQ(window->DesignTextHeight(), 16);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->Font().name, "Arial");
    // The window's own font keeps its stored height even where the layout is scaled, unlike the
    // fonts that controls set for themselves.
    EXPECT_EQ(window->Font().height, -13);
    EXPECT_EQ(window->Font().color, QColor(Qt::black));
    EXPECT_FALSE(window->Font().bold);
}

TEST_F(WindowDefinition, FontsOfTheirOwnAndInheritedOnes) {
    struct OwnFont {
        const char* name;
        const char* face;
        int height;
        bool bold;
    };
    const OwnFont own[] = {{"Label6", "Times New Roman", -12, true},
                            {"Label3", "Arial", -19, true},
                            {"GroupBox3", "Arial", -13, false},
                            {"Due_date", "MS Sans Serif", -11, false}};
    for (const OwnFont& expected : own) {
        SCOPED_TRACE(expected.name);
        const TControl* control = window->FindComponent(expected.name);
        EXPECT_FALSE(control->ParentFont());
        EXPECT_EQ(control->Font().name, expected.face);
        // Kept in whole points and scaled by the text height.
        const int points = -mul_div(expected.height, 72, 96);
        // Going through whole points can change a height, so the stored number cannot be compared
        // directly. With rounding to nearest, -19 is 14.25 points, kept as 14; at a text height of
        // 16 that turns back into 18.67 pixels, so -19 again.
        EXPECT_EQ(control->Font().height, -mul_div(mul_div(points, measured, 16), 96, 72));
        EXPECT_EQ(control->Font().bold, expected.bold);
        EXPECT_EQ(control->Font().color, QColor(Qt::black));
    }
    for (const char* name : {"day", "year", "month", "CmbRef", "cycle_length", "Memo1", "LblTitle", "Label2"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(window->FindComponent(name)->ParentFont());
        // An inherited font follows the window's height of -13, which is 13 pixels, and does not
        // depend on the measured text height.
        EXPECT_EQ(window->FindComponent(name)->widget()->font().pixelSize(), 13);
    }
    // "Arial" and "Times New Roman" resolve to metric-compatible faces.
    EXPECT_EQ(QFontInfo(window->Label3->font()).family(), "Liberation Sans");
    // QFontInfo reports the face really used rather than the one asked for, so these checks depend
    // on the fonts installed and on how names are substituted.
    EXPECT_EQ(QFontInfo(window->Label6->font()).family(), "Liberation Serif");
    // The bitmap face of old stands in as the face of Arial's metrics.
    EXPECT_EQ(QFontInfo(window->Due_date->font()).family(), "Liberation Sans");
}

TEST_F(WindowDefinition, CaptionsItemsAndValues) {
    // This is the stored caption. Once the window is shown it reads differently, without "(LMP)",
    // as the wiring tests expect.
    EXPECT_EQ(window->LblTitle->Caption(), " First Day Last Menstrual Period (LMP) ");
    EXPECT_EQ(window->GroupBox1->title(), " Cycle Length ");
    EXPECT_EQ(window->GroupBox2->title(), " Specify ");
    EXPECT_EQ(window->GroupBox3->title(), " Due Date ");
    EXPECT_EQ(window->Label2->Caption(), "Days");
    EXPECT_EQ(window->Bevel1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(window->day->StartOfWeek(), 0);
    EXPECT_EQ(window->day->CalendarDate(), today());
    EXPECT_EQ(window->year->Text(), "1996");
    EXPECT_EQ(window->year->MinValue(), 0);
    // Both limits are 0 while the text is 1996, so equal limits do not clamp the value.
    EXPECT_EQ(window->year->MaxValue(), 0);
    EXPECT_EQ(window->cycle_length->Text(), "28");
    EXPECT_EQ(window->month->Style(), TComboBoxStyle::csDropDown);
    EXPECT_EQ(window->month->count(), 12);
    EXPECT_EQ(window->month->itemText(0), "January");
    EXPECT_EQ(window->month->itemText(11), "December");
    EXPECT_EQ(window->month->Text(), "September");
    EXPECT_EQ(window->month->ItemIndex(), -1) << "the text, with no entry selected";
    EXPECT_EQ(window->CmbRef->Style(), TComboBoxStyle::csDropDownList);
    EXPECT_EQ(window->CmbRef->count(), 2);
    EXPECT_EQ(window->CmbRef->itemText(1), "Conception");
    EXPECT_EQ(window->CmbRef->ItemIndex(), 0) << "FormCreate selected LMP";
    EXPECT_TRUE(window->Due_date->isReadOnly());
    EXPECT_EQ(window->Due_date->Text(), "") << "empty until shown";
    EXPECT_TRUE(window->Memo1->isReadOnly());
    EXPECT_EQ(window->Memo1->document()->blockCount(), 10);
}

TEST_F(WindowDefinition, EventEntriesAreBound) {
    // These checks only prove that some handler is attached to each event; which one runs, and
    // what it does, shows when the controls are driven.
    EXPECT_TRUE(window->day->OnChange);
    EXPECT_TRUE(window->year->OnChange);
    EXPECT_TRUE(window->month->OnChange);
    EXPECT_TRUE(window->cycle_length->OnChange);
    EXPECT_TRUE(window->CmbRef->OnChange);
    EXPECT_TRUE(window->OnCreate);
    EXPECT_TRUE(window->OnShow);
}

}  // namespace
}  // namespace gestavo
