#pragma once

#include "text/gbk_text.h"

#include <filesystem>
#include <string>

namespace pagora {

// Makes one file-system name component (UTF-8) out of a book title, by one
// rule on every system, so a book's folder is named alike on Linux and on
// Windows and a PDF made on one copies to the other:
// - a title taken from a web page can never name a place outside the folder
//   it is joined to: "/" and "\", the characters Windows refuses
//   (: * ? " < > |) and control characters become "_";
// - dots and spaces at the end become "_" (Windows drops them, so the name it
//   made would differ from the program's), and so does a dot at the start (no
//   hidden files, and "." and ".." cannot step out);
// - a device name of Windows (CON, PRN, AUX, NUL, COM0-9, LPT0-9, ...), alone
//   or before an extension and in any case, gets "_" after it: "CON" gives
//   "CON_", "nul.txt" "nul_.txt";
// - an overlong title is shortened, whole characters at a time, until the
//   longest name made of it (".<name>.pdf.pages") fits in one component as
//   the system counts it (255 bytes on Linux, 255 UTF-16 units on Windows).
// The empty title stays empty.
std::string safe_name_component(const GbkText& title);

// A path made of UTF-8 text, the same on every system: a std::string would be
// read in the system's narrow code page on Windows, which need not hold every
// character of a title.
std::filesystem::path path_from_utf8(std::string_view utf8);
// The path as UTF-8 text, for messages.
std::string utf8_from_path(const std::filesystem::path& path);

// safe_name_component as a path, with `suffix` (ASCII) appended.
std::filesystem::path safe_file_name(const GbkText& title, std::string_view suffix = {});

// The folder of a book inside `base` (the program's folder): base/<name>/,
// where the name is the title's safe name, or, for a book without a title,
// the name of the book's folder in its image base address (".../books/abc/
// files/mobile/" gives "abc") or of its host. The name is shortened further
// until every file a download writes there fits the system's path limits
// (on Windows 259 UTF-16 units for the whole path). Nothing to name the book
// by gives `base` itself; a base too deep for even one character gives the
// unshortened name, which the download then refuses before fetching.
std::filesystem::path book_folder(const std::filesystem::path& base, const GbkText& title,
                                  const GbkText& image_base);

// The PDF of a book in its folder (as book_folder made it): <folder>/<name>.pdf
// with the name book_folder gives the folder for the same title, shortened
// further only if that folder needs it, and never hidden; "book.pdf" when
// nothing names the book. The empty path when not even a one-character name
// fits.
std::filesystem::path book_pdf(const std::filesystem::path& folder, const GbkText& title,
                               const GbkText& image_base);

// The pages of a book up to this one are kept for a resume within the path
// limits; a longer book keeps its later pages only where room is left.
inline constexpr int longest_kept_page = 99999;

} // namespace pagora
