// SPDX-License-Identifier: GPL-3.0-or-later
// The whole definition reader on arbitrary bytes: parse, create the
// controls, set their properties, bind their events, scale, build the tab
// chain, run the creation handler. On Qt's offscreen platform, with one
// application object for the whole run.
//
// The form class names itself TFrmSetup and publishes some of the main
// window's fields and all of its handler names, so the program's own
// definition is a valid seed and the fuzzer works from there. A read error
// is a gestavo::Exception and is caught here; anything else (a crash, a
// sanitizer report, another exception type, an error reported through the
// application's error report) is a finding. A form that loads and is small
// is also shown, laid out and painted once, then destroyed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "classlib/application.h"
#include "classlib/calendar.h"
#include "classlib/combobox.h"
#include "classlib/errors.h"
#include "classlib/forms.h"
#include "classlib/spinedit.h"
#include "classlib/stdctrls.h"

namespace {

using namespace gestavo;

class FuzzForm : public TForm {
public:
    FuzzForm() {
        PublishField("day", day);
        PublishField("year", year);
        PublishField("month", month);
        PublishField("Due_date", Due_date);
        for (const char* name :
             {"change_year", "change_month", "set_date", "FormCreate", "CmbRefChange", "dayChange", "cycle_lengthChange"})
            PublishMethod(name, &FuzzForm::Handler);
    }
    const char* ClassName() const override { return "TFrmSetup"; }

    // Reads what the fields hold, as the window's handlers do; nothing in
    // it can fail.
    void Handler(TObject*) {
        if (day) (void)day->Day();
        if (year) (void)year->Value();
        if (month) (void)month->ItemIndex();
    }

    TCalendar* day = nullptr;
    TSpinEdit* year = nullptr;
    TComboBox* month = nullptr;
    TEdit* Due_date = nullptr;
};

// Shown and painted only when the whole window stays this small, so that a
// definition asking for a huge window costs no huge image.
constexpr int kMaxPaintedSize = 1024;

bool small_enough(const TForm& form) {
    if (form.width() > kMaxPaintedSize || form.height() > kMaxPaintedSize) return false;
    for (const TControl* control : form.Components())
        if (control->Width() > kMaxPaintedSize || control->Height() > kMaxPaintedSize) return false;
    return true;
}

// No error may reach the error report: the reader's errors are thrown to
// the caller of LoadFromText.
class AbortOnError final : public ErrorSink {
public:
    void Report(const ErrorInfo& error) override {
        std::fprintf(stderr, "an error reached the error report: %s: %s (%s)\n", error.class_name.c_str(),
                     error.message.c_str(), error.location.c_str());
        std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_form_reader";
    static char* argv[] = {name, nullptr};
    // Lives for the whole run; the fuzzer ends the process itself.
    auto* application = new TApplication(argc, argv, {});
    static AbortOnError abort_on_error;
    application->SetErrorSinkForTesting(&abort_on_error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto form = std::make_unique<FuzzForm>();
    bool loaded = false;
    try {
        form->LoadFromText(text);
        loaded = true;
    } catch (const gestavo::Exception& e) {
        if (e.class_name().empty() || e.message().empty()) {
            std::fprintf(stderr, "a read error without class or message\n");
            std::abort();
        }
    }
    if (loaded && small_enough(*form)) {
        form->Show();
        QCoreApplication::processEvents();
        QImage image(form->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        form->render(&image);
        form->hide();
    }
    form.reset();
    QCoreApplication::processEvents();
    return 0;
}
