#include "classlib/combobox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

#include "tests/support/test_support.h"

namespace gestavo {
namespace {

using test::ChangeLog;

DefValue list_of(std::initializer_list<const char*> items) {
    DefValue v;
    v.kind = DefValue::Kind::List;
    for (const char* item : items) v.items.push_back(test::text(item));
    return v;
}

class ComboBoxTest : public ::testing::TestWithParam<TComboBoxStyle> {
protected:
    void SetUp() override {
        combo = new TComboBox(&host);
        combo->SetStyle(GetParam());
        combo->setGeometry(10, 10, 103, 24);
        combo->setFocusPolicy(Qt::StrongFocus);
        combo->SetProperty("Items", list_of({"January", "February", "March", "April", "May", "June", "July",
                                            "August", "September", "October", "November", "December"}));
        combo->OnChange = log.handler();
        host.ShowActive();
        combo->setFocus();
    }
    // Opens the list and clicks entry `index`.
    void PickWithMouse(int index) {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect rect = view->visualRect(view->model()->index(index, 0));
        ASSERT_TRUE(rect.isValid()) << "entry " << index << " is not shown";
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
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
    combo->SetItemIndex(3);
    EXPECT_EQ(combo->ItemIndex(), 3);
    EXPECT_EQ(combo->Text(), "April");
    combo->SetItemIndex(-1);
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(log.count(), 0);
}

TEST_P(ComboBoxTest, EachPickByMouseRaisesOnceAfterTheFieldShowsIt) {
    std::string shown;
    combo->OnChange = [&](TObject* sender) {
        log.senders.push_back(sender);
        shown = combo->Text();
    };
    PickWithMouse(4);
    EXPECT_EQ(combo->ItemIndex(), 4);
    EXPECT_EQ(shown, "May");
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.senders[0], combo);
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
    QTest::keyClick(combo, Qt::Key_PageDown);
    EXPECT_EQ(combo->ItemIndex(), 7);
    EXPECT_EQ(log.count(), 3);
}

TEST_P(ComboBoxTest, TheWheelPicksNothing) {
    combo->SetItemIndex(2);
    QWheelEvent wheel(QPointF(10, 10), combo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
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
    EXPECT_LE(view->viewport()->height(), row * 8 + 2);
    EXPECT_GE(view->viewport()->height(), row * 8 - 2);
    combo->hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Styles, ComboBoxTest,
                         ::testing::Values(TComboBoxStyle::csDropDown, TComboBoxStyle::csDropDownList),
                         [](const auto& info) {
                             return info.param == TComboBoxStyle::csDropDown ? "DropDown" : "DropDownList";
                         });

class EditableComboBoxTest : public ComboBoxTest {};

TEST_P(EditableComboBoxTest, EveryEditOfTheTextRaisesOnce) {
    combo->SetText("September");
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "September");
    EXPECT_EQ(log.count(), 0);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, "Mar");
    EXPECT_EQ(combo->Text(), "Mar") << "no completion";
    EXPECT_EQ(log.count(), 3);
    QTest::keyClick(combo, Qt::Key_Backspace);
    EXPECT_EQ(log.count(), 4);
}

INSTANTIATE_TEST_SUITE_P(Editable, EditableComboBoxTest, ::testing::Values(TComboBoxStyle::csDropDown));

class ListOnlyComboBoxTest : public ComboBoxTest {};

TEST_P(ListOnlyComboBoxTest, TypingPicksTheNextEntryWithThatLetter) {
    combo->SetItemIndex(0);
    QTest::keyClick(combo, Qt::Key_J);
    EXPECT_EQ(combo->Text(), "June");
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
