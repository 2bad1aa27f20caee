#pragma once

#include <string>
#include <vector>

namespace pagora::cli {

// The exit statuses.
inline constexpr int all_saved = 0;
inline constexpr int some_failed = 1;
inline constexpr int usage_error = 2;

// The terminal program: reads its arguments (UTF-8, after the program's
// name), loads and downloads each book in turn through the core, as the
// window does, and gives the exit status: all_saved, some_failed,
// usage_error, or interrupted_status (interrupt.h). Catches interrupts from
// its start. Threads of the core may still run when it returns: the caller
// ends the process at once.
int run(const std::vector<std::string>& arguments);

} // namespace pagora::cli
