#include "OrdevoProgram.h"

#include "Application.h"
#include "monitorDM.h"

int TOrdevoProgram::run(const std::function<int()>& afterStart) {
    try {
        TApplication::setTitle(QStringLiteral("Ordevo"));
        TmonitorDMF::start();
        return afterStart ? afterStart() : ExitOk;
    } catch (...) {
        TApplication::handleCurrentException();
    }
    return ExitStartFailed;
}
