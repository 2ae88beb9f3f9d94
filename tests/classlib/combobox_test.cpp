// SPDX-License-Identifier: GPL-3.0-or-later
#include "classlib/combobox.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include "tests/support/test_support.h"

namespace gestavo {
namespace {

using test::ChangeLog;

// Builds a list value of the kind the "Items" property takes. The order is kept, so an item's
// place is its entry index: "January" is 0 and "May" is 4 in the twelve-month list.
DefValue list_of(std::initializer_list<const char*> items) {
    DefValue v;
    v.kind = DefValue::Kind::List;
    for (const char* item : items) v.items.push_back(test::text(item));
    return v;
}

// Gives each test a fresh, focused box with the twelve months, run once for each style the suite
// is instantiated with. The box is a child of `host`, which owns it, so `combo` is a plain pointer
// that nothing here deletes.
class ComboBoxTest : public ::testing::TestWithParam<TComboBoxStyle> {
protected:
    void SetUp() override {
        combo = new TComboBox(&host);
        combo->SetStyle(GetParam());
        combo->setGeometry(10, 10, 103, 24);
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->SetProperty("Items", list_of({"January", "February", "March", "April", "May", "June", "July",
                                            "August", "September", "October", "November", "December"}));
        // Attached only after the items are in, so whatever filling the list may raise is not in
        // the log and each test starts counting from zero.
        combo->OnChange = log.handler();
        host.ShowActive();
        combo->setFocus();
    }
    // Opens the list and clicks entry `index`.
    void PickWithMouse(int index) {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The view has its final size and row positions only once its window is on the screen, and
        // the rectangle read next depends on them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        // A failed ASSERT returns from this helper only. The calling test runs on and reports its
        // own failures after this one.
        ASSERT_TRUE(rect.isValid()) << "entry " << index << " is not shown";
        // Rows are laid out in the viewport's coordinates and the viewport receives the mouse
        // events, so the click goes there and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        // The list may close only after further events are handled, so this polls until it is
        // gone; a second pick then starts from a closed list.
        QTRY_VERIFY(!view->window()->isVisible());
    }

