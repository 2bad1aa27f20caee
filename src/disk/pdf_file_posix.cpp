#include "disk/save_calls.h"

#include <cerrno>
#include <cstdio>

namespace pagora::save_calls {

Created create_new(const std::filesystem::path& file)
{
    errno = 0;
    // "x": glibc opens with O_EXCL, failing on a name that exists.
    if (std::FILE* stream = std::fopen(file.c_str(), "wbx")) {
        std::fclose(stream);
        return Created::yes;
    }
    return errno == EEXIST ? Created::exists : Created::failed;
}

bool write_document(HPDF_Doc document, const std::filesystem::path& file)
{
    return HPDF_SaveToFile(document, file.c_str()) == HPDF_OK;
}

bool replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code failed;
    std::filesystem::rename(from, to, failed); // rename(2) replaces the target atomically
    return !failed;
}

} // namespace pagora::save_calls
