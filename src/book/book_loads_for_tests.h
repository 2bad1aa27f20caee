#pragma once

#include "book/book_loader.h"

#include <chrono>

namespace pagora {

// For tests only (and the benchmark): waiting for the load threads of a
// window, which nothing in the program waits for.

// Waits until the newest load has ended; false on time-out.
bool wait_for_newest_load(BookLoads& loads, std::chrono::milliseconds timeout);
// Waits until no load thread runs any more, older ones included; false on
// time-out.
bool wait_until_no_load_runs(BookLoads& loads, std::chrono::milliseconds timeout);

} // namespace pagora