    test::Host host;
    TComboBox* combo = nullptr;
    ChangeLog log;
};

TEST_P(ComboBoxTest, ItemsLeaveNothingSelected) {
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_P(ComboBoxTest, SettingTheIndexFromTheProgramRaisesNothing) {
    // Indexes count from 0, so 3 is the fourth month, April; -1 stands for no entry. Neither call
    // may reach the handler.
    combo->SetItemIndex(3);
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(combo->Text(), "April");
    combo->SetItemIndex(-1);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(log.count(), 0);
}

TEST_P(ComboBoxTest, EachPickByMouseRaisesOnceAfterTheFieldShowsIt) {
    std::string shown;
    // Replaces the fixture's handler with one that also notes the text at the moment of the call.
    // Reading the text after the pick would not show whether the field changed before or after the
    // event.
    combo->OnChange = [&](TObject* sender) {
        log.senders.push_back(sender);
        shown = combo->Text();
    };
    PickWithMouse(4);
    EXPECT_EQ(combo->ItemIndex(), 4);
    EXPECT_EQ(shown, "May");
    // Stops the test here on a wrong count, because the next line reads the first sender and needs
    // it to exist.
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.senders[0], combo);
    // The index stays 4, yet the count goes from 1 to 2: the event marks a pick by the user, not a
    // change of the index.
    PickWithMouse(4);  // the same entry again
    EXPECT_EQ(log.count(), 2);
}

TEST_P(ComboBoxTest, KeysThatMoveTheSelectionRaiseOnce) {
    combo->SetItemIndex(0);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(combo->Text(), "February");
    EXPECT_EQ(log.count(), 1);
    QTest::keyClick(combo, Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Up);  // already at the top: no pick
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(log.count(), 2);
    // From entry 0 the key lands on 7, the last of the first eight entries, which is as many as
    // the open list shows. It counts as one pick, however many entries it passes.
    QTest::keyClick(combo, Qt::Key_PageDown);
    EXPECT_EQ(combo->ItemIndex(), 7);
    EXPECT_EQ(log.count(), 3);
}

TEST_P(ComboBoxTest, TheWheelPicksNothing) {
    combo->SetItemIndex(2);
    // An angle of -120 is one notch towards the user, which would move a plain QComboBox on to the
    // next entry. Here entry 2 must stay.
    QWheelEvent wheel(QPointF(10, 10), combo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered directly and handled before the call returns, so the checks can follow at once.
    QApplication::sendEvent(combo, &wheel);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(log.count(), 0);
}

TEST_P(ComboBoxTest, AnOpenListShowsAtMostEightRows) {
    EXPECT_EQ(combo->maxVisibleItems(), 8);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const int row = view->sizeHintForRow(0);
    // Twelve entries do not fit in eight rows, so the list has to scroll. The height may be 2
    // pixels off either way: with rows of 20 pixels, anything from 158 to 162 passes.
    EXPECT_LE(view->viewport()->height(), row * 8 + 2);
    EXPECT_GE(view->viewport()->height(), row * 8 - 2);
    combo->hidePopup();
}

// The box paints from a kept picture of itself over what lies beneath it:
// a new entry repaints neither the window nor the group box beneath, and
// each state (entry, focus, pointer over it, palette, window active or
// not) shows as in a window where the box is first painted in that state.
class ComboBoxPictureTest : public ::testing::TestWithParam<TComboBoxStyle> {
protected:
    struct Window {
        // The order of these members matters. They are destroyed from last to first, so the box
        // goes before its group box and both go before the host. In another order a parent would
        // delete a child that is itself a member, and it would be destroyed twice.
        test::Host host;
        QGroupBox box{QStringLiteral(" Month "), &host};
        QLineEdit other{&host};
        TComboBox combo{&box};
        Window(TComboBoxStyle style, int index) {
            // In pixels, as the definitions give fonts.
            QFont font = host.font();
            font.setPixelSize(13);
            host.setFont(font);
            // This edit holds the focus in the states where the box does not, and a blinking
            // cursor in it would make two pictures differ by chance.
            other.setReadOnly(true);
            host.resize(220, 120);
            box.setGeometry(10, 4, 165, 70);
            other.setGeometry(10, 80, 60, 24);
            combo.SetStyle(style);
            combo.setGeometry(19, 23, 103, 24);
            combo.setFocusPolicy(Qt::StrongFocus);
            combo.SetProperty("Items", list_of({"January", "February", "March"}));
            combo.SetItemIndex(index);
            // No text cursor, which blinks.
            if (combo.lineEdit()) combo.lineEdit()->setReadOnly(true);
        }
    };
    struct State {
        bool focus = false, pointer = false, recoloured = false;
    };
    // Brings a window into one state, whatever state it was in before: each of the three settings
    // is applied both ways, so nothing carries over from the last state.
    void Put(Window& w, const State& state) {
        // An empty palette takes back the colours set earlier, and the window follows the
        // application's palette again.
        w.host.setPalette(state.recoloured ? recoloured : QPalette());
        (state.focus ? static_cast<QWidget&>(w.combo) : w.other).setFocus();
        if (state.pointer) QTest::mouseMove(&w.combo, QPoint(10, 10));
        else QTest::mouseMove(&w.host, QPoint(200, 110));
        // Lets the focus, pointer and palette changes and the repaints they ask for take effect
        // before a picture is taken.
        QCoreApplication::processEvents();
    }
    // Beside the window under test: a grab shows what lies on top.
    QImage Fresh(int index, const State& state) {
        Window made(GetParam(), index);
        // The windows are 220 pixels wide and the other one stands at 0, so starting at 300 keeps
        // them from covering each other.
        made.host.move(300, 0);
        made.host.ShowActive();
        Put(made, state);
        return test::shown(&made.host);
    }
    // Differs from the application's palette in two roles: Window, seen beneath the box, and
    // Button. Without a group named, setColor sets the role for active, inactive and disabled
    // alike.
    QPalette recoloured = [] {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
        palette.setColor(QPalette::Button, QColor(0x90, 0x60, 0x30));
        return palette;
    }();
};

TEST_P(ComboBoxPictureTest, EachStateShowsAsAFirstPaintShowsIt) {
    Window changed(GetParam(), 0);
    changed.host.move(0, 0);
    changed.host.ShowActive();
    Put(changed, {});
    // Counting starts after the window's first paints are done, so only repaints caused by the new
    // entry are seen.
    test::PaintCount box_paints(&changed.box);
    test::PaintCount host_paints(&changed.host);
    changed.combo.SetItemIndex(1);
    QCoreApplication::processEvents();
    // Read before Fresh opens its window, which takes the activation away from this one and may
    // repaint it.
    EXPECT_EQ(box_paints.paints, 0) << "nothing beneath the box repaints";
    EXPECT_EQ(host_paints.paints, 0);
    const QImage first = test::shown(&changed.host);
    EXPECT_TRUE(first == Fresh(1, {}));
    // The last state is the resting one again, which shows that no picture from an earlier state
    // is left behind.
    for (const State& state : {State{true}, State{false, true}, State{true, true}, State{false, false, true},
                               State{true, false, true}, State{}}) {
        SCOPED_TRACE(testing::Message() << "focus " << state.focus << ", pointer " << state.pointer
                                        << ", recoloured " << state.recoloured);
        // The index is 1 when the loop starts and again after each state, so going to 2 and back
        // to 1 makes every set a real change of entry.
        for (int index : {2, 1}) {
            // Active again after the other window's first paint.
            changed.host.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&changed.host));
            // The state comes first and the entry changes within it, so the picture must be
            // renewed for an entry that was not there when the state began.
            Put(changed, state);
            changed.combo.SetItemIndex(index);
            QCoreApplication::processEvents();
            const QImage shown = test::shown(&changed.host);
            EXPECT_TRUE(shown == Fresh(index, state)) << "entry " << index;
        }
    }
    // The window no longer active: its palette's other group, as a window
    // first painted while another is active shows it.
    QPalette inactive_palette = QApplication::palette();
    // Only the inactive group's button colour is changed, so a difference between the next two
    // pictures comes from the activation alone.
    inactive_palette.setColor(QPalette::Inactive, QPalette::Button, QColor(0x40, 0x90, 0x40));
    changed.host.setPalette(inactive_palette);
    changed.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&changed.host));
    QCoreApplication::processEvents();
    const QImage active = test::shown(&changed.host);
    QWidget elsewhere;
    elsewhere.setGeometry(600, 400, 50, 50);  // away from the windows
    const auto activate_elsewhere = [&] {
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        QCoreApplication::processEvents();
    };
    activate_elsewhere();
    const QImage inactive = test::shown(&changed.host);
    // Were the two pictures equal, the comparisons after this would pass even for a box that
    // ignores the window's activation.
    EXPECT_FALSE(inactive == active);
    {
        // Entry 1 is the one the loop left in the other window, so the two can be compared.
        Window made(GetParam(), 1);
        made.host.move(300, 0);
        made.host.setPalette(inactive_palette);
        made.host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&made.host));
        // Showing the new window may have made it active, so the activation is moved away again
        // before the picture is taken.
        activate_elsewhere();
        EXPECT_TRUE(test::shown(&made.host) == inactive);
    }
    changed.host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&changed.host));
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shown(&changed.host) == active) << "active again, as before";
}

