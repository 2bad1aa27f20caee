#pragma once

#include <filesystem>

namespace pagora {

// The folder that holds the program file (from GetModuleFileNameW).
std::filesystem::path program_file_folder();

// The user's Downloads folder (the known-folder API), created if need be;
// empty when the system names none.
std::filesystem::path downloads_folder();

} // namespace pagora
