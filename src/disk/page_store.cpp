#include "disk/page_store.h"

#include "disk/pdf_file.h"
#include "disk/save_calls.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace pagora {
namespace {

// First line of every page file; a file without it is not ours.
constexpr std::string_view magic = "pagora page 1\n";

} // namespace

// The name is put together as a path, never as narrow text: on Windows that
// would be read in the system's code page, which need not hold the title.
PageStore::PageStore(const std::filesystem::path& pdf)
{
    std::filesystem::path name = ".";
    name += pdf.filename();
    name += ".pages";
    folder_ = pdf.parent_path() / name;
}

std::filesystem::path PageStore::file_of(int page) const
{
    return folder_ / (std::to_string(page) + ".page");
}

// Layout: the magic line, "<address length> <body length>\n", the address
// bytes, the body bytes. The lengths tell a whole file from a torn one.
std::optional<std::size_t> PageStore::open_page(std::ifstream& in, int page, const GbkText& address) const
{
    in.open(file_of(page), std::ios::binary);
    if (!in) return std::nullopt;
    std::string line;
    if (!std::getline(in, line) || line + "\n" != magic) return std::nullopt;
    std::size_t address_length = 0;
    std::size_t body_length = 0;
    if (!(in >> address_length >> body_length) || in.get() != '\n') return std::nullopt;
    if (address_length != address.size()) return std::nullopt;
    std::string kept_address(address_length, '\0');
    if (!in.read(kept_address.data(), static_cast<std::streamsize>(address_length)) ||
        kept_address != address.bytes())
        return std::nullopt;
    const auto body_start = in.tellg();
    in.seekg(0, std::ios::end);
    if (in.tellg() - body_start != static_cast<std::streamoff>(body_length)) return std::nullopt;
    in.seekg(body_start);
    return body_length;
}

std::optional<Bytes> PageStore::load(int page, const GbkText& address) const
{
    std::ifstream in;
    const std::optional<std::size_t> body_length = open_page(in, page, address);
    if (!body_length) return std::nullopt;
    Bytes body(*body_length);
    if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(*body_length)))
        return std::nullopt;
    return body;
}

bool PageStore::has(int page, const GbkText& address) const
{
    std::ifstream in;
    return open_page(in, page, address).has_value();
}

bool PageStore::keep(int page, const GbkText& address, const Bytes& body) const
{
    std::error_code error;
    std::filesystem::create_directory(folder_, error); // only here: a save folder that is gone stays gone
    const std::filesystem::path target = file_of(page);
    const std::filesystem::path temporary = create_temporary_beside(target);
    if (temporary.empty()) return false;
    bool written = false;
    // Opened by path (wide on Windows), so the name is the one just created.
    if (std::ofstream file{temporary, std::ios::binary | std::ios::trunc}) {
        const std::string head = std::string(magic) + std::to_string(address.size()) + " " +
                                 std::to_string(body.size()) + "\n" + address.bytes();
        file.write(head.data(), static_cast<std::streamsize>(head.size()));
        file.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
        file.close();
        written = !file.fail();
    }
    // The PDF's replacing rename: on Windows it waits out another worker
    // that holds the page open for reading.
    if (written) written = save_calls::replace(temporary, target);
    if (!written) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void PageStore::forget(int page) const
{
    std::error_code ignored;
    std::filesystem::remove(file_of(page), ignored);
}

void PageStore::remove() const
{
    // Another worker on the same book may be writing here at this moment; what
    // it adds later it removes itself when its PDF is saved. The folder holds
    // files only: they are listed, then removed one by one, so a listing that
    // fails simply ends (std::filesystem::remove_all was seen to loop for ever
    // under Wine on a path beyond the Windows limit). What cannot be removed
    // stays; the saved PDF does not depend on it.
    try {
        std::error_code error;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
             entry.increment(error))
            files.push_back(entry->path());
        for (const auto& file : files) std::filesystem::remove(file, error);
        std::filesystem::remove(folder_, error);
    } catch (const std::exception&) {
        // Out of memory for the list: the pages stay for the next download.
    }
}

} // namespace pagora
