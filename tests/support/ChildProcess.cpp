/*
 * Runs a work function in a forked child and brings back the bytes it returns through a pipe. The
 * parent reads until the child closes the pipe or the time limit passes, kills the child at the
 * limit, and then reaps it. A result counts only when the child exited with status 0. becomeNobody
 * lets a child that runs as root give up its privileges.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ChildProcess {

namespace {

// Loops over partial writes and retries on EINTR; any other error, or a write of zero bytes, gives
// false.
bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

Outcome run(const std::function<QByteArray()>& work, std::chrono::seconds limit) {
    int pipeFds[2];
    // O_CLOEXEC keeps the pipe out of any program that either process later executes.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        try {
            // Exit status 0 only when every byte was written; _exit skips the atexit handlers and
            // static destructors of the test process state the child inherited.
            const QByteArray result = work();
            ::_exit(writeAll(pipeFds[1], result.constData(), size_t(result.size())) ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(pipeFds[1]);

    QByteArray received;
    bool ended = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ended = false;
            break;
        }
        pollfd p = {pipeFds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        // A poll timeout or interruption loops back, and the remaining time is recomputed against
        // the fixed deadline.
        if (ready <= 0)
            continue;
        char block[4096];
        const ssize_t n = ::read(pipeFds[0], block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero means end of file: the child's write end closed, normally because it
        // exited.
        if (n <= 0)
            break;
        received.append(block, n);
    }
    ::close(pipeFds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    // Reaping is needed even after a kill; a killed child does not report WIFEXITED, so the
    // outcome is not answered.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Outcome outcome;
    outcome.answered = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (outcome.answered)
        outcome.result = received;
    return outcome;
}

bool becomeNobody() {
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

} // namespace ChildProcess
