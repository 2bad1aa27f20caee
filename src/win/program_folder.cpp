/*
 * Finds the folders the program may work in: the one holding its program file and the user's
 * Downloads folder, each empty on failure.
 */
#include "win/program_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace pagora {

std::filesystem::path program_file_folder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A length equal to the buffer's size means the name was cut short, so the buffer doubles,
        // e.g. 260 to 520, and the call repeats.
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2); // cut short: a longer buffer
    }
    return std::filesystem::path(name).parent_path();
}

std::filesystem::path downloads_folder()
{
    PWSTR found = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &found)) && found)
        folder = found;
    CoTaskMemFree(found);
    return folder;
}

} // namespace pagora
