#include "disk/safe_name.h"

#include "disk/page_store.h"
#include "disk/path_limits.h"
#include "disk/pdf_file.h"
#include "text/codepage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace pagora {
namespace {

bool refused_in_names(unsigned char c)
{
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// Windows opens a device for these names, alone or before an extension, in
// any case and with spaces after them ("con .txt" too).
bool is_device_name(std::string_view stem)
{
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    for (const std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == name) return true;
    if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
    const std::string_view number = std::string_view(upper).substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    // The superscript digits one, two and three count as digits there.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// The naming rule on a whole UTF-8 text (no shortening).
std::string named(std::string name)
{
    for (char& c : name)
        if (refused_in_names(static_cast<unsigned char>(c))) c = '_';
    for (auto end = name.size(); end > 0 && (name[end - 1] == '.' || name[end - 1] == ' '); --end)
        name[end - 1] = '_';
    if (!name.empty() && name.front() == '.') name.front() = '_';
    const auto dot = std::min(name.find('.'), name.size());
    if (is_device_name(std::string_view(name).substr(0, dot))) name.insert(dot, "_");
    return name;
}

// Where the character after the first `count` characters of UTF-8 text starts.
std::size_t end_of_characters(std::string_view utf8, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t seen = 0; end < utf8.size(); ++end) {
        if ((static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) continue;
        if (seen++ == count) break;
    }
    return end;
}

// The longest name made by the rule of whole leading characters of `utf8` for
// which `fits` holds; empty when not even one character does. Every
// character takes at least one byte or unit of a 255-long component, so no
// more than 255 of them are ever tried, however long the text.
std::string longest_fitting(std::string_view utf8, const std::function<bool(const std::string&)>& fits)
{
    constexpr std::size_t most_characters = 255;
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size() && count <= most_characters; ++at)
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) ++count;
    for (count = std::min(count, most_characters); count > 0; --count) {
        std::string name = named(std::string(utf8.substr(0, end_of_characters(utf8, count))));
        if (fits(name)) return name;
    }
    return {};
}

// The names made of a stem in the book's folder: the PDF with the temporary
// tail of its save, and the folder of kept pages (".<stem>.pdf.pages"), the
// longer of the two.
bool names_fit(const std::string& stem)
{
    const std::string tail(temporary_suffix_length, 'x');
    return path_limits::name_fits(stem + ".pdf" + tail) && path_limits::name_fits("." + stem + ".pdf.pages");
}

// Every path a download writes for the PDF <folder>/<stem>.pdf: the PDF and its
// temporary twin, the kept pages and theirs.
bool paths_fit(const std::filesystem::path& folder, const std::string& stem)
{
    const std::string tail(temporary_suffix_length, 'x');
    const std::filesystem::path pdf = folder / path_from_utf8(stem + ".pdf");
    std::filesystem::path last_page = PageStore(pdf).file_of(longest_kept_page);
    last_page += tail;
    std::filesystem::path temporary_pdf = pdf;
    temporary_pdf += tail;
    return names_fit(stem) && path_limits::path_fits(temporary_pdf) && path_limits::path_fits(last_page);
}

// The text a book is named by: its title, or for a book without one the name
// of its folder in the image base address (".../abc/files/mobile/" gives
// "abc"), or the host's.
std::string naming_text(const GbkText& title, const GbkText& image_base)
{
    if (!title.empty()) return gbk_to_utf8(title);
    std::string_view address = image_base.view();
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find_first_of("?#"));
    if (address.ends_with("files/mobile/")) address.remove_suffix(std::string_view("files/mobile/").size());
    while (address.ends_with('/')) address.remove_suffix(1);
    return gbk_to_utf8(GbkText(address.substr(address.rfind('/') + 1)));
}

// The name of a book's folder in `base`, shortened until its files fit there.
std::string folder_name(const std::filesystem::path& base, std::string_view text)
{
    return longest_fitting(text, [&](const std::string& stem) { return paths_fit(base / path_from_utf8(stem), stem); });
}

// A folder as a folder path (ending in a separator) and the folder it lies in.
std::filesystem::path parent_of_folder(const std::filesystem::path& folder)
{
    return folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
}

} // namespace

std::string safe_name_component(const GbkText& title)
{
    return longest_fitting(gbk_to_utf8(title), names_fit);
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

std::filesystem::path book_folder(const std::filesystem::path& base, const GbkText& title,
                                  const GbkText& image_base)
{
    const std::string text = naming_text(title, image_base);
    if (text.empty()) return base / "";
    std::string name = folder_name(base, text);
    if (name.empty()) name = longest_fitting(text, names_fit);
    return base / path_from_utf8(name) / "";
}

std::filesystem::path book_pdf(const std::filesystem::path& folder, const GbkText& title,
                               const GbkText& image_base)
{
    std::string text = naming_text(title, image_base);
    if (text.empty()) text = "book";
    // The name the folder has for this title when it is book_folder's, so the
    // two stay alike; shorter only where the folder holds less.
    const std::filesystem::path base = parent_of_folder(folder);
    const std::string name = longest_fitting(text, [&](const std::string& stem) {
        return paths_fit(base / path_from_utf8(stem), stem) && paths_fit(folder, stem);
    });
    if (name.empty()) return {};
    return folder / path_from_utf8(name + ".pdf");
}

} // namespace pagora
