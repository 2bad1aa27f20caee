#pragma once

#include <filesystem>

namespace pagora {

// The folder that holds the program file (from GetModuleFileNameW).
std::filesystem::path program_file_folder();

// The folder the output folders are made in: the program's own folder when
// the program runs from a folder it can write to (the portable program), the
// user's Downloads folder when it is installed among the programs (Program
// Files) or cannot write beside itself.
std::filesystem::path choose_program_folder(const std::filesystem::path& program_folder);

} // namespace pagora
