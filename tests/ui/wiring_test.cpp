// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as one instrument, driven through its controls.
#include <gtest/gtest.h>

#include <functional>

#include <QClipboard>
#include <QGuiApplication>

#include "engine/civil_date.h"
#include "engine/date_format.h"
#include "window_fixture.h"

namespace gestavo {
namespace {

using test::due_after;

// Drives the shown window with clicks, keys and list picks and checks what reaches the other
// controls. A change in the calendar, year, month, cycle length or reference list runs its
// handler, which moves the calendar or recomputes the due date, and the tests read the result from
// the due date field. Expected dates are either literals, which pin the arithmetic, or come from
// due_after, which asks the engine directly and so pins only the wiring. Tests that count changes
// install their counters after ChooseDate, because choosing the date raises changes of its own.
// Rejected input has to end in an error box and leave the due date alone.
class Wiring : public test::WindowTest {};

TEST_F(Wiring, StartsOnTodayWithTheDueDate280DaysAhead) {
    const SplitDate now = split_date(today());
    EXPECT_EQ(window->day->CalendarDate(), today());
    // Months count from 1 and list entries from 0.
    EXPECT_EQ(window->month->ItemIndex(), now.month - 1);
    EXPECT_EQ(window->month->Text(), window->month->itemText(now.month - 1).toStdString());
    EXPECT_EQ(window->year->Text(), std::to_string(now.year));
    EXPECT_EQ(window->CmbRef->ItemIndex(), 0);
    EXPECT_EQ(window->CmbRef->Text(), "LMP");
    EXPECT_EQ(window->cycle_length->Text(), "28");
    EXPECT_TRUE(window->GroupBox1->isVisible());
    // Showing the window has already replaced the stored caption, which still ended in "(LMP)".
    EXPECT_EQ(window->LblTitle->Caption(), " First Day Last Menstrual Period ");
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, today() + 280));
    EXPECT_EQ(window->day, QApplication::focusWidget()) << "the calendar is the first stop";
}

struct CycleCase {
    int cycle;
    const char* due;
};

// WindowTest is a plain fixture, so the parameter has to come in through WithParamInterface.
class LmpCycles : public test::WindowTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(LmpCycles, MoveTheDueDateByHalfTheDifferenceFrom28) {
    ChooseDate(1996, 9, 1);
    TypeCycle(QString::number(GetParam().cycle));
    EXPECT_EQ(DueText(), GetParam().due);
}

// Half the difference is rounded down, not towards zero. From Sun 08 June, 29 adds 0.5 and stays,
// 27 takes off 0.5 and goes back a whole day, 21 takes off 3.5 and goes back four, and 0 goes back
// 14 days to 25 May.
INSTANTIATE_TEST_SUITE_P(Cycles, LmpCycles,
                         ::testing::Values(CycleCase{28, "Sun 08, Jun 1997"}, CycleCase{30, "Mon 09, Jun 1997"},
                                           CycleCase{29, "Sun 08, Jun 1997"}, CycleCase{27, "Sat 07, Jun 1997"},
                                           CycleCase{21, "Wed 04, Jun 1997"}, CycleCase{0, "Sun 25, May 1997"}));

TEST_F(Wiring, EachCycleKeystrokeRecomputes) {
    ChooseDate(1996, 9, 1);
    TypeCycle("3");
    EXPECT_EQ(DueText(), due_after(1996, 9, 1, 0, 3));
    // The key goes in after the "3" already typed, so the field reads 35 and not 5.
    QTest::keyClick(window->cycle_length, Qt::Key_5);
    EXPECT_EQ(DueText(), due_after(1996, 9, 1, 0, 35));
    QTest::keyClick(window->cycle_length, Qt::Key_Up);
    EXPECT_EQ(window->cycle_length->Text(), "36");
    // (36 - 28) / 2 adds 4 days to 8 June.
    EXPECT_EQ(DueText(), "Thu 12, Jun 1997");
}

