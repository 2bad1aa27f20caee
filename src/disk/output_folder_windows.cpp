/*
 * Windows checks for the output folder. Writability is tested by creating and removing a probe
 * file. A system folder is one equal to, or inside, the folders named by the Program Files and
 * SystemRoot environment variables, compared after folding both paths to one form.
 */
#include "disk/output_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <random>
#include <string>

namespace pagora::output_folder {
namespace {

std::wstring folded(const std::filesystem::path& path)
{
    std::wstring text = path.lexically_normal().wstring();
    std::replace(text.begin(), text.end(), L'/', L'\\');
    while (text.size() > 3 && text.back() == L'\\') text.pop_back();
    // Lowercasing makes the comparison ignore case, as Windows paths do.
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

} // namespace

bool can_write_in(const std::filesystem::path& folder)
{
    // Access rights on Windows are lists that only a real attempt answers.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    // A random suffix keeps two runs probing the same folder from using one file name.
    const auto probe = folder / (".pagora-write-test-" + std::to_string(std::random_device{}()));
    bool written = false;
    {
        std::ofstream file(probe, std::ios::binary);
        written = file.good();
    }
    std::filesystem::remove(probe, error);
    return written;
}

bool is_system_folder(const std::filesystem::path& folder)
{
    const std::wstring path = folded(folder);
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"SystemRoot"}) {
        const wchar_t* value = ::_wgetenv(name);
        // Unset or empty variables are skipped, so an empty prefix never matches every path.
        if (!value || !*value) continue;
        const std::wstring system = folded(value);
        // A prefix must end at a separator: "c:\program files2" is not inside "c:\program files".
        if (path == system || (path.size() > system.size() && path.compare(0, system.size(), system) == 0 &&
                               path[system.size()] == L'\\'))
            return true;
    }
    return false;
}

} // namespace pagora::output_folder
