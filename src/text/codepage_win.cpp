#include "text/codepage.h"
#include "text/codepage_win.h"

#include "text/utf8_sequence.h"

#include <windows.h>

#include <climits>
#include <string>

// The system's converters, MultiByteToWideChar and WideCharToMultiByte, for
// code pages 936 and 65001. The bytes they cannot take are replaced here
// before they see them, so that what each malformed byte becomes is the same
// as elsewhere and not left to the converter.
namespace pagora {
namespace {

constexpr UINT code_page_936 = 936;
constexpr wchar_t replacement = 0xFFFD;

void append_utf16(std::wstring& wide, UINT code_page, std::string_view text)
{
    while (!text.empty()) {
        // Pieces that fit an int; the cut stays between characters because
        // the pieces handed in are whole runs of characters below that size.
        const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX / 2));
        const int units = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
        if (units > 0) {
            const std::size_t at = wide.size();
            wide.resize(at + static_cast<std::size_t>(units));
            MultiByteToWideChar(code_page, 0, text.data(), length, wide.data() + at, units);
        }
        text.remove_prefix(static_cast<std::size_t>(length));
    }
}

// Splits the text into runs of well-formed characters, converted in one call
// each, and single bytes that start no character, each one U+FFFD.
template <typename CharacterLength>
std::wstring to_utf16(UINT code_page, std::string_view text, CharacterLength character_length)
{
    std::wstring wide;
    wide.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = character_length(bytes + at, text.size() - at);
        if (length > 0) {
            at += length;
            continue;
        }
        append_utf16(wide, code_page, text.substr(run, at - run));
        wide += replacement;
        run = ++at;
    }
    append_utf16(wide, code_page, text.substr(run));
    return wide;
}

std::size_t gbk_character_length(const unsigned char* in, std::size_t left)
{
    const unsigned char lead = in[0];
    if (lead <= 0x80) return 1; // 0x80 is the euro sign in code page 936
    if (lead == 0xFF || left < 2) return 0;
    const unsigned char trail = in[1];
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 0;
}

std::string from_utf16(UINT code_page, std::wstring_view wide)
{
    std::string text;
    if (wide.empty() || wide.size() > INT_MAX / 4) return text;
    const int units = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(code_page, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return text;
    text.resize(static_cast<std::size_t>(length));
    WideCharToMultiByte(code_page, 0, wide.data(), units, text.data(), length, nullptr, nullptr);
    return text;
}

bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code page 936 has no character outside the basic plane: a surrogate pair
// becomes one U+FFFD, so it turns into one "?" and not two.
std::wstring one_unit_per_character(std::wstring_view wide)
{
    std::wstring units;
    units.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (is_high_surrogate(wide[i]) && i + 1 < wide.size() && is_low_surrogate(wide[i + 1])) {
            units += replacement;
            ++i;
        } else {
            units += wide[i];
        }
    }
    return units;
}

} // namespace

std::wstring gbk_to_utf16(std::string_view gbk)
{
    return to_utf16(code_page_936, gbk, gbk_character_length);
}

GbkText utf16_to_gbk(std::wstring_view wide)
{
    return GbkText(from_utf16(code_page_936, one_unit_per_character(wide)));
}

std::wstring utf8_to_utf16(std::string_view utf8)
{
    return to_utf16(CP_UTF8, utf8, utf8_sequence_length);
}

std::string utf16_to_utf8(std::wstring_view wide)
{
    return from_utf16(CP_UTF8, wide);
}

GbkText utf8_to_gbk(std::string_view utf8)
{
    if (const auto nul = utf8.find('\0'); nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
    return utf16_to_gbk(utf8_to_utf16(utf8));
}

GbkText utf8_to_gbk(const Bytes& body)
{
    return utf8_to_gbk(as_chars(body));
}

std::string gbk_to_utf8(const GbkText& text)
{
    return utf16_to_utf8(gbk_to_utf16(text.view()));
}

} // namespace pagora