INSTANTIATE_TEST_SUITE_P(Styles, ComboBoxPictureTest,
                         ::testing::Values(TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList),
                         [](const auto& info) {
                             // The returned name becomes part of the test's name, so it may hold
                             // only letters, digits and underscores and must differ for each
                             // style.
                             return info.param == TComboBoxStyle::csDropDown ? "DropDown" : "DropDownList";
                         });

INSTANTIATE_TEST_SUITE_P(Styles, ComboBoxTest,
                         ::testing::Values(TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList),
                         [](const auto& info) {
                             return info.param == TComboBoxStyle::csDropDown ? "DropDown" : "DropDownList";
                         });

// Adds nothing but a name. Parameters are given per fixture name, so tests under this one can run
// with the editable style alone, without running those of ComboBoxTest again.
class EditableComboBoxTest : public ComboBoxTest {};

TEST_P(EditableComboBoxTest, EveryEditOfTheTextRaisesOnce) {
    combo->SetText("September");
    // A text set by the program selects no entry even where it names one; typing a whole name does
    // select it, as a later test shows.
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "September");
    EXPECT_EQ(log.count(), 0);
    // With everything selected, the first key replaces the old text: the three keys of "Mar" give
    // three events, and Backspace makes the fourth.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Mar");
    EXPECT_EQ(combo->Text(), "Mar") << "no completion";
    EXPECT_EQ(log.count(), 3);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(log.count(), 4);
}

// Ends the typing of a text that names an entry. None of these is an edit
// or a pick: the text, the selection and the change count stay.
struct EndOfTyping {
    const char* name;
    std::function<void(TComboBox* combo, QLineEdit* next)> finish;
};

