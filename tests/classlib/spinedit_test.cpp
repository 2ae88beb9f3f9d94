// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/spinedit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "classlib/embedded_pictures.h"
#include "classlib/numtext.h"
#include "engine/errors.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

using test::ChangeLog;

struct ParseCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class ParseInteger : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseInteger, ReadsTheWholeTextOrNothing) {
    EXPECT_EQ(parse_integer(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseInteger,
    ::testing::Values(ParseCase{"28", 28}, ParseCase{"0", 0}, ParseCase{"007", 7}, ParseCase{"  1996", 1996},
                      ParseCase{"\t12", 12}, ParseCase{"+5", 5}, ParseCase{"-5", -5}, ParseCase{"-0", 0},
                      ParseCase{"$1F", 31}, ParseCase{"$ff", 255}, ParseCase{"-$10", -16},
                      ParseCase{"2147483647", 2147483647}, ParseCase{"-2147483648", INT32_MIN},
                      ParseCase{"$7FFFFFFF", 2147483647}, ParseCase{"00000000000000000042", 42},
                      // Not numbers: read as nothing.
                      ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt}, ParseCase{"+", std::nullopt},
                      ParseCase{"-", std::nullopt}, ParseCase{"$", std::nullopt}, ParseCase{"abc", std::nullopt},
                      ParseCase{"12 ", std::nullopt}, ParseCase{"1-2", std::nullopt}, ParseCase{"1.5", std::nullopt},
                      ParseCase{"--5", std::nullopt}, ParseCase{"+-5", std::nullopt}, ParseCase{"$G", std::nullopt},
                      ParseCase{"0x10", std::nullopt}, ParseCase{"2147483648", std::nullopt},
                      ParseCase{"-2147483649", std::nullopt}, ParseCase{"$80000000", std::nullopt},
                      ParseCase{"99999999999999999999999", std::nullopt}, ParseCase{"- 5", std::nullopt}));

TEST(FormatInteger, IsPlainDecimal) {
    EXPECT_EQ(format_integer(0), "0");
    EXPECT_EQ(format_integer(1996), "1996");
    EXPECT_EQ(format_integer(-5), "-5");
    EXPECT_EQ(format_integer(INT32_MIN), "-2147483648");
}

class SpinEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        field = new TSpinEdit(&host);
        field->setGeometry(10, 10, 57, 26);
        field->setFocusPolicy(Qt::StrongFocus);
        field->OnChange = log.handler();
        host.ShowActive();
        field->setFocus();
    }
    void SetText(const char* text) {
        field->OnChange = nullptr;
        field->setText(QString::fromUtf8(text));
        field->OnChange = log.handler();
    }
    QPoint UpArrow() const { return field->Button()->PartRect(TSpinButton::Part::Up).center(); }
    QPoint DownArrow() const { return field->Button()->PartRect(TSpinButton::Part::Down).center(); }

    test::Host host;
    TSpinEdit* field = nullptr;
    ChangeLog log;
};

TEST_F(SpinEditTest, ValueIsReadFromTheTextAtEveryRead) {
    SetText("1996");
    EXPECT_EQ(field->Value(), 1996);
    SetText("19x6");
    EXPECT_EQ(field->Value(), 0) << "an unreadable text reads as MinValue";
    SetText("-5");
    EXPECT_EQ(field->Value(), -5) << "an unbounded field never clamps";
    SetText("99999");
    EXPECT_EQ(field->Value(), 99999);
    EXPECT_EQ(log.count(), 0);
}

TEST_F(SpinEditTest, WritingValueChangesTheTextAndRaisesOnceOnlyWhenItDiffers) {
    field->SetValue(28);
    EXPECT_EQ(field->Text(), "28");
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(log.senders[0], field);
    field->SetValue(28);
    EXPECT_EQ(log.count(), 1);
    SetText("028");
    field->SetValue(28);  // "28" differs from "028"
    EXPECT_EQ(field->Text(), "28");
    EXPECT_EQ(log.count(), 2);
    field->SetValue(-40000);
    EXPECT_EQ(field->Text(), "-40000");
    EXPECT_EQ(log.count(), 3);
}

