// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Setupdlg.h"

#include <cstdint>
#include <limits>

#include "engine/due_date.h"
#include "engine/errors.h"

namespace gestavo {

TFrmSetup* FrmSetup = nullptr;

namespace {

// The longest cycle length the due-date rule can hold.
constexpr std::int32_t kLongestCycleDays = std::numeric_limits<std::uint16_t>::max();

}  // namespace

TFrmSetup::TFrmSetup() {
    PublishField("day", day);
    PublishField("year", year);
    PublishField("month", month);
    PublishField("Bevel1", Bevel1);
    PublishField("LblTitle", LblTitle);
    PublishField("GroupBox1", GroupBox1);
    PublishField("Label2", Label2);
    PublishField("cycle_length", cycle_length);
    PublishField("Label6", Label6);
    PublishField("GroupBox2", GroupBox2);
    PublishField("CmbRef", CmbRef);
    PublishField("GroupBox3", GroupBox3);
    PublishField("Due_date", Due_date);
    PublishField("Memo1", Memo1);
    PublishField("Label3", Label3);

    PublishMethod("change_year", &TFrmSetup::change_year);
    PublishMethod("change_month", &TFrmSetup::change_month);
    PublishMethod("set_date", &TFrmSetup::set_date);
    PublishMethod("FormCreate", &TFrmSetup::FormCreate);
    PublishMethod("CmbRefChange", &TFrmSetup::CmbRefChange);
    PublishMethod("dayChange", &TFrmSetup::dayChange);
    PublishMethod("cycle_lengthChange", &TFrmSetup::cycle_lengthChange);
}

void update_due_date(TFrmSetup* window) {
    const TCalendar* calendar = window->day;
    const int kind = window->CmbRef->ItemIndex();
    const std::int32_t cycle = window->cycle_length->Value();
    // The rule holds the cycle length in 16 bits: a longer or negative one
    // would wrap round (-1 would count as 65535 days) and move the due date
    // by decades. It is refused, and the shown due date stays. The
    // conception date does not use the cycle length.
    if (kind == kReferenceLmp && (cycle < 0 || cycle > kLongestCycleDays))
        throw EConvertError("Cycle length must lie between 0 and 65535");
    // Rendered on the stack: the only allocation is the new text itself.
    char text[kMaxRenderedLength];
    const std::size_t length = due_date_text_to(
        text, static_cast<std::uint16_t>(calendar->Year()), static_cast<std::uint16_t>(calendar->Month()),
        static_cast<std::uint16_t>(calendar->Day()), kind, cycle);
    window->Due_date->SetText(QString::fromLatin1(text, static_cast<qsizetype>(length)));
}

void TFrmSetup::show_reference_kind() {
    const bool lmp = CmbRef->ItemIndex() == kReferenceLmp;
    GroupBox1->SetVisible(lmp);
    LblTitle->SetCaption(lmp ? " First Day Last Menstrual Period " : " Conception Date ");
}

void TFrmSetup::FormCreate(TObject*) {
    CmbRef->SetItemIndex(0);
}

void TFrmSetup::set_date(TObject*) {
    month->SetItemIndex(day->Month() - 1);
    year->SetValue(day->Year());
    show_reference_kind();
    update_due_date(this);
}

void TFrmSetup::change_year(TObject*) {
    // The field holds 32 bits; the calendar's year is 16 bits, signed.
    day->SetYear(static_cast<std::int16_t>(static_cast<std::uint16_t>(year->Value())));
    update_due_date(this);
}

void TFrmSetup::change_month(TObject*) {
    // Day 1 first, so that no month can be too short for the held day.
    day->SetDay(1);
    const int index = month->ItemIndex();
    day->SetMonth(static_cast<std::int16_t>(index < 0 ? 1 : index + 1));
    update_due_date(this);
}

void TFrmSetup::CmbRefChange(TObject*) {
    show_reference_kind();
    update_due_date(this);
}

void TFrmSetup::dayChange(TObject*) {
    update_due_date(this);
}

void TFrmSetup::cycle_lengthChange(TObject*) {
    update_due_date(this);
}

}  // namespace gestavo
