// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: a month calendar with month and year fields, the
// reference kind, the cycle length and the due date.
#pragma once

#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/forms.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"

namespace gestavo {

class TFrmSetup : public TForm {
public:
    TFrmSetup();
    const char* ClassName() const override { return "TFrmSetup"; }

    TCalendar* day = nullptr;
    TSpinEdit* year = nullptr;
    TComboBox* month = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* LblTitle = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TLabel* Label2 = nullptr;
    TSpinEdit* cycle_length = nullptr;
    TLabel* Label6 = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TComboBox* CmbRef = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    TEdit* Due_date = nullptr;
    TMemo* Memo1 = nullptr;
    TLabel* Label3 = nullptr;

    void change_year(TObject* Sender);
    void change_month(TObject* Sender);
    void set_date(TObject* Sender);
    void FormCreate(TObject* Sender);
    void CmbRefChange(TObject* Sender);
    void dayChange(TObject* Sender);
    void cycle_lengthChange(TObject* Sender);

private:
    // Shows or hides the cycle length and names the reference date by the
    // selected reference kind.
    void show_reference_kind();
};

// Recomputes the due date from the window's controls.
void update_due_date(TFrmSetup* window);

extern TFrmSetup* FrmSetup;

}  // namespace gestavo