TEST_F(SpinEditTest, ChangeRunsBeforeTheWriteReturns) {
    std::string seen;
    field->OnChange = [&](TObject*) { seen = field->Text(); };
    field->SetValue(7);
    EXPECT_EQ(seen, "7");
}

TEST_F(SpinEditTest, BoundsApplyOnlyWhenMinAndMaxDiffer) {
    const DefValue one = test::number(1);
    const DefValue ten = test::number(10);
    field->SetProperty("MinValue", one);
    field->SetProperty("MaxValue", ten);
    SetText("50");
    EXPECT_EQ(field->Value(), 10);
    field->SetValue(-3);
    EXPECT_EQ(field->Text(), "1");
    SetText("junk");
    EXPECT_EQ(field->Value(), 1);
}

TEST_F(SpinEditTest, EveryUserEditRaisesOnce) {
    SetText("");
    QTest::keyClicks(field, "1997");
    EXPECT_EQ(field->Text(), "1997");
    EXPECT_EQ(log.count(), 4);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(log.count(), 5);
    // Select all and cut, then paste it back.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "");
    EXPECT_EQ(log.count(), 6);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "199");
    EXPECT_EQ(log.count(), 7);
    // A backspace on an empty field changes nothing and raises nothing.
    SetText("");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(log.count(), 7);
}

TEST_F(SpinEditTest, TheKeyFilterLetsNumbersSignsAndTheSeparatorThrough) {
    SetText("");
    QTest::keyClicks(field, "1a+b-.x2 $");
    EXPECT_EQ(field->Text(), "1+-.2") << "letters, blanks and $ are refused";
    EXPECT_EQ(field->Value(), 0) << "a sign inside reads as MinValue";
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_EQ(field->Text(), "1+-.2");
    EXPECT_EQ(log.count(), 5);
}

// The bell rings once for each key the field refuses, and for Enter, which
// a spin field has no use for; a key it takes rings nothing. The field
// holds "12" before the keys.
struct BellCase {
    const char* name;
    std::function<void(QWidget*)> press;
    int bells;
    const char* shown;  // the text after the keys
};

class SpinEditBell : public SpinEditTest, public ::testing::WithParamInterface<BellCase> {};

TEST_P(SpinEditBell, RingsForEnterAndForEveryRefusedKey) {
    SetText("12");
    field->setCursorPosition(2);
    const int rung = test::bells();
    GetParam().press(field);
    EXPECT_EQ(test::bells() - rung, GetParam().bells);
    EXPECT_EQ(field->Text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SpinEditBell,
    ::testing::Values(
        BellCase{"Return", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, 1, "12"},
        BellCase{"KeypadEnter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); }, 1, "12"},
        BellCase{"ReturnTwice",
                 [](QWidget* w) {
                     QTest::keyClick(w, Qt::Key_Return);
                     QTest::keyClick(w, Qt::Key_Return);
                 },
                 2, "12"},
        BellCase{"Letter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); }, 1, "12"},
        BellCase{"Blank", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }, 1, "12"},
        BellCase{"LettersAroundADigit", [](QWidget* w) { QTest::keyClicks(w, "x3y"); }, 2, "123"},
        BellCase{"Digit", [](QWidget* w) { QTest::keyClick(w, Qt::Key_5); }, 0, "125"},
        BellCase{"Sign", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Minus); }, 0, "12-"},
        BellCase{"Step", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Up); }, 0, "13"},
        BellCase{"Backspace", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Backspace); }, 0, "1"},
        BellCase{"SelectAll", [](QWidget* w) { QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); }, 0, "12"}),
    test::CaseName());

