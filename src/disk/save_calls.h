#pragma once

#include <filesystem>
#include <hpdf.h>

// The file-system calls of the atomic save, one set per platform
// (pdf_file_posix.cpp, pdf_file_win.cpp): the C library cannot create a file
// exclusively everywhere, nor name it everywhere in every language.
namespace pagora::save_calls {

enum class Created { yes, exists, failed };

// Creates an empty file of that name, never opening one that exists.
Created create_new(const std::filesystem::path& file);
// Writes the document into the file (which exists and is empty).
bool write_document(HPDF_Doc document, const std::filesystem::path& file);
// Renames `from` to `to`, replacing a file of that name in one step.
bool replace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace pagora::save_calls
