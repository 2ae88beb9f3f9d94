// SPDX-License-Identifier: GPL-3.0-or-later
// The main of the in-process GUI tests: one application object, on Qt's
// offscreen platform unless another is asked for.
#include <gtest/gtest.h>

#include <QByteArray>

#include "classlib/application.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // No program's identity: no app id, no icon.
    gestavo::TApplication application(argc, argv, {});
    return RUN_ALL_TESTS();
}