TEST_F(SpinEditTest, PastedTextIsNotFiltered) {
    SetText("");
    QGuiApplication::clipboard()->setText(QStringLiteral("12ab"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->Text(), "12ab");
    EXPECT_EQ(field->Value(), 0);
    EXPECT_EQ(log.count(), 1);
}

TEST_F(SpinEditTest, UpAndDownKeysStep) {
    SetText("28");
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->Text(), "29");
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->Text(), "27");
    EXPECT_EQ(log.count(), 3);
    SetText("letters");
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->Text(), "1");
    SetText("letters");
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->Text(), "-1");
}

// A step key's change and the text cursor, shown steady again, go into
// one repaint at the press; its release repaints nothing, as a second copy
// of the same pixels would cost the display a round trip. Other keys leave
// the release to the line edit, which shows the cursor again then.
TEST_F(SpinEditTest, AStepKeyRepaintsOnceAtItsPressAndNotAtItsRelease) {
    SetText("28");
    const test::KeyPaints step = test::paints_of_key(field, field, Qt::Key_Up);
    EXPECT_EQ(field->Text(), "29");
    EXPECT_GE(step.press, 1);
    EXPECT_EQ(step.release, 0);
    const test::KeyPaints other = test::paints_of_key(field, field, Qt::Key_Down, Qt::AltModifier);
    EXPECT_GT(other.release, 0) << "a key the field does not step with";
    EXPECT_EQ(log.count(), 1);
}

TEST_F(SpinEditTest, StepsStopAtTheEndsOfTheRange) {
    SetText("2147483647");
    field->StepUp();
    EXPECT_EQ(field->Text(), "2147483647");
    SetText("-2147483648");
    field->StepDown();
    EXPECT_EQ(field->Text(), "-2147483648");
    EXPECT_EQ(log.count(), 0);
}

TEST_F(SpinEditTest, ArrowsSitAtTheRightEdgeAndSplitTheHeight) {
    const TSpinButton* button = field->Button();
    EXPECT_EQ(button->geometry(), QRect(field->width() - 15, 0, 15, field->height()));
    const int half = field->height() / 2;
    EXPECT_EQ(button->PartRect(TSpinButton::Part::Up), QRect(0, 0, 15, half));
    EXPECT_EQ(button->PartRect(TSpinButton::Part::Down), QRect(0, half - 1, 15, field->height() - half + 1));
    EXPECT_EQ(button->PartAt({5, half - 1}), TSpinButton::Part::Down) << "the lower arrow wins the shared row";
    EXPECT_EQ(button->PartAt({5, half - 2}), TSpinButton::Part::Up);
    EXPECT_EQ(field->TextRect().right() + 1, field->width() - 15 - 2) << "the text ends 2 pixels left of the buttons";
}

// A number too wide for the text area is shown whole in a smaller font,
// and a short one in the field's own font again.
TEST_F(SpinEditTest, ANumberTooWideForTheFieldIsShownWholeInASmallerFont) {
    const QFont own = host.font();
    const int room = field->TextRect().width();
    ASSERT_GT(QFontMetrics(own).horizontalAdvance("100000") + 1, room) << "six digits do not fit at full size";
    SetText("100000");
    EXPECT_LT(field->font().pointSizeF(), own.pointSizeF());
    EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance("100000") + 1, room);
    EXPECT_EQ(field->font(), field->FontFor("100000"));
    // Typing goes the same way, and no change event comes of the font.
    field->selectAll();
    QTest::keyClicks(field, "28");
    EXPECT_EQ(field->font(), own);
    EXPECT_FALSE(field->testAttribute(Qt::WA_SetFont)) << "the parent's font again";
    EXPECT_EQ(log.count(), 2) << "one change for each character typed";
}

