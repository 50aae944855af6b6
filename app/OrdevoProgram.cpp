/*
 * Runs the start sequence inside one catch-all block. Any exception goes to
 * TApplication::handleCurrentException and gives exit code 1; otherwise the result of afterStart,
 * or 0, is returned.
 */
#include "OrdevoProgram.h"

#include "Application.h"
#include "monitorDM.h"

#include <csignal>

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

void TOrdevoProgram::ignoreFileSizeSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
