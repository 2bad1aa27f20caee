#pragma once

#include "web/gbk_text.h"

#include <string>

namespace pagora {

// Makes one file-system name component (UTF-8) out of a book title, so a title
// taken from a web page can never name a place outside the folder it is joined
// to: "/" and "\", the characters Windows refuses (: * ? " < > |) and control
// characters become "_", "." and ".." cannot step out, and an overlong title is
// shortened on a character boundary. The empty title stays empty.
std::string safe_name_component(const GbkText& title);

} // namespace pagora

namespace pagora {

// The PDF's file name (UTF-8) for a book: the safe name of its title and
// ".pdf". A title that leaves no name takes the name of the book's folder in
// its image base address (".../books/abc/files/mobile/" gives "abc"), or the
// host's, so no PDF is ever named ".pdf"; a name starting with "." gets "_"
// there instead, so the PDF is never a hidden file.
std::string pdf_file_name(const GbkText& title, const GbkText& image_base);

} // namespace pagora
