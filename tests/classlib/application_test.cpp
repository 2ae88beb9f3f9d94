// SPDX-License-Identifier: GPL-3.0-or-later
// What starting the application leaves behind for the rest of the process.
#include <gtest/gtest.h>

#include <QByteArray>

#include "classlib/application.h"

namespace gestavo {
namespace {

// The application has Qt send the window's pixels along the display
// connection instead of through shared memory, for Qt's start alone: a
// program started later does not inherit the setting. (The test's main
// made the application object, in an environment without the variable.)
TEST(ApplicationStart, LeavesNoVariableOfItsOwnInTheEnvironment) {
    ASSERT_NE(Application, nullptr);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"));
}

}  // namespace
}  // namespace gestavo
