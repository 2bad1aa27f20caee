#pragma once

#include <string_view>

namespace pagora {

// The places on the core's threads where memory is taken and running out of
// it must end in a message or a hint, never with the program. Each room names
// its places; the threads of the core call allocation_point() there, just
// before the memory is taken.

// Throws std::bad_alloc, as the allocation that follows would when memory runs
// out, when the next allocation at `place` was asked to fail; otherwise does
// nothing (one atomic read).
void allocation_point(std::string_view place);

// Makes the next allocation_point(place) throw, whichever thread gets there
// first; once. The program never calls it: tests force memory running out at
// each place with it (through ScopedAllocationFailure,
// threads/allocation_points_for_tests.h).
void fail_next_allocation(std::string_view place);
// Drops a failure asked for and not met yet.
void clear_allocation_failure();

} // namespace pagora