// The arrows are the class library's own pictures: black triangles in the
// middle of each half, the upper one pointing up, the lower one down.
TEST_F(SpinEditTest, EachHalfShowsItsArrowPicture) {
    TSpinButton* button = field->Button();
    const QImage shot = button->grab().toImage();
    for (const auto part : {TSpinButton::Part::Up, TSpinButton::Part::Down}) {
        const QPoint middle = button->PartRect(part).center();
        // The black pixels of each row around the middle, top to bottom.
        std::vector<int> widths;
        for (int y = middle.y() - 4; y <= middle.y() + 4; ++y) {
            int black = 0;
            for (int x = middle.x() - 6; x <= middle.x() + 6; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::black)) ++black;
            if (black > 0) widths.push_back(black);
        }
        ASSERT_GE(widths.size(), 3u) << "no arrow drawn";
        if (part == TSpinButton::Part::Up) EXPECT_LT(widths.front(), widths.back()) << "the upper arrow points up";
        else EXPECT_GT(widths.front(), widths.back()) << "the lower arrow points down";
    }
}

// The arrows' pictures are compiled in as ready pixels: the very pixels
// Qt's PNG reader gives for the files they come from.
TEST(SpinArrowPictures, AreThePixelsOfTheirFiles) {
    const char* const files[] = {"SPINUP.png", "SPINUP@2x.png", "SPINDOWN.png", "SPINDOWN@2x.png"};
    const std::span<const Picture> pictures = spin_arrow_pictures();
    ASSERT_EQ(pictures.size(), std::size(files));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(files[i]);
        QImageReader reader(QStringLiteral(GESTAVO_CLASSLIB_IMAGES "/") + QLatin1String(files[i]), "png");
        const QImage decoded = reader.read();
        ASSERT_FALSE(decoded.isNull()) << reader.errorString().toStdString();
        const QImage compiled_in = pictures[i].image();
        EXPECT_EQ(compiled_in, decoded.convertToFormat(compiled_in.format()));
    }
}

