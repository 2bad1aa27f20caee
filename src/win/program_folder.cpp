#include "win/program_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cwctype>
#include <string>

namespace pagora {
namespace {

std::filesystem::path known_folder(REFKNOWNFOLDERID id)
{
    PWSTR found = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &found)) && found) folder = found;
    CoTaskMemFree(found);
    return folder;
}

std::wstring lower(std::wstring text)
{
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

bool is_inside(const std::filesystem::path& folder, const std::filesystem::path& parent)
{
    if (parent.empty()) return false;
    const std::wstring inner = lower(folder.lexically_normal().wstring());
    std::wstring outer = lower(parent.lexically_normal().wstring());
    if (!outer.empty() && outer.back() != L'\\') outer += L'\\';
    return (inner + L'\\').starts_with(outer);
}

bool is_among_the_programs(const std::filesystem::path& folder)
{
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64})
        if (is_inside(folder, known_folder(id))) return true;
    return false;
}

// Whether a new file can be made in the folder: a file of a fresh name,
// deleted again when it is closed.
bool can_write_in(const std::filesystem::path& folder)
{
    const std::filesystem::path probe =
        folder / (L".pagora-write-check-" + std::to_wstring(GetCurrentProcessId()));
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

} // namespace

std::filesystem::path program_file_folder()
{
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2); // cut short: a longer buffer
    }
    return std::filesystem::path(name).parent_path();
}

std::filesystem::path choose_program_folder(const std::filesystem::path& program_folder)
{
    if (!program_folder.empty() && !is_among_the_programs(program_folder) && can_write_in(program_folder))
        return program_folder;
    std::filesystem::path downloads = known_folder(FOLDERID_Downloads);
    return downloads.empty() ? program_folder : downloads;
}

} // namespace pagora
