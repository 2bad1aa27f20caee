/*
 * POSIX checks for the output folder: it must be a directory that access() reports writable, and
 * it must not lie under the prefixes where system programs are installed.
 */
#include "disk/output_folder.h"

#include <algorithm>
#include <unistd.h>

namespace pagora::output_folder {

bool can_write_in(const std::filesystem::path& folder)
{
    std::error_code error;
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

bool is_system_folder(const std::filesystem::path& folder)
{
    // Normalizing removes "." and "..", so /usr/../home is judged as /home.
    const std::filesystem::path path = folder.lexically_normal();
    for (const char* prefix : {"/usr", "/opt", "/bin", "/sbin", "/snap"}) {
        const std::filesystem::path system(prefix);
        // Component by component: /usr/bin is inside /usr, /usrlocal is not.
        if (std::mismatch(system.begin(), system.end(), path.begin(), path.end()).first == system.end())
            return true;
    }
    return false;
}

} // namespace pagora::output_folder
