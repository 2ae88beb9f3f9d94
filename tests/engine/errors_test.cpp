// SPDX-License-Identifier: GPL-3.0-or-later
// The error classes keep what a report needs: class name, message, place.
#include "engine/errors.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using gestavo::EConvertError;
using gestavo::Exception;

// Checks that an exception object keeps its class name, message and construction site, and that
// EConvertError can be caught as Exception without losing its own type.
TEST(Exception, KeepsClassNameMessageAndThrowSite) {
    // The expected line is this one plus one, so the constructor call must stay directly below.
    const auto line = gestavo::SourceLocation::current().line() + 1;
    const Exception error("EFancyError", "Something went wrong");
    EXPECT_EQ(error.class_name(), "EFancyError");
    EXPECT_EQ(error.message(), "Something went wrong");
    EXPECT_STREQ(error.what(), "Something went wrong");
    EXPECT_EQ(error.where().line(), line);
    EXPECT_TRUE(std::string_view(error.where().file_name()).ends_with("errors_test.cpp"));
}

TEST(EConvertError, IsAnExceptionNamedEConvertError) {
    try {
        throw EConvertError("Invalid argument to date encode");
    } catch (const Exception& error) {
        EXPECT_EQ(error.class_name(), "EConvertError");
        EXPECT_EQ(error.message(), "Invalid argument to date encode");
        // The cast succeeds only if the thrown object is still an EConvertError behind the base
        // reference.
        EXPECT_NE(dynamic_cast<const EConvertError*>(&error), nullptr);
        return;
    }
    FAIL() << "EConvertError was not caught as an Exception";
}

}  // namespace
