// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's own pieces, in-process on Qt's offscreen
// platform: the title from a file path, the fatal report's text, the
// two error boxes as the user sees them, and Qt's warnings as lines of the
// program's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "classlib/application.h"
#include "classlib/control.h"
#include "engine/errors.h"
#include "tests/support/test_support.h"

namespace gestavo {
namespace {

using test::answer_box;
using test::BoxSeen;

// ---------------------------------------------------------------------
// The title from the program file's full path.

struct TitleCase {
    const char* path;
    const char* title;
};
void PrintTo(const TitleCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.path)); }

class TitleFromPathTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleFromPathTest, TakesTheNameBeforeItsFirstPeriodWithTheRestInLowerCase) {
    EXPECT_EQ(TApplication::TitleFromPath(GetParam().path), QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(Application, TitleFromPathTest,
                         ::testing::Values(TitleCase{"/x/PLANNER.BIN", "Planner"},
                                           // The first character is left as it is.
                                           TitleCase{"/usr/bin/gestavo", "gestavo"},
                                           TitleCase{"/usr/bin/GESTAVO", "Gestavo"},
                                           TitleCase{"/x/gESTAVO", "gestavo"},
                                           // Only the last part of the path counts.
                                           TitleCase{"/a.b/NAME", "Name"},
                                           TitleCase{"/a/b/c/Due.Date.Tool", "Due"},
                                           TitleCase{"NOSLASH.EXE", "Noslash"},
                                           TitleCase{"/x/.hidden", ""},
                                           TitleCase{"/x/dir/", ""},
                                           TitleCase{"", ""},
                                           TitleCase{"/x/Q", "Q"},
                                           // Characters, not bytes: non-ASCII letters too.
                                           TitleCase{"/x/\xc3\x84" "BC.exe", "\xc3\x84" "bc"},
                                           TitleCase{"/x/\xc3\xa4\xc3\x96" "X", "\xc3\xa4\xc3\xb6" "x"},
                                           TitleCase{"/x/MY PLANNER 2.exe", "My planner 2"}));

TEST(TitleFromPathTest, BytesNotValidInTheEncodingStillGiveATitle) {
    for (const char* path : {"/x/g\xff\xfeX.bin", "/x/\xff", "/x/\xc3", "/x/A\xc3.B", "/\x80\x80\x80"}) {
        const QString title = TApplication::TitleFromPath(path);
        EXPECT_FALSE(title.isEmpty()) << path;
        EXPECT_EQ(title, title.left(1) + title.mid(1).toLower()) << path;
    }
    const QString title = TApplication::TitleFromPath("/x/g\xff\xfeX.bin");
    EXPECT_TRUE(title.startsWith(u'g') && title.endsWith(u'x')) << title.toStdString();
}

// ---------------------------------------------------------------------
// The text of the fatal report.

struct FatalTextCase {
    const char* name;
    ErrorInfo error;
    const char* module;
    const char* text;
};
void PrintTo(const FatalTextCase& c, std::ostream* os) { *os << c.name; }

class FatalTextTest : public ::testing::TestWithParam<FatalTextCase> {};

TEST_P(FatalTextTest, HasFourLinesAndAPeriodOnlyWhereMissing) {
    const FatalTextCase& c = GetParam();
    const QString text = TApplication::FatalText(c.error, QString::fromUtf8(c.module));
    EXPECT_EQ(text.toStdString(), c.text);
    EXPECT_EQ(text.split(u'\n').size(), 4);
    EXPECT_TRUE(text.endsWith(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Application, FatalTextTest,
    ::testing::Values(
        FatalTextCase{"MissingDefinition",
                      {"EResNotFound", "Resource TFRMSETUP not found", "forms.cpp:97"},
                      "gestavo",
                      "Exception EResNotFound in\nmodule gestavo at forms.cpp:97.\nResource TFRMSETUP not found.\n"},
        FatalTextCase{"MessageWithPeriod",
                      {"EReadError", "Line 3: bad value.", "definition.cpp:12"},
                      "PLANNER.BIN",
                      "Exception EReadError in\nmodule PLANNER.BIN at definition.cpp:12.\nLine 3: bad value.\n"},
        FatalTextCase{"PeriodInsideOnly",
                      {"EOutOfMemory", "Out of memory. Again", "a.cpp:1"},
                      "gestavo",
                      "Exception EOutOfMemory in\nmodule gestavo at a.cpp:1.\nOut of memory. Again.\n"},
        FatalTextCase{"EmptyMessage", {"Exception", "", "a.cpp:1"}, "gestavo",
                      "Exception Exception in\nmodule gestavo at a.cpp:1.\n.\n"},
        FatalTextCase{"LongClassName",
                      {"EAbcdefghijklmnopqrstuvwxyz0123456789", "Boom", "b.cpp:2"},
                      "gestavo",
                      "Exception EAbcdefghijklmnopqrstuvwxyz0123 in\nmodule gestavo at b.cpp:2.\nBoom.\n"}),
    test::CaseName());

// ---------------------------------------------------------------------
// The boxes themselves.

ErrorInfo convert_error(std::string message) { return ErrorInfo{"EConvertError", std::move(message), "dates.cpp:1"}; }

// The error box of a handler: the message, cut to 255 characters, with a
// period always added, under the application title cut to 63 characters.
struct ErrorBoxCase {
    const char* name;
    std::string message;
    std::string text;
};
void PrintTo(const ErrorBoxCase& c, std::ostream* os) { *os << c.name; }

class ErrorBoxTest : public ::testing::TestWithParam<ErrorBoxCase> {};

TEST_P(ErrorBoxTest, ShowsTheMessageWithAPeriodUnderTheTitle) {
    const BoxSeen seen = answer_box([] { Application->ShowException(convert_error(GetParam().message)); });
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.object_name, "ErrorBox");
    EXPECT_EQ(seen.text.toStdString(), GetParam().text);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.title, Application->Title().left(63));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.standard_buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_EQ(seen.owner, Application->Handle());
}

INSTANTIATE_TEST_SUITE_P(
    Application, ErrorBoxTest,
    ::testing::Values(
        ErrorBoxCase{"DateError", "Invalid argument to date encode", "Invalid argument to date encode."},
        ErrorBoxCase{"EndsWithPeriod", "Ends with a period.", "Ends with a period.."},
        ErrorBoxCase{"Empty", "", "."},
        ErrorBoxCase{"Longest", std::string(255, 'm'), std::string(255, 'm') + "."},
        ErrorBoxCase{"TooLong", std::string(255, 'm') + std::string(45, 'z'), std::string(255, 'm') + "."},
        ErrorBoxCase{"TooLongWithPeriod", std::string(255, 'm') + ".", std::string(255, 'm') + "."},
        ErrorBoxCase{"MarkupIsText", "<b>x</b> &amp;", "<b>x</b> &amp;."}),
    test::CaseName());

TEST(ErrorReportTest, AnErrorInAHandlerEndsItInTheBoxAndTheProgramGoesOn) {
    bool after_throw = false;
    const BoxSeen seen = answer_box([&] {
        deliver([&] {
            throw EConvertError("Invalid argument to date encode");
            after_throw = true;
        });
    });
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "Invalid argument to date encode.");
    EXPECT_FALSE(after_throw);
    // The next entry runs as usual.
    bool ran = false;
    deliver([&] { ran = true; });
    EXPECT_TRUE(ran);
}

// A control that holds the mouse capture and notes when it is cancelled.
class CaptureHolder : public QWidget, public TControl {
public:
    CaptureHolder() : TControl(this) {}
    const char* ClassName() const override { return "TCaptureHolder"; }
    void CancelMode() override {
        ++cancels;
        box_was_up = QApplication::activeModalWidget() != nullptr;
    }
    int cancels = 0;
    bool box_was_up = false;
};

TEST(ErrorReportTest, ReleasesTheMouseCaptureBeforeTheBox) {
    CaptureHolder holder;
    set_capture_control(&holder);
    const BoxSeen seen = answer_box([] { Application->ShowException(convert_error("x")); });
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(holder.cancels, 1);
    EXPECT_FALSE(holder.box_was_up);
    EXPECT_EQ(capture_control(), nullptr);
}

TEST(ErrorReportTest, TheWindowActiveBeforeIsActiveAgainAfterOk) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const BoxSeen seen = answer_box([] { Application->ShowException(convert_error("x")); });
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.active);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

