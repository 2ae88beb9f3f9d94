// SPDX-License-Identifier: GPL-3.0-or-later
// The stored window definition: its parser and the reader that builds a
// form from it.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/definition.h"
#include "classlib/errors.h"
#include "classlib/forms.h"
#include "classlib/screen.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

// One malformed definition and the full message the parser must give for it. The message holds the
// line number, so moving a line break in the text changes the expected result too.
struct BadText {
    const char* text;
    const char* message;
};

class ParseErrors : public ::testing::TestWithParam<BadText> {};

// A text that parses without complaint fails the test as well, because FAIL follows the call. The
// whole message is compared, so wording, line number and quoted names are all fixed here.
TEST_P(ParseErrors, NameTheLineAndTheFault) {
    try {
        parse_definition(GetParam().text);
        FAIL() << "parsed";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseErrors,
    ::testing::Values(
        BadText{"", "Window definition, line 1: expected a name"},
        BadText{"window F: T {}", "Window definition, line 1: the definition must begin with \"form\""},
        BadText{"form F: T {\n  Caption = \"open\n}", "Window definition, line 2: a text is not closed"},
        BadText{"form F: T {\n  A = 1\n", "Window definition, line 1: the block of F is not closed"},
        BadText{"form F: T {\n\n  A 1\n}", "Window definition, line 3: expected \"=\" or \":\" after A"},
        BadText{"form F: T {\n  A = 99999999999999999999\n}", "Window definition, line 2: bad number"},
        BadText{"form F: T {\n  A = \"\\q\"\n}", "Window definition, line 2: unknown escape in a text"},
        BadText{"form F: T {\n  A = [1, 2\n}", "Window definition, line 3: expected \"]\""},
        BadText{"form F: T {\n  A = @\n}", "Window definition, line 2: expected a value"},
        BadText{"form F: T {}\nextra", "Window definition, line 2: unexpected text after the end of the form"}));

// Properties and child controls share one entries list, so their relative order in the text
// survives parsing. The reader depends on this, since entries such as OnChange and Value are
// applied one after the other.
TEST(ParseDefinition, KeepsEntriesInOrderWithTheirValues) {
    const auto root = parse_definition(
        "# comment\n"
        "form F: TForm1 {\n"
        "  Caption = \" Cycle \\\"Length\\\" \"  # trailing comment\n"
        "  Left = -12\n"
        "  B: TBevel {\n"
        "    Shape = bsFrame\n"
        "  }\n"
        "  Items = [\"a\", \"b\"]\n"
        "  Font.Style = []\n"
        "}\n");
    EXPECT_EQ(root->name, "F");
    EXPECT_EQ(root->class_name, "TForm1");
    ASSERT_EQ(root->entries.size(), 5u);
    // The escaped quotes are resolved while the spaces just inside the outer quotes are kept. The
    // comment after the closing quote leaves no trace in the value.
    EXPECT_EQ(root->entries[0].property->value.text, " Cycle \"Length\" ");
    EXPECT_EQ(root->entries[0].property->value.line, 3);
    EXPECT_EQ(root->entries[1].property->value.integer, -12);
    // An entry holds either a property or a child. This must be an ASSERT, as the next lines
    // dereference the child.
    ASSERT_TRUE(root->entries[2].child);
    EXPECT_EQ(root->entries[2].child->class_name, "TBevel");
    // A bare word such as bsFrame lands in the same text member as a quoted string.
    EXPECT_EQ(root->entries[2].child->entries[0].property->value.text, "bsFrame");
    EXPECT_EQ(root->entries[3].property->value.items.size(), 2u);
    // An empty list is still an entry of its own, so a property can be set to nothing explicitly,
    // as opposed to being left out.
    EXPECT_TRUE(root->entries[4].property->value.items.empty());
}

// Nesting must be bounded, because a parser that recurses for each level could otherwise be made
// to exhaust the stack by its input.
TEST(ParseDefinition, RefusesDeepNesting) {
    std::string text = "form F: T {";
    // Each group gets a different name, and the 41 closing braces match the form plus its 40
    // groups. The text is therefore well formed and depth is what gets it refused.
    for (int i = 0; i < 40; ++i) text += "C" + std::to_string(i) + ": TGroupBox {";
    for (int i = 0; i < 41; ++i) text += "}";
    EXPECT_THROW(parse_definition(text), EReadError);
    std::string list = "form F: T { A = ";
    // Lists nest through values, not blocks, so they need a bound as well. At a hundred thousand
    // brackets, unbounded recursion would be likely to crash before any exception was thrown.
    for (int i = 0; i < 100000; ++i) list += "[";
    EXPECT_THROW(parse_definition(list), EReadError);
}

// A small form with two fields and two handlers.
class TTestForm : public TForm {
public:
    // Publishing ties the names used in the definition to members of this class, and has to happen
    // before LoadFromText. The box and note controls are not published, so tests reach them
    // through FindComponent.
    TTestForm() {
        PublishField("field", field);
        PublishField("cal", cal);
        PublishMethod("fieldChange", &TTestForm::fieldChange);
        PublishMethod("created", &TTestForm::created);
    }
    // Must equal the class named after "form Test:" in the text, or loading is refused. Load also
    // derives the resource name from it, in upper case.
    const char* ClassName() const override { return "TTestForm"; }
    void fieldChange(TObject*) { ++changes; }
    void created(TObject*) { ++creations; }

    // Null until LoadFromText fills it with the control of the same name. A definition lacking a
    // control for a published field is an error, so after a successful load both pointers are set.
    TSpinEdit* field = nullptr;
    TCalendar* cal = nullptr;
    int changes = 0;
    int creations = 0;
};

std::string definition(int text_height, const std::string& extra = {}) {
    return "form Test: TTestForm {\n"
           "  ClientWidth = 400\n"
           "  ClientHeight = 200\n"
           "  BorderStyle = bsSingle\n"
           "  TextHeight = " + std::to_string(text_height) + "\n"
           "  OnCreate = created\n"
           "  field: TSpinEdit {\n"
           "    Left = 20\n Top = 30\n Width = 57\n Height = 26\n"
           "    TabOrder = 1\n"
           "    OnChange = fieldChange\n"
           "    Value = 1996\n"
           "  }\n"
           "  box: TGroupBox {\n"
           "    Left = 100\n Top = 10\n Width = 120\n Height = 60\n TabOrder = 0\n"
           "    note: TLabel {\n"
           "      Left = 10\n Top = 20\n Caption = \"Days\"\n"
           "      Font.Name = \"Times New Roman\"\n Font.Height = -24\n Font.Style = [fsBold]\n"
           "    }\n"
           "  }\n"
           "  cal: TCalendar {\n Left = 8\n Top = 90\n Width = 282\n Height = 100\n TabOrder = 2\n }\n" +
           extra + "}\n";
}

TEST(ReadDefinition, BuildsTheControlsInOrderAndRunsNoHandlerWhileReading) {
    // Declared before the form so that it outlives it.
    test::ErrorRecorder recorder;
    TTestForm form;
    // Passing the measured height as the design height makes the scale factor one, so the pixel
    // values in the text can be compared directly.
    form.LoadFromText(definition(form.MeasureTextHeight()));
    ASSERT_NE(form.field, nullptr);
    ASSERT_NE(form.cal, nullptr);
    std::vector<std::string> names;
    for (TControl* control : form.Components()) names.push_back(control->Name());
    // A container's children follow it at once: note is listed after box and before cal, which is
    // the order of the text.
    EXPECT_EQ(names, (std::vector<std::string>{"field", "box", "note", "cal"}));
    EXPECT_EQ(form.field->Text(), "1996");
    EXPECT_EQ(form.changes, 0) << "the Value entry after OnChange ran no handler";
    EXPECT_EQ(form.creations, 1) << "OnCreate runs once, after the read";
    // The label is a child widget of the group box, so its Left and Top count from the box and not
    // from the form.
    EXPECT_EQ(form.FindComponent("note")->widget()->parentWidget(), form.FindComponent("box")->widget());
    EXPECT_EQ(form.field->objectName(), "field");
    // Unscaled: the text height is what the display measures.
    EXPECT_EQ(form.field->geometry(), QRect(20, 30, 57, 26));
    EXPECT_EQ(form.size(), QSize(400, 200));
    // Bound afterwards, events do run.
    form.field->SetValue(5);
    // Shows that the zero above came from handlers being held back during the read, not from
    // OnChange never having been connected.
    EXPECT_EQ(form.changes, 1);
    EXPECT_TRUE(recorder.errors.empty());
}

TEST(ReadDefinition, FontColoursFollowAChangeOfTheDesktopsColours) {
    TTestForm form;
    // The extra text here is a property of the form itself. The note has font entries of its own
    // but no colour, and field has no font entries, yet both must show the form's clBlack.
    form.LoadFromText(definition(form.MeasureTextHeight(), "  Font.Color = clBlack\n"));
    const QWidget* note = form.FindComponent("note")->widget();
    ASSERT_EQ(note->palette().color(QPalette::WindowText), QColor(Qt::black));
    // A dark palette while the program runs: black would not read on it.
    const QPalette light = QApplication::palette();
    // Starts from a copy of the current palette, so roles not set below keep their present values.
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    // The application palette is shared by all tests in the process. The checks up to its
    // restoration are EXPECTs, which carry on after a failure, so the light palette is put back
    // either way.
    QApplication::setPalette(dark);
    // Judged once every widget has the new palette.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // clBlack is shown as the desktop's text colour, here the pale grey, through a different role
    // for each widget: WindowText for the label and Text for the edit.
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(0xee, 0xee, 0xee));
    EXPECT_EQ(form.field->palette().color(QPalette::Text), QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Switching back must give black again, so the first change may not overwrite the colour the
    // definition asked for.
    EXPECT_EQ(note->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(form.field->palette().color(QPalette::Text), QColor(Qt::black));
}

// The text lists field before box although their TabOrder values are 1 and 0, so creation order
// alone would give a different sequence.
TEST(ReadDefinition, TabOrderWalksEachParentsChildrenInOrder) {
    TTestForm form;
    form.LoadFromText(definition(form.MeasureTextHeight(),
                                 "  tail: TEdit {\n TabOrder = 3\n }\n"
                                 "  label: TLabel {\n Caption = \"x\"\n }\n"));
    // box (0, holding nothing that takes focus), field (1), cal (2), tail (3).
    const auto stops = test::tab_stops_after(form.field, 2);
    EXPECT_EQ(stops, (std::vector<QWidget*>{form.cal, form.FindComponent("tail")->widget()}));
    // Labels and group boxes must refuse focus, or they would turn up as extra stops between the
    // edits.
    EXPECT_EQ(form.FindComponent("label")->widget()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.FindComponent("box")->widget()->focusPolicy(), Qt::NoFocus);
}

TEST(MulDiv, RoundsHalfAwayFromZero) {
    EXPECT_EQ(mul_div(488, 15, 16), 458);   // 457.5
    EXPECT_EQ(mul_div(294, 15, 16), 276);   // 275.625
    EXPECT_EQ(mul_div(-13, 120, 96), -16);  // -16.25
    EXPECT_EQ(mul_div(-3, 1, 2), -2);       // -1.5
    EXPECT_EQ(mul_div(3, 1, 2), 2);
    // The product is ten thousand million, beyond 32 bits, although the result fits. The
    // multiplication has to be done in a wider type.
    EXPECT_EQ(mul_div(100000, 100000, 10), 1000000000);
}

TEST(ReadDefinition, ScalesTheLayoutWhenTheTextHeightDiffers) {
    // A separate form is used just to learn the text height of this display, which the definition
    // needs before the form under test is loaded.
    TTestForm probe;
    const int measured = probe.MeasureTextHeight();
    const int design = measured * 2;  // everything halves
    TTestForm form;
    form.LoadFromText(definition(design));
    const auto scaled = [&](int v) { return mul_div(v, measured, design); };
    // Edges are scaled and the size is their difference, so controls that touch in the design
    // still touch afterwards. Left 20 becomes 10 and the right edge 77 becomes 38.5, rounded to
    // 39, giving a width of 29.
    EXPECT_EQ(form.field->geometry(), QRect(scaled(20), scaled(30), scaled(20 + 57) - scaled(20),
                                            scaled(30 + 26) - scaled(30)));
    EXPECT_EQ(form.FindComponent("box")->widget()->geometry().topLeft(), QPoint(scaled(100), scaled(10)));
    EXPECT_EQ(form.FindComponent("note")->widget()->pos(), QPoint(scaled(10), scaled(20)));
    EXPECT_EQ(form.size(), QSize(scaled(400), scaled(200)));
    // A font of its own is scaled in points: 24 px = 18 pt -> 9 pt -> 12 px.
    const TFont& font = form.FindComponent("note")->Font();
    // The height stays negative through scaling; the rounding happens twice, once in points and
    // once on the way back to pixels.
    EXPECT_EQ(font.height, -mul_div(mul_div(18, measured, design), 96, 72));
    EXPECT_TRUE(font.bold);
    // The form's own font and controls without a font of their own keep it.
    EXPECT_TRUE(form.field->ParentFont());
    // The definition sets no font on the form, so -13 is its default, and halving the layout must
    // not touch it.
    EXPECT_EQ(form.Font().height, -13);
}

// A fragment added to a good definition, with the exception class and message it must cause.
struct BadDefinition {
    const char* name;
    std::string extra;
    const char* class_name;
    const char* message;
};

class ReadErrors : public ::testing::TestWithParam<BadDefinition> {};

// Catches the base class because the cases raise different exceptions, then compares the class by
// name. The fixed text height of 16 will do, as the messages concern the text and not the
// resulting geometry.
TEST_P(ReadErrors, NameWhatIsWrong) {
    TTestForm form;
    try {
        form.LoadFromText(definition(16, GetParam().extra));
        FAIL() << "read";
    } catch (const Exception& e) {
        EXPECT_EQ(e.class_name(), GetParam().class_name);
        EXPECT_EQ(e.message(), GetParam().message);
    }
    EXPECT_EQ(form.creations, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadErrors,
    ::testing::Values(
        BadDefinition{"class", "  x: TWidget {\n }\n", "EClassNotFound", "Class TWidget not found"},
        BadDefinition{"property", "  x: TBevel {\n Colour = 3\n }\n", "EReadError",
                      "Line 39, x: Class TBevel has no property Colour"},
        BadDefinition{"value kind", "  x: TBevel {\n Left = \"3\"\n }\n", "EReadError",
                      "Line 39, x: property Left needs a number, not a text"},
        BadDefinition{"handler", "  x: TSpinEdit {\n OnChange = nowhere\n }\n", "EReadError",
                      "Line 39: TTestForm has no handler nowhere"},
        BadDefinition{"event", "  x: TBevel {\n OnChange = fieldChange\n }\n", "EReadError",
                      "Class TBevel has no event OnChange"},
        BadDefinition{"duplicate", "  field: TBevel {\n }\n", "EReadError",
                      "Line 38: a control named field already exists"},
        BadDefinition{"coordinate past 16 bits", "  x: TLabel {\n Left = 2147483647\n }\n", "EReadError",
                      "Line 39, x: property Left must lie between -32767 and 32767"},
        BadDefinition{"font height past 16 bits", "  x: TLabel {\n Font.Height = -2147483648\n }\n",
                      "EReadError", "Line 39, x: property Font.Height must lie between -32767 and 32767"},
        BadDefinition{"negative size", "  x: TBevel {\n Width = -1\n }\n", "EReadError",
                      "Line 39, x: property Width must lie between 0 and 32767"},
        BadDefinition{"child of a label", "  l: TLabel {\n  c: TBevel {\n  }\n }\n", "EReadError",
                      "Line 39: l cannot hold controls"},
        // Names outside a property's set of names.
        BadDefinition{"combo box style", "  x: TComboBox {\n Style = csSimple\n }\n", "EReadError",
                      "Line 39, x: Unknown combo box style csSimple"},
        BadDefinition{"scroll bars", "  x: TMemo {\n ScrollBars = ssAll\n }\n", "EReadError",
                      "Line 39, x: Unknown scroll bars ssAll"},
        BadDefinition{"bevel shape", "  x: TBevel {\n Shape = bsLine\n }\n", "EReadError",
                      "Line 39, x: Unknown bevel shape bsLine"},
        BadDefinition{"font style", "  x: TLabel {\n Font.Style = [fsBold, fsStrikeOut]\n }\n", "EReadError",
                      "Line 39, x: Unknown font style fsStrikeOut"},
        BadDefinition{"position", "  Position = poDefault\n", "EReadError",
                      "Line 38, Test: Unknown position poDefault"},
        BadDefinition{"border style", "  BorderStyle = bsNone\n", "EReadError",
                      "Line 38, Test: Unknown border style bsNone"},
        BadDefinition{"border icon", "  BorderIcons = [biSystemMenu, biHelp]\n", "EReadError",
                      "Line 38, Test: Unknown border icon biHelp"}),
    test::CaseName());

TEST(ReadDefinition, RefusesAFieldOfAnotherClassAndAMissingField) {
    TTestForm wrong;
    const std::string text = definition(16);
    std::string swapped = text;
    // 14 is the length of "cal: TCalendar". The name stays the same, but the published field is a
    // TCalendar pointer and must not be given a TBevel.
    swapped.replace(swapped.find("cal: TCalendar"), 14, "cal: TBevel");
    EXPECT_THROW(wrong.LoadFromText(swapped), EReadError);
    TTestForm missing;
    std::string without = text;
    // The calendar is still valid under its new name; what fails is the published field cal, left
    // with no control. No line is given, since something absent has no place in the text.
    without.replace(without.find("cal: TCalendar"), 14, "other: TCalendar");
    try {
        missing.LoadFromText(without);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.message(), "The window definition has no control cal");
    }
    TTestForm other_class;
    std::string renamed = text;
    // The first match is the class in the form's heading, which then disagrees with ClassName.
    renamed.replace(renamed.find("TTestForm"), 9, "TOtherForm");
    EXPECT_THROW(other_class.LoadFromText(renamed), EReadError);
}

TEST(ReadDefinition, AMissingResourceIsReportedByName) {
    TTestForm form;  // no resource TTESTFORM exists
    try {
        form.Load();
        FAIL();
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.message(), "Resource TTESTFORM not found");
    }
}

// What the maximise button of Qt's own title bar on Wayland does, which
// it offers whatever the window says: ask the window to be maximised. A
// window that cannot change size is put back as it was; one that can is
// left maximised.
TEST(FormFrame, AMaximiseRequestLeavesAWindowOfOneSizeAsItWas) {
    test::ErrorRecorder recorder;
    for (const std::string style : {"bsSingle", "bsSizeable"}) {
        SCOPED_TRACE(style);
        TTestForm form;
        std::string text = definition(form.MeasureTextHeight());
        text.replace(text.find("bsSingle"), 8, style);
        form.LoadFromText(text);
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const QPoint place = form.pos();
        form.windowHandle()->setWindowStates(Qt::WindowMaximized);
        if (style == "bsSingle") {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !(form.windowHandle()->windowStates() & Qt::WindowMaximized); }));
            QTest::qWait(100);
            EXPECT_FALSE(form.isMaximized());
            EXPECT_FALSE(form.windowHandle()->windowStates() & Qt::WindowMaximized);
            EXPECT_EQ(form.size(), QSize(400, 200));
            EXPECT_EQ(form.pos(), place);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return form.isMaximized(); }));
            QTest::qWait(100);
            EXPECT_TRUE(form.windowHandle()->windowStates() & Qt::WindowMaximized);
        }
    }
    EXPECT_TRUE(recorder.errors.empty());
}

