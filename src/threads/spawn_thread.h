#pragma once

#include <functional>

namespace pagora {

// Runs the routine on a new thread that starts at once and that nothing waits
// for. False when no thread could be started (the routine then does not run).
bool spawn_thread(std::function<void()> routine);

} // namespace pagora