// The fatal box: no owner, above everything, the report's four lines, the
// same text on standard error.
TEST(FatalBoxTest, ShowsTheReportAndWritesItToStandardError) {
    const ErrorInfo error{"EResNotFound", "Resource TFRMSETUP not found", "forms.cpp:97"};
    ::testing::internal::CaptureStderr();
    const BoxSeen seen = answer_box([&] { Application->ShowFatal(error); });
    const std::string written = ::testing::internal::GetCapturedStderr();

    const QString text = TApplication::FatalText(error, Application->ModuleName());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.object_name, "FatalBox");
    EXPECT_EQ(seen.title, "Application Error");
    EXPECT_EQ(seen.text, text);
    // Qt's offscreen platform may add complaints of its own after it.
    EXPECT_TRUE(written.starts_with(text.toStdString())) << ::testing::PrintToString(written);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.standard_buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    EXPECT_TRUE(seen.stays_on_top);
    EXPECT_EQ(seen.owner, nullptr);
}

// ---------------------------------------------------------------------
// Qt's warnings and errors once Qt runs: one line each, with the
// program's warning prefix and Qt's category. (The test's main gives no
// prefixes of its own: "warning", "cannot start".)

// What `write` puts on standard error.
template <class Write>
std::string standard_error_of(Write write) {
    std::fflush(stderr);
    char path[] = "/tmp/gestavo-stderr-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_GE(file, 0);
    unlink(path);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    write();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    char buffer[4096];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(file);
    return text;
}

Q_LOGGING_CATEGORY(kXcbCategory, "qt.qpa.xcb")

TEST(QtMessageTest, WarningsAndErrorsAreLinesWithTheProgramsPrefix) {
    const std::string written = standard_error_of([] {
        qWarning("QStandardPaths: wrong permissions on runtime directory %s", "/run/user/1000");
        qCWarning(kXcbCategory, "QXcbConnection: XCB error: 3 (BadWindow)");
        qCritical("two\nlines");
    });
    EXPECT_EQ(written,
              "warning: QStandardPaths: wrong permissions on runtime directory /run/user/1000\n"
              "warning: qt.qpa.xcb: QXcbConnection: XCB error: 3 (BadWindow)\n"
              "warning: two lines\n");
}

// Qt's line that the display has gone away is the last: the process ends
// with it, before Xlib writes lines of its own. While the application
// starts (as in this test's process, whose window is never shown), the
// program could not start.
TEST(QtMessageTest, TheDisplayGoneEndsTheProcessWithQtsLineAlone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qWarning("The X11 connection broke: I/O error (code %d)", 1);
            std::fputs("XIO:  fatal IO error 11\n", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(255), "^cannot start: The X11 connection broke: I/O error \\(code 1\\)\n$");
}

}  // namespace
}  // namespace gestavo
