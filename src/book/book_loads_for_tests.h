#pragma once

#include "book/book_loader.h"

#include <chrono>

namespace pagora {

// For tests only (and the benchmark): waiting for every load thread of a
// window, which nothing in the program waits for.

// Waits until no load thread runs any more, older ones included; false on
// time-out.
bool wait_until_no_load_runs(BookLoads& loads, std::chrono::milliseconds timeout);

} // namespace pagora