TEST_F(SpinEditTest, AClickStepsOnceOnReleaseOverTheArrow) {
    SetText("28");
    host.setFocus();
    QTest::mousePress(field->Button(), Qt::LeftButton, {}, UpArrow());
    EXPECT_TRUE(field->hasFocus()) << "pressing an arrow focuses the field";
    EXPECT_EQ(field->Text(), "28");
    QTest::mouseRelease(field->Button(), Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(field->Text(), "29");
    QTest::mouseClick(field->Button(), Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(field->Text(), "28");
    EXPECT_EQ(log.count(), 2);
    // Released off the arrow: no step.
    QTest::mousePress(field->Button(), Qt::LeftButton, {}, UpArrow());
    QTest::mouseRelease(field->Button(), Qt::LeftButton, {}, DownArrow());
    EXPECT_EQ(field->Text(), "28");
    EXPECT_EQ(log.count(), 2);
    EXPECT_FALSE(field->Button()->Repeating());
}

// Runs the event loop for `ms` milliseconds, without the sleeps of qWait,
// so that timers are served when they fall due.
void run_loop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Holding an arrow steps after 400 ms and then every 100 ms: what a user
// feels, so the test holds its own numbers, not the code's. The repeat's
// timers are precise, and a precise timer never fires early: step i
// (from 0) comes no sooner than 400 + 100 i ms after the press, read on a
// clock started before it, less a millisecond for the clock's rounding,
// each time. A loaded machine makes steps late, and a late step shortens
// the next interval as the test reads it, so the intervals themselves
// have no lower bound of their own. The upper bounds hold on the quickest
// of the tries, which go on (up to eight) until a quick one has come: a
// first step within 25 ms of its time, and an interval within 12 ms of
// 100. Faults such as 300 or 450 ms, 50, 90 or 125 ms fail.
TEST_F(SpinEditTest, HoldingRepeatsAfter400MsThenEvery100Ms) {
    constexpr int kFirstMs = 400, kRepeatMs = 100;
    constexpr int kFirstAtMost = 425, kRepeatAtMost = 112;
    qint64 quickest_first = 1 << 30, quickest_repeat = 1 << 30;
    for (int attempt = 0; attempt < 8 && (quickest_first > kFirstAtMost || quickest_repeat > kRepeatAtMost);
         ++attempt) {
        SetText("0");
        std::vector<qint64> steps;
        QElapsedTimer clock;
        field->OnChange = [&](TObject*) { steps.push_back(clock.elapsed()); };
        clock.start();
        QTest::mousePress(field->Button(), Qt::LeftButton, {}, UpArrow());
        run_loop(kFirstMs + 8 * kRepeatMs + 50);
        // Released off the arrow, so that the release adds no step.
        QTest::mouseMove(field->Button(), QPoint(-30, -30));
        QTest::mouseRelease(field->Button(), Qt::LeftButton, {}, QPoint(-30, -30));
        field->OnChange = log.handler();
        ASSERT_GE(steps.size(), 2u) << "holding the arrow repeats";
        for (std::size_t i = 0; i < steps.size(); ++i) {
            EXPECT_GE(steps[i], kFirstMs + static_cast<qint64>(i) * kRepeatMs - 1)
                << "step " << i << " comes no sooner than 400 + 100 * " << i << " ms after the press";
            if (i > 0) quickest_repeat = std::min(quickest_repeat, steps[i] - steps[i - 1]);
        }
        quickest_first = std::min(quickest_first, steps[0]);
        EXPECT_EQ(field->Value(), static_cast<int>(steps.size()));
    }
    EXPECT_LE(quickest_first, kFirstAtMost) << "the first step comes 400 ms after the press";
    EXPECT_LE(quickest_repeat, kRepeatAtMost) << "the steps come every 100 ms";
}

TEST_F(SpinEditTest, OffTheArrowTheRepeatStepsNot) {
    SetText("0");
    QElapsedTimer held;
    held.start();
    QTest::mousePress(field->Button(), Qt::LeftButton, {}, UpArrow());
    // Two steps, however late a loaded machine lets them come; and never
    // more than a precise 400 ms, then 100 ms, allow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->Value() >= 2; }, 5000)) << "holding the arrow repeats";
    const int held_steps = field->Value();
    EXPECT_LE(held_steps, 1 + std::max<qint64>(0, held.elapsed() - 400) / 100);
    // Off the arrow the repeat goes on without stepping.
    QTest::mouseMove(field->Button(), QPoint(-30, -30));
    const int off = field->Value();
    run_loop(3 * 100);
    EXPECT_EQ(field->Value(), off);
    EXPECT_TRUE(field->Button()->Repeating());
    QTest::mouseRelease(field->Button(), Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_EQ(field->Value(), off) << "released off the arrow: no last step";
    EXPECT_EQ(log.count(), off);
    run_loop(2 * 100);
    EXPECT_EQ(field->Value(), off);
    EXPECT_FALSE(field->Button()->Repeating());
}

TEST_F(SpinEditTest, CancelModeStopsTheRepeat) {
    test::ErrorRecorder recorder;
    SetText("0");
    QTest::mousePress(field->Button(), Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(capture_control(), field);
    Application->ShowException({"EConvertError", "x", {}});
    EXPECT_EQ(capture_control(), nullptr);
    EXPECT_FALSE(field->Button()->Repeating());
    run_loop(400 + 100);
    QTest::mouseRelease(field->Button(), Qt::LeftButton, {}, UpArrow());
    EXPECT_EQ(field->Text(), "0");
    EXPECT_EQ(recorder.errors.size(), 1u);
}

TEST_F(SpinEditTest, AnErrorInTheHandlerReachesTheReportAndTheTextStays) {
    test::ErrorRecorder recorder;
    SetText("1");
    field->OnChange = [](TObject*) { throw EConvertError("Invalid argument to date encode"); };
    QTest::keyClick(field, Qt::Key_5);
    EXPECT_EQ(field->Text(), "15");
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0].class_name, "EConvertError");
    EXPECT_EQ(recorder.errors[0].message, "Invalid argument to date encode");
}

// The field in a group box, as the cycle length stands. It is opaque: a new
// number repaints the field alone. Its frame, kept as a picture, follows
// the number, the focus and the palette: the window shows what it shows
// when the field is made in that state at once.
TEST(SpinEditPaintTest, OpaqueFrameFollowsValueFocusAndPalette) {
    struct Window {
        test::Host host;
        QGroupBox box{QStringLiteral(" Cycle "), &host};
        QLineEdit other{&box};
        TSpinEdit field{&box};
        explicit Window(std::int32_t value) {
            host.resize(200, 80);
            box.setGeometry(10, 4, 165, 55);
            other.setGeometry(80, 20, 60, 24);
            field.setGeometry(19, 23, 42, 26);
            // No text cursor, which blinks.
            field.setReadOnly(true);
            field.setFocusPolicy(Qt::StrongFocus);
            field.SetValue(value);
        }
    };
    Window changed(28);
    changed.host.ShowActive();
    changed.other.setFocus();
    QCoreApplication::processEvents();
    test::PaintCount box_paints(&changed.box);
    test::PaintCount host_paints(&changed.host);
    changed.field.SetValue(29);
    QCoreApplication::processEvents();
    EXPECT_EQ(box_paints.paints, 0);
    EXPECT_EQ(host_paints.paints, 0);
    changed.field.setFocus();
    QCoreApplication::processEvents();
    const QImage focused = test::shown(&changed.host);
    changed.other.setFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = test::shown(&changed.host);
    QPalette palette = changed.host.palette();
    palette.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    changed.host.setPalette(palette);
    QCoreApplication::processEvents();
    const QImage repainted = test::shown(&changed.host);
    EXPECT_FALSE(focused == unfocused);

    // Each state shown first in a window of its own.
    const auto fresh = [&](bool focus, bool recoloured) {
        Window made(29);
        if (recoloured) made.host.setPalette(palette);
        (focus ? static_cast<QWidget&>(made.field) : made.other).setFocus();
        made.host.ShowActive();
        QCoreApplication::processEvents();
        return test::shown(&made.host);
    };
    EXPECT_TRUE(fresh(true, false) == focused);
    EXPECT_TRUE(fresh(false, false) == unfocused);
    EXPECT_TRUE(fresh(false, true) == repainted);
}

// The arrow pair paints from pictures it keeps: a press, a release and a
// new palette each show what a pair first painted in that state shows.
TEST_F(SpinEditTest, TheArrowsFollowPressReleaseAndPalette) {
    TSpinButton* button = field->Button();
    const auto shot = [&] {
        QCoreApplication::processEvents();
        return test::shown(&host).copy(QRect(button->mapTo(&host, QPoint(0, 0)), button->size()));
    };
    const QImage raised = shot();
    QTest::mousePress(button, Qt::LeftButton, {}, UpArrow());
    const QImage up_sunk = shot();
    QTest::mouseMove(button, DownArrow());
    const QImage off_the_arrow = shot();
    QTest::mouseRelease(button, Qt::LeftButton, {}, DownArrow());
    QTest::mousePress(button, Qt::LeftButton, {}, DownArrow());
    const QImage down_sunk = shot();
    QTest::mouseRelease(button, Qt::LeftButton, {}, DownArrow());
    const QImage released = shot();
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(0x30, 0x60, 0x90));
    palette.setColor(QPalette::ButtonText, QColor(0xff, 0xe0, 0x40));
    field->setPalette(palette);
    const QImage recoloured = shot();

    EXPECT_FALSE(up_sunk == raised);
    EXPECT_FALSE(down_sunk == raised);
    EXPECT_FALSE(down_sunk == up_sunk);
    EXPECT_TRUE(off_the_arrow == raised) << "off its arrow a pressed arrow is raised";
    EXPECT_TRUE(released == raised);
    EXPECT_FALSE(recoloured == raised);
    // A field shown first in the new colours.
    test::Host other;
    auto* fresh = new TSpinEdit(&other);
    fresh->setGeometry(field->geometry());
    fresh->setPalette(palette);
    fresh->setText(field->text());
    other.ShowActive();
    QCoreApplication::processEvents();
    const QImage first = test::shown(&other).copy(QRect(fresh->Button()->mapTo(&other, QPoint(0, 0)), button->size()));
    EXPECT_TRUE(first == recoloured);
}

}  // namespace
}  // namespace gestavo
