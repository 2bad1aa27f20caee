#pragma once

#include <filesystem>
#include <string_view>

// How long a name and a path may be, as the system counts them, one set per
// platform (path_limits_posix.cpp, path_limits_windows.cpp).
namespace pagora::path_limits {

// True when the UTF-8 name fits in one component: 255 bytes on Linux, 255
// UTF-16 units on Windows.
bool name_fits(std::string_view utf8);

// True when ordinary programs can open the whole path: every component fits,
// and on Windows the absolute path stays within 259 UTF-16 units (MAX_PATH
// less its terminating zero), beyond which most programs, Explorer and PDF
// readers among them, fail.
bool path_fits(const std::filesystem::path& path);

} // namespace pagora::path_limits
