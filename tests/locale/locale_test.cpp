// SPDX-License-Identifier: GPL-3.0-or-later
// The main window under the regional settings that LC_ALL names: only the
// separator that the spin fields take follows them. The due date keeps its
// English names and Western digits, the layout stays left to right, and the
// error texts stay the program's own.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <langinfo.h>

#include <QKeyEvent>

#include "tests/ui/window_fixture.h"

namespace gestavo {
namespace {

using test::due_after;

struct Region {
    const char* name;       // as LC_ALL gives it
    const char* separator;  // the decimal separator of its numbers
    std::vector<const char*> refused;  // other separators, which it refuses
};

// The Egyptian locale writes its numbers with Western digits and ".";
// the Arabic separator "٫" is not its own.
const Region kRegions[] = {
    {"de_DE.UTF-8", ",", {"."}},
    {"he_IL.UTF-8", ".", {","}},
    {"ar_EG.UTF-8", ".", {",", "\u066b"}},
};

const Region* current_region() {
    const char* lc_all = std::getenv("LC_ALL");
    if (!lc_all) return nullptr;
    for (const Region& region : kRegions)
        if (std::strcmp(region.name, lc_all) == 0) return &region;
    return nullptr;
}

// Types one character as a key that carries it, as a keyboard of its
// script would; QTest only types Latin-1.
void type_char(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

class Regional : public test::WindowTest {
protected:
    void SetUp() override {
        region = current_region();
        ASSERT_NE(region, nullptr) << "run under LC_ALL=de_DE.UTF-8, he_IL.UTF-8 or ar_EG.UTF-8";
        test::WindowTest::SetUp();
    }
    const Region* region = nullptr;
};

TEST_F(Regional, TheRegionalSettingsAreInForce) {
    // The C library has the locale (not the C locale it falls back to
    // when the locale is missing): the spin fields take its separator.
    // Qt's own locale is no guide to the regional settings: it takes its
    // name from LANGUAGE where that is set (the language of messages),
    // and its data may differ from the C library's (ar_EG: "\u066b").
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), region->name);
    EXPECT_STREQ(nl_langinfo(RADIXCHAR), region->separator);
}

TEST_F(Regional, TheDueDateHasEnglishNamesAndWesternDigits) {
    EXPECT_EQ(window->year->Text(), std::to_string(split_date(today()).year));
    EXPECT_EQ(window->cycle_length->Text(), "28");
    EXPECT_EQ(window->month->itemText(8).toStdString(), "September");
    EXPECT_EQ(DueText(), render_date(kDueDatePattern, today() + 280));
    ChooseDate(1996, 9, 1);
    EXPECT_EQ(DueText(), "Sun 08, Jun 1997");
    TypeCycle("21");
    EXPECT_EQ(DueText(), "Wed 04, Jun 1997");
    PickReference(1);
    EXPECT_EQ(DueText(), "Sun 25, May 1997");
    EXPECT_EQ(window->LblTitle->Caption(), " Conception Date ");
    PickReference(0);
    ChooseDate(9999, 12, 31);
    TypeCycle("28");
    EXPECT_EQ(DueText(), "Fri 06, Oct 10000");
}

TEST_F(Regional, TheWindowStaysLeftToRight) {
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(window->isLeftToRight());
    // The month list sits left of the year field, as designed, not mirrored.
    EXPECT_LT(window->month->geometry().right(), window->year->geometry().left());
}

TEST_F(Regional, TheSpinFieldsTakeTheRegionalSeparatorAndNoOther) {
    ChooseDate(1997, 6, 8);
    const std::string before = DueText();
    TypeYear("1997");
    const QString year = "1997";
    for (const char* other : region->refused) {
        type_char(window->year, QString::fromUtf8(other));
        EXPECT_EQ(window->year->text(), year) << "took " << other;
    }
    // Western digits only.
    type_char(window->year, QString::fromUtf8("\u0662"));
    EXPECT_EQ(window->year->text(), year);
    type_char(window->year, QString::fromUtf8(region->separator));
    EXPECT_EQ(window->year->text(), year + QString::fromUtf8(region->separator));
    // A text with a separator does not convert: it reads as 0, which the
    // calendar ignores.
    EXPECT_EQ(window->day->Year(), 1997);
    EXPECT_EQ(DueText(), before);
    // In the cycle length, 0 counts, silently.
    test::ErrorRecorder silent;
    TypeCycle(QString("2") + QString::fromUtf8(region->separator) + "8");
    EXPECT_EQ(window->cycle_length->text(), QString("2") + QString::fromUtf8(region->separator) + "8");
    EXPECT_EQ(DueText(), due_after(1997, 6, 8, 0, 0));
    EXPECT_TRUE(silent.errors.empty());
}

TEST_F(Regional, TheErrorTextsAreThePrograms) {
    ChooseDate(1997, 6, 8);
    TypeYear("1000");
    test::BoxSeen box = ExpectErrorBox([&] { QTest::keyClick(window->year, Qt::Key_0); });
    EXPECT_EQ(box.text, "Invalid argument to date encode.");
    EXPECT_EQ(box.title, Application->Title());
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    box = ExpectErrorBox([&] { TypeCycle("-1"); });
    EXPECT_EQ(box.text, "Cycle length must lie between 0 and 65535.");
    EXPECT_EQ(box.format, Qt::PlainText);
}

}  // namespace
}  // namespace gestavo
