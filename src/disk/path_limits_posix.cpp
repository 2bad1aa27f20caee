#include "disk/path_limits.h"

namespace pagora::path_limits {
namespace {

constexpr std::size_t longest_component = 255; // bytes (NAME_MAX)

} // namespace

bool name_fits(std::string_view utf8)
{
    return utf8.size() <= longest_component;
}

// The whole path has room enough (PATH_MAX is 4096 bytes); only its
// components are limited.
bool path_fits(const std::filesystem::path& path)
{
    for (const auto& component : path)
        if (component.native().size() > longest_component) return false;
    return true;
}

} // namespace pagora::path_limits