TEST_F(Wiring, ConceptionHidesTheCycleAndAdds266Days) {
    ChooseDate(1996, 9, 1);
    // A cycle of 35 would add 3 days under the LMP rule, so a conception date that wrongly used it
    // would show 28 May instead of 25 May.
    TypeCycle("35");
    PickReference(1);
    EXPECT_EQ(window->CmbRef->Text(), "Conception");
    EXPECT_FALSE(window->GroupBox1->isVisible());
    EXPECT_FALSE(window->cycle_length->isVisible());
    EXPECT_EQ(window->LblTitle->Caption(), " Conception Date ");
    EXPECT_EQ(DueText(), "Sun 25, May 1997");
    // The cycle length still recomputes, to the same text.
    window->cycle_length->SetValue(40);
    EXPECT_EQ(DueText(), "Sun 25, May 1997");
    // A new day recomputes in this mode too.
    ClickDay(2);
    EXPECT_EQ(DueText(), "Mon 26, May 1997");
    PickReference(0);
    EXPECT_TRUE(window->GroupBox1->isVisible());
    EXPECT_EQ(window->LblTitle->Caption(), " First Day Last Menstrual Period ");
    // The 40 set while the field was hidden was kept and counts again: 2 September with a cycle of
    // 28 gives 9 June, and (40 - 28) / 2 adds 6 more days.
    EXPECT_EQ(DueText(), due_after(1996, 9, 2, 0, 40));
}

TEST_F(Wiring, TheLastDayOfTheCalendarGivesAFiveDigitYear) {
    ChooseDate(9999, 12, 31);
    // The due date may lie beyond the last day the calendar can be set to here, so it must be
    // computed and rendered as a plain day count, without going back through the calendar.
    EXPECT_EQ(DueText(), "Fri 06, Oct 10000");
}

TEST_F(Wiring, TwentyNinthOfFebruaryWorksLikeAnyDay) {
    ChooseDate(1996, 2, 29);
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, build_date(1996, 2, 29) + 280));
}

TEST_F(Wiring, ChoosingAMonthGoesToItsFirstDayAndRecomputesThreeTimes) {
    // The 31st is chosen because February has none: the handler has to move to day 1 before it
    // changes the month.
    ChooseDate(1997, 1, 31);
    CountDayChanges();
    PickMonth(2);
    EXPECT_EQ(window->day->Month(), 2);
    EXPECT_EQ(window->day->Day(), 1);
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, build_date(1997, 2, 1) + 280));
    // The counter sits on the calendar's event, so it sees the two nested recomputations but not
    // the third, which the month handler makes directly.
    EXPECT_EQ(day_changes, 2) << "day 1, then the month: two nested recomputations and the handler's own";
    // The same month again still goes to the 1st.
    ClickDay(20);
    // Clicking the 20th raised a change of its own, which must not be counted with the pick.
    day_changes = 0;
    PickMonth(2);
    EXPECT_EQ(window->day->Day(), 1);
    // Only the day moves, from 20 to 1; the month is already February and raises nothing.
    EXPECT_EQ(day_changes, 1);
    // And from the 1st nothing nested runs.
    day_changes = 0;
    PickMonth(2);
    EXPECT_EQ(day_changes, 0);
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, build_date(1997, 2, 1) + 280));
}

TEST_F(Wiring, MonthTextTypedByHandCountsAsTheSelectedEntryOrJanuary) {
    ChooseDate(1997, 6, 15);
    // Without this June would stay selected, and a partly typed name would keep the calendar in
    // June, as the MonthTyping tests show.
    window->month->SetItemIndex(-1);
    QTest::mouseClick(window->month, Qt::LeftButton, {}, QPoint(5, window->month->height() / 2));
    QTest::keyClick(window->month, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window->month, "Mar");
    EXPECT_EQ(window->month->Text(), "Mar");
    EXPECT_EQ(window->day->Month(), 1) << "no entry selected means January";
    EXPECT_EQ(window->day->Day(), 1);
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, build_date(1997, 1, 1) + 280));
}

