#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <sys/types.h>

// Work that must not touch the test process itself (a mount namespace, another user) runs in a forked child.
namespace ChildProcess {

// The unprivileged user "nobody".
constexpr uid_t kNobody = 65534;

struct Outcome {
    bool answered = false; // false: the work raised, the child died, or it was killed at the limit
    QByteArray result;     // what the work returned
};

// Runs work in a forked child and hands back what it returned; a child still running at the limit is killed.
Outcome run(const std::function<QByteArray()>& work, std::chrono::seconds limit = std::chrono::seconds(30));

// Drops the calling process (a child, run as root) to user nobody; false where that fails.
bool becomeNobody();

} // namespace ChildProcess
