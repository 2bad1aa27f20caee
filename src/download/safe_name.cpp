/*
 * Turns a GBK title into one UTF-8 file-name component: converted, each refused byte replaced by
 * "_", cut to leave room for ".pdf" and a temporary tail, and "." or ".." blanked out.
 * pdf_file_name falls back to the last folder of the image base address, then to "book". Paths are
 * made from and read back as UTF-8 code units, so the narrow code page plays no part.
 */
#include "download/safe_name.h"

#include "download/pdf_file.h"
#include "web/codepage.h"

#include <string_view>

namespace pagora {
namespace {

// Room for the name itself within the usual 255-byte limit of one component,
// leaving ".pdf" and the temporary tail of a save.
constexpr std::size_t longest_name = 255 - 4 - temporary_suffix_length;

bool refused_in_names(unsigned char c)
{
    // Bytes from 0x80 up pass, so multibyte UTF-8 characters are never broken up by the
    // replacement.
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Cuts to at most `limit` bytes without splitting a UTF-8 sequence.
void shorten(std::string& utf8, std::size_t limit)
{
    if (utf8.size() <= limit) return;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    utf8.resize(end);
}

} // namespace

std::string safe_name_component(const GbkText& title)
{
    std::string name = gbk_to_utf8(title);
    for (char& c : name)
        if (refused_in_names(static_cast<unsigned char>(c))) c = '_';
    shorten(name, longest_name);
    if (name == "." || name == "..") name.assign(name.size(), '_');
    return name;
}

std::filesystem::path path_from_utf8(std::string_view utf8)
{
    const std::u8string units(utf8.begin(), utf8.end());
    return std::filesystem::path(units);
}

std::string utf8_from_path(const std::filesystem::path& path)
{
    const std::u8string units = path.u8string();
    return std::string(units.begin(), units.end());
}

std::filesystem::path safe_file_name(const GbkText& title, std::string_view suffix)
{
    return path_from_utf8(safe_name_component(title) + std::string(suffix));
}

std::filesystem::path pdf_file_name(const GbkText& title, const GbkText& image_base)
{
    std::string name = safe_name_component(title);
    if (name.empty()) {
        std::string_view address = image_base.view();
        if (const auto scheme = address.find("://"); scheme != std::string_view::npos)
            address.remove_prefix(scheme + 3);
        address = address.substr(0, address.find_first_of("?#"));
        if (address.ends_with("files/mobile/")) address.remove_suffix(std::string_view("files/mobile/").size());
        while (address.ends_with('/')) address.remove_suffix(1);
        name = safe_name_component(GbkText(address.substr(address.rfind('/') + 1)));
    }
    if (name.empty()) name = "book";
    if (name.front() == '.') name.front() = '_';
    return path_from_utf8(name + ".pdf");
}

} // namespace pagora
