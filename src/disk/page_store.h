#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"

#include <filesystem>
#include <fstream>
#include <optional>

namespace pagora {

// The pages of one book kept on disk while it downloads, so a download that
// failed, was closed or was killed goes on where it stopped: a hidden folder
// beside the PDF (".<PDF name>.pages"), one file per page holding the address
// it came from and its bytes. A page file is written under a fresh name and
// renamed into place, so a reader finds a whole page or none; one kept from
// another address (a different book of the same title) counts as absent.
class PageStore {
public:
    explicit PageStore(const std::filesystem::path& pdf);

    // Page n as fetched from exactly this address; nothing when it is not
    // kept, is torn, or came from elsewhere.
    std::optional<Bytes> load(int page, const GbkText& address) const;
    // Whether load would find page n, told from the file's head and length
    // without reading the body.
    bool has(int page, const GbkText& address) const;
    // Keeps page n. False when it could not be written; the download goes on
    // without it.
    bool keep(int page, const GbkText& address, const Bytes& body) const;
    // Drops one page (it turned out unusable).
    void forget(int page) const;
    // Removes the folder with everything in it, once the PDF is saved. Never
    // throws: what cannot be removed stays.
    void remove() const;

    const std::filesystem::path& folder() const { return folder_; }
    // The file page n is kept in.
    std::filesystem::path file_of(int page) const;
    // Opens page n's file and reads up to its body; the body's length, or
    // nothing when the file is not a whole page from this address.
    std::optional<std::size_t> open_page(std::ifstream& in, int page, const GbkText& address) const;

private:
    std::filesystem::path folder_;
};

} // namespace pagora
