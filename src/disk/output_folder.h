#pragma once

#include <filesystem>

namespace pagora {

// The folder the program works in, where book folders and PDFs go: the folder
// that holds the program file, or, when the program cannot write there or is
// installed among the system's programs, the user's download folder (created
// if need be). The front end finds both folders; the choice is made here so
// that every window makes it alike.
std::filesystem::path choose_program_folder(const std::filesystem::path& application_folder,
                                            const std::filesystem::path& download_folder);

// What differs per platform (output_folder_posix.cpp here).
namespace output_folder {
// True when the program may create files in the folder.
bool can_write_in(const std::filesystem::path& folder);
// A folder the system's programs are installed in (or one inside it). Books
// must not land there even when it is writable (the program run as root or
// as administrator).
bool is_system_folder(const std::filesystem::path& folder);
} // namespace output_folder

} // namespace pagora