// Typing a month's name and then leaving the field runs change_month once
// per key and not again: the typed text picks no entry, so the calendar
// stays where the keys left it, on the 1st of the selected month.
struct TypingEnd {
    const char* name;
    // Ends the typing in the field, by a key sent to it or by a click elsewhere in the window. It
    // must not change any text itself, since the tests check afterwards that nothing moved.
    std::function<void(TFrmSetup* window, QWidget* field)> finish;
};

const TypingEnd kTypingEnds[] = {
    {"Enter", [](TFrmSetup*, QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }},
    {"Tab",
     [](TFrmSetup*, QWidget* field) {
         QTest::keyClick(field, Qt::Key_Tab);
         // Proves that the focus really left; otherwise a test that expects no change on leaving
         // could pass without any leaving.
         EXPECT_FALSE(field->hasFocus());
     }},
    {"ClickOutside",
     [](TFrmSetup* window, QWidget*) {
         // The due date field is read-only, so the click takes the focus without editing anything.
         QTest::mouseClick(window->Due_date, Qt::LeftButton, {}, QPoint(5, 5));
         EXPECT_TRUE(window->Due_date->hasFocus());
     }},
};

class MonthTyping : public test::WindowTest, public ::testing::WithParamInterface<TypingEnd> {};

TEST_P(MonthTyping, RunsChangeMonthOncePerKeyAndNotOnLeaving) {
    ChooseDate(1997, 6, 15);
    // The counters wrap the handlers already bound and pass each event on, so the window behaves
    // as it does without them.
    CountMonthChanges();
    CountDayChanges();
    TComboBox* month = window->month;
    QTest::mouseClick(month, Qt::LeftButton, {}, QPoint(5, month->height() / 2));
    QTest::keyClick(month, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(month, "March");
    EXPECT_EQ(month_changes, 5);
    // June stays selected while the name is incomplete. "M" therefore moves only the day, from 15
    // to 1, the next three keys find nothing to move, and the "h" that completes "March" changes
    // the month.
    EXPECT_EQ(day_changes, 2) << "the first key moved the calendar to the 1st, the last one to March";
    GetParam().finish(window.get(), month);
    EXPECT_EQ(month_changes, 5);
    EXPECT_EQ(day_changes, 2);
    EXPECT_EQ(month->Text(), "March");
    EXPECT_EQ(month->ItemIndex(), 2) << "the typed name selected its month";
    EXPECT_EQ(window->day->Month(), 3);
    EXPECT_EQ(window->day->Day(), 1);
    EXPECT_EQ(DueText(), due_after(1997, 3, 1, 0, 28));
}

// The last argument builds the test names, which must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Ends, MonthTyping, ::testing::ValuesIn(kTypingEnds), test::CaseName());

// The spin fields raise their change once per key typed and nothing when
// the typing ends.
class SpinTyping : public test::WindowTest, public ::testing::WithParamInterface<TypingEnd> {};

TEST_P(SpinTyping, TheYearAndTheCycleRaiseOncePerKeyAndNotOnLeaving) {
    ChooseDate(1997, 6, 15);
    int year_changes = 0;
    int cycle_changes = 0;
    for (auto [field, counter] : {std::pair{window->year, &year_changes}, {window->cycle_length, &cycle_changes}}) {
        TNotifyEvent original = field->OnChange;
        // The counter is captured by an initialiser because a structured binding cannot be
        // captured by name before C++20.
        field->OnChange = [counter = counter, original](TObject* sender) {
            ++*counter;
            original(sender);
        };
    }
    TypeYear("2001");
    // Replacing the selected old text with the first digit counts as one change, not as a deletion
    // and an insertion, so four digits give four.
    EXPECT_EQ(year_changes, 4);
    GetParam().finish(window.get(), window->year);
    EXPECT_EQ(year_changes, 4);
    TypeCycle("30");
    EXPECT_EQ(cycle_changes, 2);
    GetParam().finish(window.get(), window->cycle_length);
    EXPECT_EQ(cycle_changes, 2);
    // Editing the cycle length must not write back into the year field.
    EXPECT_EQ(year_changes, 4);
    EXPECT_EQ(window->year->Text(), "2001");
    EXPECT_EQ(window->cycle_length->Text(), "30");
    EXPECT_EQ(DueText(), due_after(2001, 6, 15, 0, 30));
}

INSTANTIATE_TEST_SUITE_P(Ends, SpinTyping, ::testing::ValuesIn(kTypingEnds), test::CaseName());

// Enter in the year or the cycle length rings the bell, once, and changes
// nothing: not the text, not the due date, not the focus.
TEST_F(Wiring, EnterInTheYearOrTheCycleRingsTheBellAndChangesNothing) {
    ChooseDate(1997, 6, 15);
    for (TSpinEdit* field : {window->year, window->cycle_length}) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
        const std::string text = field->Text(), due = DueText();
        // The bell count runs on through the whole program, so only the difference across this one
        // key means anything.
        const int rung = test::bells();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(test::bells() - rung, 1) << field->Name();
        EXPECT_EQ(field->Text(), text);
        EXPECT_EQ(DueText(), due);
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(DueText(), due_after(1997, 6, 15, 0, 28));
}

TEST_F(Wiring, EveryYearKeystrokeMovesTheCalendar) {
    ChooseDate(1997, 6, 8);
    // Each step pairs the calendar year expected after a key with the key itself. The half-typed
    // numbers 2, 20 and 200 are valid years and are taken as such.
    const std::pair<int, const char*> steps[] = {{2, "2"}, {20, "0"}, {200, "0"}, {2001, "1"}};
    TSpinEdit* year = window->year;
    // Selects 1997 so that the first key replaces it rather than extending it.
    QTest::keyClick(year, Qt::Key_A, Qt::ControlModifier);
    for (const auto& [expected, key] : steps) {
        QTest::keyClicks(year, key);
        EXPECT_EQ(window->day->Year(), expected);
        EXPECT_EQ(DueText(), due_after(expected, 6, 8, 0, 28));
    }
    EXPECT_EQ(window->month->ItemIndex(), 5);
    EXPECT_EQ(window->day->Day(), 8);
}

TEST_F(Wiring, ANewYearRecomputesTwice) {
    ChooseDate(1997, 6, 8);
    CountDayChanges();
    QTest::keyClick(window->year, Qt::Key_Up);
    EXPECT_EQ(window->day->Year(), 1998);
    // Only the calendar's change passes through the counted event; the recomputation that
    // change_year makes itself does not.
    EXPECT_EQ(day_changes, 1) << "the calendar's change and then change_year's own";
    EXPECT_EQ(DueText(), due_after(1998, 6, 8, 0, 28));
}

struct IgnoredYear {
    const char* text;
    // The year the calendar is left on: the last one it accepted while the text was typed, not
    // always the one it started with.
    int calendar_year;
};

class IgnoredYears : public test::WindowTest, public ::testing::WithParamInterface<IgnoredYear> {};

TEST_P(IgnoredYears, LeaveTheCalendarAndTheDueDateAsTheyWere) {
    ChooseDate(1997, 6, 8);
    const std::string before = DueText();
    CountDayChanges();
    TypeYear(GetParam().text);
    EXPECT_EQ(window->year->Text(), GetParam().text) << "the field and the calendar may disagree";
    EXPECT_EQ(window->day->Year(), GetParam().calendar_year);
    EXPECT_EQ(DueText(), due_after(GetParam().calendar_year, 6, 8, 0, 28));
    // For the other texts some keys on the way were accepted, so the due date has moved and can
    // only be compared with the calendar's year.
    if (GetParam().calendar_year == 1997) {
        EXPECT_EQ(DueText(), before);
    }
}

// "-5" is typed one key at a time: "-" reads as 0, then "-5"; 40000 passes
// through 4, 40, 400 and 4000 on its way to -25536; 67532 ends as 1996.
INSTANTIATE_TEST_SUITE_P(Years, IgnoredYears,
                         ::testing::Values(IgnoredYear{"", 1997}, IgnoredYear{"-5", 1997},
                                           IgnoredYear{"40000", 4000}, IgnoredYear{"67532", 1996}));

TEST_F(Wiring, SteppingTwentyNinthOfFebruaryIntoACommonYearShowsTheErrorBox) {
    ChooseDate(1996, 2, 29);
    const std::string before = DueText();
    CountDayChanges();
    // The step asks for 29 February 1997, a day that does not exist. Encoding the date fails
    // before the calendar has changed, so no change event follows.
    const test::BoxSeen box = ExpectErrorBox([&] { QTest::keyClick(window->year, Qt::Key_Up); });
    EXPECT_EQ(box.text, "Invalid argument to date encode.");
    EXPECT_EQ(box.title, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, 1);
    EXPECT_EQ(window->year->Text(), "1997") << "the field keeps the text that failed";
    EXPECT_EQ(window->day->Year(), 1996);
    EXPECT_EQ(window->day->Month(), 2);
    EXPECT_EQ(window->day->Day(), 29);
    EXPECT_EQ(DueText(), before) << "not recomputed";
    EXPECT_EQ(day_changes, 0);
    // The program goes on: the window is active again and takes input.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->year, Qt::Key_Down);  // back to 1996: the calendar's own year, ignored
    EXPECT_EQ(window->year->Text(), "1996");
    EXPECT_EQ(DueText(), before);
    // A new day is computed from the calendar, which never left 1996, and shows that the failed
    // step left nothing behind that blocks later input.
    ClickDay(28);
    EXPECT_EQ(DueText(), due_after(1996, 2, 28, 0, 28));
}

TEST_F(Wiring, AFifthYearDigitShowsTheErrorBoxAndTheProgramGoesOn) {
    ChooseDate(1997, 6, 8);
    TypeYear("1000");
    ASSERT_EQ(window->day->Year(), 1000);
    // The fifth digit makes 10000. Unlike 40000 in the IgnoredYears cases it does not turn
    // negative in 16 bits, so it is not dropped silently but reaches the date encoding, which
    // refuses it.
    const test::BoxSeen box = ExpectErrorBox([&] { QTest::keyClick(window->year, Qt::Key_0); });
    EXPECT_EQ(box.text, "Invalid argument to date encode.");
    EXPECT_EQ(window->year->Text(), "10000");
    EXPECT_EQ(window->day->Year(), 1000);
    EXPECT_EQ(DueText(), due_after(1000, 6, 8, 0, 28));
    // The text is back at the calendar's own year, so there is nothing to move and no second
    // error.
    QTest::keyClick(window->year, Qt::Key_Backspace);
    EXPECT_EQ(window->day->Year(), 1000);
    ClickDay(9);
    EXPECT_EQ(DueText(), due_after(1000, 6, 9, 0, 28));
}

// A cycle length the rule cannot hold is refused with the error box, and
// the due date stays; a text that does not convert reads as 0, silently.
struct RefusedCycle {
    const char* name;
    const char* start;  // typed first: no error
    // The one step that must be refused. It has to raise a single change, because the due date is
    // expected to stay as the start text left it.
    std::function<void(TSpinEdit* field)> last;
    const char* shown;  // the field's text after the refused step
    int start_cycle;    // what the start text counts as
};

class RefusedCycles : public test::WindowTest, public ::testing::WithParamInterface<RefusedCycle> {};

TEST_P(RefusedCycles, ShowTheErrorBoxAndKeepTheDueDate) {
    const RefusedCycle& c = GetParam();
    ChooseDate(1996, 9, 1);
    {
        // The recorder lives in its own block so that it is gone before the next step, which must
        // bring up the real box.
        test::ErrorRecorder silent;
        TypeCycle(c.start);
        EXPECT_TRUE(silent.errors.empty());
    }
    const std::string before = DueText();
    // Makes sure that the start text itself was counted; otherwise an unchanged due date
    // afterwards would prove little.
    EXPECT_EQ(before, due_after(1996, 9, 1, 0, c.start_cycle));
    const test::BoxSeen box = ExpectErrorBox([&] { c.last(window->cycle_length); });
    EXPECT_EQ(box.text, "Cycle length must lie between 0 and 65535.");
    EXPECT_EQ(box.title, Application->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(window->cycle_length->Text(), c.shown) << "the field keeps the text that was refused";
    EXPECT_EQ(DueText(), before);
    // The program goes on, and a cycle the rule can hold counts again.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    test::ErrorRecorder silent;
    // Both the "3" and the full "30" are in range, so no key on the way may raise an error.
    TypeCycle("30");
    EXPECT_TRUE(silent.errors.empty());
    EXPECT_EQ(DueText(), "Mon 09, Jun 1997");
}

// Makes an action that presses one key. The key is captured by value because the returned action
// outlives this call.
const auto key = [](Qt::Key k) { return [k](TSpinEdit* field) { QTest::keyClick(field, k); }; };

// "-" alone does not convert and reads as 0; the next key makes -1.
INSTANTIATE_TEST_SUITE_P(
    Cycles, RefusedCycles,
    ::testing::Values(RefusedCycle{"MinusOneTyped", "-", key(Qt::Key_1), "-1", 0},
                      RefusedCycle{"DownFromZero", "0", key(Qt::Key_Down), "-1", 0},
                      RefusedCycle{"SixDigits", "6553", key(Qt::Key_6), "65536", 6553},
                      RefusedCycle{"UpFromTheLongest", "65535", key(Qt::Key_Up), "65536", 65535},
                      RefusedCycle{"Pasted", "28",
                                   [](TSpinEdit* field) {
                                       // Typed by hand, "-28" would already be refused at "-2";
                                       // pasting makes it one change from 28 to -28.
                                       QGuiApplication::clipboard()->setText("-28");
                                       field->selectAll();
                                       QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                                   },
                                   "-28", 28}),
    test::CaseName());

TEST_F(Wiring, ARefusedCycleLengthRefusesEveryLmpRecomputationButNotConception) {
    ChooseDate(1996, 9, 1);
    // The "-" reads as 0 and is computed, and only the "1" is refused. That is why the due date
    // below is the one for a cycle of 0.
    ExpectErrorBox([&] { TypeCycle("-1"); });
    const std::string cycle_zero = due_after(1996, 9, 1, 0, 0);
    ASSERT_EQ(DueText(), cycle_zero);
    // A new day is taken by the calendar, but the due date is not recomputed.
    const test::BoxSeen box = ExpectErrorBox([&] { ClickDay(2); });
    EXPECT_EQ(box.text, "Cycle length must lie between 0 and 65535.");
    EXPECT_EQ(window->day->Day(), 2);
    EXPECT_EQ(DueText(), cycle_zero);
    // The conception date does not use the cycle length.
    {
        test::ErrorRecorder silent;
        PickReference(1);
        EXPECT_TRUE(silent.errors.empty());
    }
    // The cycle passed here does not matter for a conception date; the refused -1 is still in the
    // hidden field.
    EXPECT_EQ(DueText(), due_after(1996, 9, 2, 1, 0));
    // Going back to LMP brings the refused cycle into use again. The group and the caption have
    // changed by the time the recomputation fails, while the due date still shows the conception
    // result.
    ExpectErrorBox([&] { PickReference(0); });
    EXPECT_TRUE(window->GroupBox1->isVisible());
    EXPECT_EQ(window->LblTitle->Caption(), " First Day Last Menstrual Period ");
    EXPECT_EQ(DueText(), due_after(1996, 9, 2, 1, 0));
}

TEST_F(Wiring, TheCycleLengthsAtTheEndsOfTheRangeAreTaken) {
    ChooseDate(1996, 9, 1);
    // Stays in place for the whole test, so an error from any key on the way, such as 6, 65, 655
    // or 6553, would be noticed at the end.
    test::ErrorRecorder silent;
    for (const int cycle : {0, 65535}) {
        TypeCycle(QString::number(cycle));
        EXPECT_EQ(DueText(), due_after(1996, 9, 1, 0, cycle));
    }
    // (65535 - 28) / 2 rounds down to 32753 days after Sun 08 June 1997.
    EXPECT_EQ(DueText(), "Sun 09, Feb 2087");
    // A text that does not convert reads as 0, without a word; so does a
    // number past the 32-bit range.
    TypeCycle("5-");
    EXPECT_EQ(DueText(), due_after(1996, 9, 1, 0, 0));
    // Puts a different due date on show first, so that the check after the paste cannot pass on
    // the result left by "5-".
    TypeCycle("28");
    // One more than a signed 32-bit number can hold. It is pasted whole because typing it would
    // pass through numbers above 65535, which are refused with an error.
    QGuiApplication::clipboard()->setText("2147483648");
    window->cycle_length->selectAll();
    QTest::keyClick(window->cycle_length, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window->cycle_length->Text(), "2147483648");
    EXPECT_EQ(DueText(), due_after(1996, 9, 1, 0, 0));
    EXPECT_TRUE(silent.errors.empty());
}

TEST_F(Wiring, TabVisitsTheControlsInOrderAndSkipsTheHiddenCycle) {
    // The order follows the tab numbers of the window, with each group box standing for the
    // control inside it, and ends on the calendar again to show that it wraps round.
    const std::vector<QWidget*> lmp_order = {window->day,    window->year,     window->month, window->cycle_length,
                                             window->CmbRef, window->Due_date, window->Memo1, window->day};
    window->day->setFocus();
    for (std::size_t i = 1; i < lmp_order.size(); ++i) {
        // The key goes to whichever control has the focus at that moment, so one wrong stop also
        // shifts those after it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), lmp_order[i]) << "stop " << i;
    }
    PickReference(1);
    // Picking the reference moved the focus to its list, so the walk has to be started again from
    // the calendar.
    window->day->setFocus();
    const std::vector<QWidget*> conception_order = {window->year, window->month, window->CmbRef, window->Due_date};
    for (QWidget* expected : conception_order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->CmbRef);
}

TEST_F(Wiring, HidingTheCycleWhileItHasTheFocusLeavesNoFocusedControl) {
    window->cycle_length->setFocus();
    ASSERT_TRUE(window->cycle_length->hasFocus());
    // Picked with the keyboard from the reference list would move the
    // focus there first; the handler is what hides the group.
    window->CmbRef->SetItemIndex(1);
    window->CmbRefChange(window->CmbRef);
    // The focus does not pass on to a neighbour when the group disappears; no control has it until
    // something is clicked or focused.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// Alt+F4 closes the window whichever control has the focus, also where no
// window manager would; F4 alone, or Alt+F4 in an open list, does not.
TEST_F(Wiring, AltF4ClosesTheWindowFromAnyControl) {
    for (QWidget* focus : {static_cast<QWidget*>(window->day), static_cast<QWidget*>(window->year),
                           static_cast<QWidget*>(window->month), static_cast<QWidget*>(window->Memo1)}) {
        // The previous round closed the window. Closing only hides it, so the same object can be
        // shown again.
        window->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        focus->setFocus();
        // Pressed first, while the window is still open, so that the closing below can be put down
        // to Alt.
        QTest::keyClick(focus, Qt::Key_F4);
        EXPECT_TRUE(window->isVisible()) << "F4 alone";
        QTest::keyClick(focus, Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(window->isVisible()) << focus->objectName().toStdString();
    }
    window->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->month->showPopup();
    QWidget* list = window->month->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The key is sent to the list and not to the combo box, because an open list is a window of
    // its own.
    QTest::keyClick(list, Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible()) << "the open list's own window";
    // Closes the list before the fixture destroys the window.
    window->month->hidePopup();
}

TEST_F(Wiring, TheReferenceListPicksByKeyboard) {
    window->CmbRef->setFocus();
    // On a closed list the arrow keys change the selection directly, so the handler has to react
    // without the list ever being opened.
    QTest::keyClick(window->CmbRef, Qt::Key_Down);
    EXPECT_EQ(window->CmbRef->ItemIndex(), 1);
    EXPECT_FALSE(window->GroupBox1->isVisible());
    // The calendar still stands on today, so only the rule changes: 266 days now, and 280 again
    // once Up goes back to LMP.
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, today() + 266));
    QTest::keyClick(window->CmbRef, Qt::Key_Up);
    EXPECT_TRUE(window->GroupBox1->isVisible());
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, today() + 280));
}

}  // namespace
}  // namespace gestavo
