#pragma once
// Seams for the database layer's own tests. The program never sets them.

#include <cstddef>
#include <functional>

namespace fibtesting {

// Attachments let go whose detach has not ended yet: their handles are not freed.
size_t pendingDetaches();

// Detaches that failed since the program started: their attachments were aborted instead, and what the client
// could not free was only released.
size_t failedDetaches();

// Makes the next start of a thread of the layer fail as std::thread's constructor does when the system has no
// thread to spare.
void failNextThreadStart();

// Runs once, on the detaching thread, when the next detach's last call has returned and before its handles
// are let go: a test holds the detach there to play one that ends late.
void beforeNextDetachEnds(std::function<void()> hook);

} // namespace fibtesting