// An entry picked by a key and the editor's text cursor, shown steady
// again, go into one repaint at the press; the release repaints nothing.
TEST_P(EditableComboBoxTest, AKeyThatPicksRepaintsOnceAtItsPressAndNotAtItsRelease) {
    combo->SetItemIndex(0);
    const test::KeyPaints pick = test::paints_of_key(combo, combo->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(combo->Text(), "February");
    EXPECT_GE(pick.press, 1);
    EXPECT_EQ(pick.release, 0);
    // A key typed into the text leaves its release to the editor.
    EXPECT_GT(test::paints_of_key(combo, combo->lineEdit(), Qt::Key_X).release, 0);
}

class EditableComboBoxEnd : public ComboBoxTest {};

TEST_P(EditableComboBoxEnd, TypingAnEntrysNameThenLeavingRaisesOncePerKeyOnly) {
    QLineEdit next(&host);
    next.setGeometry(10, 60, 100, 24);
    next.show();
    for (const EndOfTyping& end : {
             EndOfTyping{"Enter", [](TComboBox* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Return); }},
             EndOfTyping{"keypad Enter", [](TComboBox* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Enter); }},
             EndOfTyping{"Tab", [](TComboBox* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Tab); }},
             EndOfTyping{"a click outside",
                         [](TComboBox*, QLineEdit* n) { QTest::mouseClick(n, Qt::LeftButton, {}, QPoint(5, 5)); }},
             EndOfTyping{"Enter, then Tab",
                         [](TComboBox* c, QLineEdit*) {
                             QTest::keyClick(c, Qt::Key_Return);
                             QTest::keyClick(c, Qt::Key_Tab);
                         }},
         }) {
        SCOPED_TRACE(end.name);
        // Each round starts over from "January", since the one before left "march" in the field
        // and may have moved the focus to `next`.
        combo->SetItemIndex(0);
        combo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(combo->hasFocus());
        log.senders.clear();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo, "mar");
        // The field reads "mar" by now, but the index is still that of January. Only the fifth
        // letter completes a name and moves it to 2.
        EXPECT_EQ(combo->ItemIndex(), 0) << "a part of a name selects nothing";
        QTest::keyClicks(combo, "ch");
        EXPECT_EQ(log.count(), 5);
        EXPECT_EQ(combo->ItemIndex(), 2) << "the whole name, in any case, selects its entry";
        EXPECT_EQ(combo->Text(), "march") << "the text stays as typed";
        end.finish(combo, &next);
        EXPECT_EQ(log.count(), 5) << "no event after the last key";
        EXPECT_EQ(combo->Text(), "march");
        EXPECT_EQ(combo->ItemIndex(), 2);
    }
    EXPECT_TRUE(next.hasFocus()) << "Tab and the click took the focus away";
}

TEST_P(EditableComboBoxEnd, OpeningTheListAfterTypingPicksOnlyWhatIsClicked) {
    combo->SetItemIndex(0);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "March");
    ASSERT_EQ(log.count(), 5);
    // Typing has raised five events and already selected entry 2. The click adds the sixth; if
    // opening the list counted the typed name as a pick, there would be seven.
    PickWithMouse(4);
    EXPECT_EQ(combo->Text(), "May");
    EXPECT_EQ(combo->ItemIndex(), 4);
    EXPECT_EQ(log.count(), 6);
}

TEST_P(EditableComboBoxEnd, EnterInTheOpenListPicksTheHighlightedEntryOnce) {
    combo->SetItemIndex(1);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // Moves only the highlight, from entry 1 to 2, and raises nothing: the single event counted
    // below belongs to Enter.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->window()->isVisible());
    EXPECT_EQ(combo->Text(), "March");
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(log.count(), 1);
    // Enter again, now in the field, picks nothing.
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(log.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Editable, EditableComboBoxTest, ::testing::Values(TComboBoxStyle::csDropDown));
INSTANTIATE_TEST_SUITE_P(Editable, EditableComboBoxEnd, ::testing::Values(TComboBoxStyle::csDropDown));

class ListOnlyComboBoxTest : public ComboBoxTest {};

TEST_P(ListOnlyComboBoxTest, TypingPicksTheNextEntryWithThatLetter) {
    combo->SetItemIndex(0);
    // The search begins after the current entry, so from January the letter finds June (5), not
    // January itself.
    QTest::keyClick(combo, Qt::Key_J);
    EXPECT_EQ(combo->Text(), "June");
    // The same letter again moves on to July (6); the two keys are not read together as the start
    // of a name.
    QTest::keyClick(combo, Qt::Key_J);
    EXPECT_EQ(combo->Text(), "July");
    QTest::keyClick(combo, Qt::Key_Q);  // no entry: no pick
    EXPECT_EQ(combo->Text(), "July");
    EXPECT_EQ(log.count(), 2);
    EXPECT_FALSE(combo->isEditable());
}

INSTANTIATE_TEST_SUITE_P(ListOnly, ListOnlyComboBoxTest, ::testing::Values(TComboBoxStyle::csDropDownList));

}  // namespace
}  // namespace gestavo
