#pragma once

#include "threads/allocation_points.h"

#include <string_view>

namespace pagora {

// For tests only: the next allocation at `place` fails with std::bad_alloc,
// once, within the lifetime of a test; a failure not met by then is dropped.
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(std::string_view place) { fail_next_allocation(place); }
    ~ScopedAllocationFailure() { clear_allocation_failure(); }
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};

} // namespace pagora
