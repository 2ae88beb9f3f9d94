// Gestavo: forecasts a pregnancy's due date.
#include "classlib/application.h"
#include "ui/Setupdlg.h"

int main(int argc, char* argv[]) {
    using namespace gestavo;
    // No display: the application object ends the process with 255.
    TApplication application(argc, argv);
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
