#pragma once

#include "images/image_memory.h"

#include <cstddef>
#include <limits>

namespace pagora {

// For tests only: the most bytes one buffer of pixels may take, for the
// lifetime of a test; lifted after it.
class ScopedImageAllocationLimit {
public:
    explicit ScopedImageAllocationLimit(std::size_t bytes) { set_image_allocation_limit(bytes); }
    ~ScopedImageAllocationLimit() { set_image_allocation_limit(std::numeric_limits<std::size_t>::max()); }
    ScopedImageAllocationLimit(const ScopedImageAllocationLimit&) = delete;
    ScopedImageAllocationLimit& operator=(const ScopedImageAllocationLimit&) = delete;
};

} // namespace pagora
