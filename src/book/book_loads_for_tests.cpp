/*
 * Test-only helper that blocks until a window's book loads have all finished.
 */
#include "book/book_loads_for_tests.h"

namespace pagora {

bool wait_until_no_load_runs(BookLoads& loads, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(loads.mutex_);
    // Holds the loads' mutex while waiting on `ended_`, so a load finishing between the check and
    // the wait still wakes it.
    return loads.ended_.wait_for(lock, timeout, [&] { return loads.running_ == 0; });
}

} // namespace pagora
