#include "disk/save_calls.h"

#include <windows.h>

#include <array>
#include <memory>

namespace pagora::save_calls {
namespace {

struct HandleClose {
    using pointer = HANDLE;
    void operator()(HANDLE handle) const
    {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using File = std::unique_ptr<void, HandleClose>;

} // namespace

// The wide calls take the name as the UTF-16 that the path holds: the narrow
// ones would read it in the ANSI code page, which need not hold every
// character of a title. (msvcrt's fopen ignores the exclusive "x", so the
// exclusive creation is CREATE_NEW.)
Created create_new(const std::filesystem::path& file)
{
    File created(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (created.get() != INVALID_HANDLE_VALUE) return Created::yes;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::exists : Created::failed;
}

// libharu opens files by narrow name only: the document is written into its
// memory stream and copied from there into the file opened by wide name.
bool write_document(HPDF_Doc document, const std::filesystem::path& file)
{
    if (HPDF_SaveToStream(document) != HPDF_OK || HPDF_ResetStream(document) != HPDF_OK) return false;
    File out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr));
    if (out.get() == INVALID_HANDLE_VALUE) return false;
    std::array<HPDF_BYTE, 64 * 1024> chunk{};
    for (;;) {
        HPDF_UINT32 size = chunk.size();
        const HPDF_STATUS status = HPDF_ReadFromStream(document, chunk.data(), &size);
        if (status != HPDF_OK && status != HPDF_STREAM_EOF) return false;
        DWORD written = 0;
        if (size > 0 && (!WriteFile(out.get(), chunk.data(), size, &written, nullptr) || written != size))
            return false;
        if (status == HPDF_STREAM_EOF) break;
    }
    return FlushFileBuffers(out.get()) != 0;
}

// Two workers that save the same book may replace the target at the same
// moment; the one that finds it in the middle of the other's replacement is
// refused and tries again shortly.
bool replace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION && error != ERROR_ALREADY_EXISTS &&
            error != ERROR_FILE_EXISTS)
            return false;
        Sleep(10);
    }
    return false;
}

} // namespace pagora::save_calls
