#include "download/page_store.h"

#include "download/pdf_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

namespace pagora {
namespace {

// First line of every page file; a file without it is not ours.
constexpr std::string_view magic = "pagora page 1\n";

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

PageStore::PageStore(const std::filesystem::path& pdf)
    : folder_(pdf.parent_path() / ("." + pdf.filename().string() + ".pages"))
{
}

std::filesystem::path PageStore::file_of(int page) const
{
    return folder_ / (std::to_string(page) + ".page");
}

// Layout: the magic line, "<address length> <body length>\n", the address
// bytes, the body bytes. The lengths tell a whole file from a torn one.
std::optional<Bytes> PageStore::load(int page, const GbkText& address) const
{
    std::ifstream in(file_of(page), std::ios::binary);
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
    Bytes body(body_length);
    if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(body_length)))
        return std::nullopt;
    return body;
}

bool PageStore::keep(int page, const GbkText& address, const Bytes& body) const
{
    std::error_code error;
    std::filesystem::create_directory(folder_, error); // only here: a save folder that is gone stays gone
    const std::filesystem::path target = file_of(page);
    const std::filesystem::path temporary = create_temporary_beside(target);
    if (temporary.empty()) return false;
    bool written = false;
    if (std::unique_ptr<std::FILE, FileClose> file{std::fopen(temporary.string().c_str(), "wb")}) {
        const std::string head = std::string(magic) + std::to_string(address.size()) + " " +
                                 std::to_string(body.size()) + "\n" + address.bytes();
        written = std::fwrite(head.data(), 1, head.size(), file.get()) == head.size() &&
                  std::fwrite(body.data(), 1, body.size(), file.get()) == body.size();
        written = std::fclose(file.release()) == 0 && written;
    }
    if (written) std::filesystem::rename(temporary, target, error);
    if (!written || error) {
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
    // it adds later it removes itself when its PDF is saved.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

} // namespace pagora
