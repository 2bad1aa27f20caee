#pragma once

#include "text/gbk_text.h"

#include <string>
#include <string_view>

// Windows only: code page 936 and UTF-8 to and from UTF-16, the strings of the
// system's wide calls (controls, file names, the clipboard).
namespace pagora {

// Pairs that are not code page 936 (a lead byte without its trail byte, 0xFF)
// each become U+FFFD.
std::wstring gbk_to_utf16(std::string_view gbk);
// Characters that code page 936 lacks become "?", one for each character.
GbkText utf16_to_gbk(std::wstring_view wide);

// Malformed UTF-8 becomes U+FFFD, one for each byte.
std::wstring utf8_to_utf16(std::string_view utf8);
std::string utf16_to_utf8(std::wstring_view wide);

} // namespace pagora
