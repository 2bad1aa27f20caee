#include "disk/path_limits.h"

#include <system_error>

namespace pagora::path_limits {
namespace {

constexpr std::size_t longest_component = 255; // UTF-16 units
constexpr std::size_t longest_path = 259;      // UTF-16 units: MAX_PATH less the terminating zero

} // namespace

bool name_fits(std::string_view utf8)
{
    // A character of four UTF-8 bytes lies outside the Basic Multilingual
    // Plane and takes a surrogate pair; every other one takes one unit.
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units <= longest_component;
}

bool path_fits(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(path, error);
    if (error || whole.native().size() > longest_path) return false;
    for (const auto& component : whole)
        if (component.native().size() > longest_component) return false;
    return true;
}

} // namespace pagora::path_limits
