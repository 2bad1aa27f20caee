/*
 * Holds the pixel-buffer limit in one process-wide atomic, starting at the largest size_t, so by
 * default only the system limits.
 */
#include "images/image_memory.h"

#include <atomic>
#include <limits>

namespace pagora {

namespace {

std::atomic<std::size_t> allocation_limit{std::numeric_limits<std::size_t>::max()};

} // namespace

std::size_t image_allocation_limit() { return allocation_limit.load(std::memory_order_relaxed); }

void set_image_allocation_limit(std::size_t bytes) { allocation_limit.store(bytes, std::memory_order_relaxed); }

} // namespace pagora
