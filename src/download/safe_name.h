#pragma once

#include "web/gbk_text.h"

#include <filesystem>
#include <string>

namespace pagora {

// Makes one file-system name component (UTF-8) out of a book title, so a title
// taken from a web page can never name a place outside the folder it is joined
// to: "/" and "\", the characters Windows refuses (: * ? " < > |) and control
// characters become "_", "." and ".." cannot step out, and an overlong title is
// shortened on a character boundary. The empty title stays empty.
std::string safe_name_component(const GbkText& title);

// A path made of UTF-8 text, the same on every system: a std::string would be
// read in the system's narrow code page on Windows, which need not hold every
// character of a title.
std::filesystem::path path_from_utf8(std::string_view utf8);
// The path as UTF-8 text, for messages.
std::string utf8_from_path(const std::filesystem::path& path);

// safe_name_component as a path, with `suffix` (ASCII) appended.
std::filesystem::path safe_file_name(const GbkText& title, std::string_view suffix = {});

} // namespace pagora

namespace pagora {

// The PDF's file name for a book: the safe name of its title and
// ".pdf". A title that leaves no name takes the name of the book's folder in
// its image base address (".../books/abc/files/mobile/" gives "abc"), or the
// host's, so no PDF is ever named ".pdf"; a name starting with "." gets "_"
// there instead, so the PDF is never a hidden file.
std::filesystem::path pdf_file_name(const GbkText& title, const GbkText& image_base);

} // namespace pagora
