#include "OrdevoProgram.h"

#include "Application.h"
#include "Exceptions.h"
#include "monitorDM.h"

int TOrdevoProgram::run(const std::function<int()>& afterStart) {
    try {
        TApplication::setTitle(QStringLiteral("Ordevo"));
        TmonitorDMF::start();
        return afterStart ? afterStart() : ExitOk;
    } catch (const std::exception& e) {
        TApplication::handleException(e);
    } catch (...) {
        TApplication::handleException(Exception(QStringLiteral("Unknown exception")));
    }
    return ExitStartFailed;
}
