// SPDX-License-Identifier: GPL-3.0-or-later
// Gestavo: forecasts a pregnancy's due date.
#include "classlib/application.h"
#include "main/icon.h"
#include "ui/Setupdlg.h"

int main(int argc, char* argv[]) {
    using namespace gestavo;
    // The program's identity: the desktop entry's name, the beginnings of
    // the line that says it cannot start and of its warnings, and the
    // window icon.
    const TApplicationSetup setup{
        .app_id = QStringLiteral("io.github.gestavo.Gestavo"),
        .cannot_start = "gestavo: cannot start",
        .warning = "gestavo: warning",
        .icon = main_icon_pictures(),
    };
    // A start that cannot go on (no display, too few files or too little
    // memory): the application object ends the process with 255.
    TApplication application(argc, argv, setup);
    try {
        application.CreateForm(FrmSetup);
        application.Run();
    } catch (...) {
        // An error outside every handler, while the window is built.
        application.ShowFatal(ErrorInfo::current());
        return 1;
    }
    return 0;
}
