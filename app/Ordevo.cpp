// The program's main block.
#include "Application.h"
#include "OrdevoProgram.h"
#include "cfgDM.h"
#include "main.h"
#include "monitorDM.h"

int main(int argc, char** argv) {
    TOrdevoProgram::ignoreFileSizeSignal();
    TApplication::blockTerminationSignals();
    // The singletons come first and are released last, the ticket source before the configuration store.
    TcfgDMF cfgDM;
    TmonitorDMF monitorDM;
    TApplication app(argc, argv);
    TApplication::quitOnTerminationSignals();
    return TOrdevoProgram::run([] {
        TmainF mainF;
        mainF.showMaximized();
        TApplication::exec();
        return int(TOrdevoProgram::ExitOk);
    });
}
