#pragma once

#include <functional>

// The program's run once the two singletons and the application object exist: the title, the start
// sequence, then the main window and its message loop. Whatever leaves the start is shown by the
// application's exception handling (nothing for the silent abort) and gives exit code 1.
class TOrdevoProgram {
public:
    // afterStart creates the main window and runs the message loop, returning its exit code; without
    // it the run ends with 0 right after a successful start.
    static int run(const std::function<int()>& afterStart = {});
    // The program's first step: a write past a file-size limit then fails with EFBIG and is handled as a full
    // disk is, where SIGXFSZ would end the program.
    static void ignoreFileSizeSignal();

    static constexpr int ExitOk = 0;
    static constexpr int ExitStartFailed = 1;
};
