#pragma once
// Seams for the database layer's own tests. The program never sets them.

#include <functional>

namespace fibtesting {

// Runs once, on the caller's thread, when the next call that the watchdog watches has returned and before its
// watch ends: a test holds the call there to play a watch that ends late.
void beforeNextWatchEnds(std::function<void()> hook);

} // namespace fibtesting
