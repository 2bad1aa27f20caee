/*
 * Starts the routine on a detached std::thread; a failed start throws std::system_error, which
 * becomes false.
 */
#include "threads/spawn_thread.h"

#include <system_error>
#include <thread>
#include <utility>

namespace pagora {

bool spawn_thread(std::function<void()> routine)
{
    try {
        std::thread(std::move(routine)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

} // namespace pagora
