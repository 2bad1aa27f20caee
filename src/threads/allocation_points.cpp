/*
 * Arms one place, shared by all threads, so that the matching allocation_point throws
 * std::bad_alloc once; arming, clearing and the disarming before the throw all happen under the
 * mutex.
 */
#include "threads/allocation_points.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

namespace pagora {
namespace {

std::atomic<bool> armed{false};
std::mutex armed_mutex;
std::string armed_place; // under the mutex

} // namespace

void allocation_point(std::string_view place)
{
    if (!armed.load(std::memory_order_acquire)) return;
    {
        std::lock_guard lock(armed_mutex);
        // Checked again under the lock, so when two threads reach the armed place together only
        // the first throws; disarming before the throw keeps it to one.
        if (!armed.load(std::memory_order_relaxed) || armed_place != place) return;
        armed.store(false, std::memory_order_relaxed);
    }
    throw std::bad_alloc();
}

void fail_next_allocation(std::string_view place)
{
    std::lock_guard lock(armed_mutex);
    armed_place = place;
    armed.store(true, std::memory_order_release);
}

void clear_allocation_failure()
{
    std::lock_guard lock(armed_mutex);
    armed.store(false, std::memory_order_release);
}

} // namespace pagora