// Where the window goes in the primary monitor's free area: the area may
// lie anywhere in the desktop, and a window larger than it keeps its top
// left corner, and so its title bar, on it.
struct CentringCase {
    const char* name;
    QRect area;
    QSize outer;
    QPoint corner;
};

class CentredIn : public ::testing::TestWithParam<CentringCase> {};

// The corner is the area's own origin plus half the spare room, with negative room taken as zero.
TEST_P(CentredIn, PlacesTheWindowOnTheArea) {
    const CentringCase& c = GetParam();
    EXPECT_EQ(centred_in(c.area, c.outer), c.corner);
}

// With an area starting at x 800 and 1920 wide, a width of 460 leaves 1460, so x is 800 + 730 =
// 1530. An odd remainder of 51 gives 25. Where the window is 60 too wide, x stays at the area's
// left edge, 1920, while y is still centred: 200 + 150 = 350. Each axis is treated separately.
INSTANTIATE_TEST_SUITE_P(
    Areas, CentredIn,
    ::testing::Values(CentringCase{"at_the_origin", QRect(0, 0, 1024, 768), QSize(460, 300), QPoint(282, 234)},
                      CentringCase{"primary_on_the_right", QRect(1024, 0, 1024, 768), QSize(460, 300),
                                   QPoint(1306, 234)},
                      CentringCase{"below_a_panel_and_right_of_a_laptop", QRect(800, 32, 1920, 1048),
                                   QSize(460, 300), QPoint(1530, 406)},
                      CentringCase{"odd_room_rounds_down", QRect(0, 0, 101, 101), QSize(50, 50), QPoint(25, 25)},
                      CentringCase{"wider_than_the_area", QRect(1920, 200, 400, 600), QSize(460, 300),
                                   QPoint(1920, 350)},
                      CentringCase{"taller_than_the_area", QRect(100, 50, 800, 200), QSize(460, 300),
                                   QPoint(270, 50)}),
    test::CaseName());

// The strip a panel reserves, as its window's property gives it.
TEST(Strut, ReadsThePartialFormWithItsStretches) {
    const std::optional<Strut> s =
        strut_from_values({0, 0, 40, 0, 0, 0, 0, 0, 1024, 2303, 0, 0}, QSize(2304, 1024));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->top, 40);
    EXPECT_EQ(s->top_start_x, 1024);
    EXPECT_EQ(s->top_end_x, 2303);
    EXPECT_EQ(s->left + s->right + s->bottom, 0);
}

TEST(Strut, TheOlderFormSpansEachEdgeWhole) {
    const std::optional<Strut> s = strut_from_values({10, 20, 30, 40}, QSize(2304, 1024));
    ASSERT_TRUE(s);
    EXPECT_EQ((std::vector<int>{s->left, s->right, s->top, s->bottom}), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ((std::vector<int>{s->left_start_y, s->left_end_y, s->right_start_y, s->right_end_y}),
              (std::vector<int>{0, 1023, 0, 1023}));
    EXPECT_EQ((std::vector<int>{s->top_start_x, s->top_end_x, s->bottom_start_x, s->bottom_end_x}),
              (std::vector<int>{0, 2303, 0, 2303}));
}

TEST(Strut, AWrongCountOrAStripBeyondTheScreenIsNotBelieved) {
    const QSize screen(2304, 1024);
    EXPECT_FALSE(strut_from_values({}, screen));
    EXPECT_FALSE(strut_from_values({0, 0, 40}, screen));
    EXPECT_FALSE(strut_from_values({0, 0, 40, 0, 0, 0, 0, 0, 0, 100, 0}, screen));
    EXPECT_FALSE(strut_from_values({0, 0, 1025, 0}, screen));                                // deeper than the screen
    EXPECT_FALSE(strut_from_values({0, 0, 40, 0, 0, 0, 0, 0, 0, 4294967295u, 0, 0}, screen));  // a stretch past it
    EXPECT_TRUE(strut_from_values({2304, 0, 0, 1024}, screen));
}

// The primary monitor's free area on a desk: the monitor less the strips
// of the panels that stand on it, in the display's pixels.
struct FreeAreaCase {
    const char* name;
    QRect monitor;
    QSize screen;
    std::vector<std::vector<std::uint32_t>> struts;  // property values
    QRect free;
    bool clients_listed = true;
    std::optional<QRect> work_area = std::nullopt;
};

class FreeArea : public ::testing::TestWithParam<FreeAreaCase> {};

TEST_P(FreeArea, IsTheMonitorLessThePanelsOnIt) {
    const FreeAreaCase& c = GetParam();
    DeskReservations desk;
    desk.screen = c.screen;
    desk.clients_listed = c.clients_listed;
    desk.work_area = c.work_area;
    for (const std::vector<std::uint32_t>& values : c.struts) {
        const std::optional<Strut> s = strut_from_values(values, c.screen);
        ASSERT_TRUE(s);
        desk.struts.push_back(*s);
    }
    EXPECT_EQ(free_area(c.monitor, desk), c.free);
}

// A 1024x768 monitor at the origin and a 1280x1024 primary right of it.
const QRect kRight(1024, 0, 1280, 1024);
const QSize kBeside(2304, 1024);

INSTANTIATE_TEST_SUITE_P(
    Desks, FreeArea,
    ::testing::Values(
        FreeAreaCase{"no_panel", kRight, kBeside, {}, kRight},
        FreeAreaCase{"top_panel_on_the_primary_right", kRight, kBeside, {{0, 0, 40, 0, 0, 0, 0, 0, 1024, 2303, 0, 0}},
                     QRect(1024, 40, 1280, 984)},
        // A 1024x768 primary below a 1280x1024 monitor: the bottom strip is
        // counted from the screen's bottom edge, which is the primary's.
        FreeAreaCase{"bottom_panel_on_a_primary_below", QRect(128, 1024, 1024, 768), QSize(1280, 1792),
                     {{0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 128, 1151}}, QRect(128, 1024, 1024, 720)},
        FreeAreaCase{"right_panel_on_a_portrait_primary", QRect(1920, 0, 1080, 1920), QSize(3000, 1920),
                     {{0, 60, 0, 0, 0, 0, 0, 1919, 0, 0, 0, 0}}, QRect(1920, 0, 1020, 1920)},
        // On the primary's edge that faces the other monitor: counted from
        // the screen's far edge, across the other monitor.
        FreeAreaCase{"left_panel_on_the_inner_edge", kRight, kBeside, {{1084, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0}},
                     QRect(1084, 0, 1220, 1024)},
        // A bottom panel on the shorter monitor: its strip is counted from
        // the screen's bottom, 256 px below that monitor.
        FreeAreaCase{"bottom_panel_on_the_other_monitor", kRight, kBeside,
                     {{0, 0, 0, 296, 0, 0, 0, 0, 0, 0, 0, 1023}}, kRight},
        FreeAreaCase{"left_panel_on_the_other_monitor", kRight, kBeside, {{48, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}},
                     kRight},
        // A panel on the other monitor's inner edge: its strip, counted from
        // the screen's right edge, lies across the whole primary, but the
        // panel stands on the other monitor.
        FreeAreaCase{"right_panel_on_the_other_monitors_inner_edge", kRight, kBeside,
                     {{0, 1320, 0, 0, 0, 0, 0, 767, 0, 0, 0, 0}}, kRight},
        // A top strip that spans only the other monitor's stretch of the edge.
        FreeAreaCase{"top_panel_over_the_other_monitor_only", kRight, kBeside,
                     {{0, 0, 40, 0, 0, 0, 0, 0, 0, 1023, 0, 0}}, kRight},
        // The older form spans the whole edge, so it takes its strip from
        // every monitor along it.
        FreeAreaCase{"whole_edge_strut", kRight, kBeside, {{0, 0, 40, 0}}, QRect(1024, 40, 1280, 984)},
        FreeAreaCase{"panels_on_every_side", kRight, kBeside,
                     {{0, 0, 30, 0, 0, 0, 0, 0, 1024, 2303, 0, 0},
                      {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 1024, 2303},
                      {1084, 0, 0, 0, 0, 1023, 0, 0, 0, 0, 0, 0},
                      {0, 20, 0, 0, 0, 0, 100, 900, 0, 0, 0, 0},
                      {20, 0, 0, 0, 0, 767, 0, 0, 0, 0, 0, 0}},
                     QRect(1084, 30, 1200, 954)},
        // Two panels stacked on one edge: the deeper one counts.
        FreeAreaCase{"two_panels_on_one_edge", kRight, kBeside,
                     {{0, 0, 40, 0, 0, 0, 0, 0, 1024, 2303, 0, 0}, {0, 0, 64, 0, 0, 0, 0, 0, 1500, 1800, 0, 0}},
                     QRect(1024, 64, 1280, 960)},
        FreeAreaCase{"one_monitor", QRect(0, 0, 1024, 768), QSize(1024, 768),
                     {{0, 0, 30, 0, 0, 0, 0, 0, 0, 1023, 0, 0}}, QRect(0, 30, 1024, 738)},
        // Strips that would leave nothing are not believed.
        FreeAreaCase{"strips_that_leave_nothing", QRect(0, 0, 1024, 768), QSize(1024, 768),
                     {{0, 0, 400, 0, 0, 0, 0, 0, 0, 1023, 0, 0}, {0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 1023}},
                     QRect(0, 0, 1024, 768)},
        // Without a list of clients, the work area met with the monitor.
        FreeAreaCase{"work_area_without_a_client_list", kRight, kBeside, {}, QRect(1024, 32, 1280, 992), false,
                     QRect(0, 32, 2304, 992)},
        FreeAreaCase{"work_area_off_the_monitor", kRight, kBeside, {}, kRight, false, QRect(0, 0, 1000, 768)},
        FreeAreaCase{"nothing_published", kRight, kBeside, {}, kRight, false},
        // With a list of clients, their struts are the word, not a work
        // area that a window manager computes across all monitors.
        FreeAreaCase{"struts_before_the_work_area", kRight, kBeside, {}, kRight, true, QRect(0, 0, 2304, 728)}),
    test::CaseName());

// Between the display's pixels and Qt's on a scaled monitor, whose top left
// corner Qt keeps where it is.
TEST(ScreenPixels, AMonitorsSizeIsScaledAndItsCornerKept) {
    EXPECT_EQ(device_rect(QRect(1920, 0, 1280, 720), 2), QRect(1920, 0, 2560, 1440));
    EXPECT_EQ(device_rect(QRect(1920, 0, 1707, 960), 1.5), QRect(1920, 0, 2561, 1440));
    EXPECT_EQ(device_rect(QRect(0, 0, 1024, 768), 1), QRect(0, 0, 1024, 768));
}

TEST(ScreenPixels, TheLogicalAreaLiesWhollyInsideTheDevicesOne) {
    const QPoint origin(1920, 0);
    EXPECT_EQ(logical_rect_within(QRect(1920, 48, 2560, 1392), origin, 2), QRect(1920, 24, 1280, 696));
    EXPECT_EQ(logical_rect_within(QRect(1984, 0, 2496, 1440), origin, 2), QRect(1952, 0, 1248, 720));
    // At 1.5 the edges that fall between logical pixels are taken inward.
    EXPECT_EQ(logical_rect_within(QRect(1920, 47, 2560, 1393), origin, 1.5), QRect(1920, 32, 1706, 928));
    EXPECT_EQ(logical_rect_within(QRect(0, 45, 1024, 723), QPoint(0, 0), 1.5), QRect(0, 30, 682, 482));
    EXPECT_EQ(logical_rect_within(QRect(50, 0, 974, 768), QPoint(0, 0), 1.25), QRect(40, 0, 779, 614));
    EXPECT_EQ(logical_rect_within(QRect(1024, 40, 1280, 984), QPoint(1024, 0), 1), QRect(1024, 40, 1280, 984));
}

// The frame the window manager gives in the display's pixels, in Qt's.
TEST(LogicalFrame, EachSideIsScaledAndRounded) {
    EXPECT_EQ(logical_frame(QMargins(1, 22, 1, 1), 1), QMargins(1, 22, 1, 1));
    EXPECT_EQ(logical_frame(QMargins(1, 22, 1, 1), 2), QMargins(1, 11, 1, 1));
    EXPECT_EQ(logical_frame(QMargins(1, 22, 1, 1), 1.5), QMargins(1, 15, 1, 1));
    EXPECT_EQ(logical_frame(QMargins(4, 28, 4, 4), 1.25), QMargins(3, 22, 3, 3));
    EXPECT_EQ(logical_frame(QMargins(), 2), QMargins());
}

}  // namespace
}  // namespace gestavo
