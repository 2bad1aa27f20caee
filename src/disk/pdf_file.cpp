/*
 * Replaces a target file in one step. create_temporary_beside claims a fresh name by exclusive
 * creation. save_pdf_replacing writes the document there and renames it over the target through
 * the per-platform save_calls, removing the temporary whenever that fails.
 */
#include "disk/pdf_file.h"

#include "disk/save_calls.h"

#include <atomic>
#include <random>
#include <string>

namespace pagora {
namespace {

std::string random_tail()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    // Each thread seeds its own generator, mixed with a shared counter, so threads started
    // together draw different tails.
    thread_local std::mt19937 generator(std::random_device{}() ^ counter.fetch_add(1));
    // The array holds 36 characters and a terminating zero, so indexes run 0 to 35.
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    std::string tail = ".";
    while (tail.size() < temporary_suffix_length) tail += letters[pick(generator)];
    return tail;
}

} // namespace

std::filesystem::path create_temporary_beside(const std::filesystem::path& target)
{
    // Only a taken name tries again; any other failure gives up at once.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += random_tail();
        switch (save_calls::create_new(candidate)) {
        case save_calls::Created::yes: return candidate;
        case save_calls::Created::exists: continue;
        case save_calls::Created::failed: return {};
        }
    }
    return {};
}

bool save_pdf_replacing(HPDF_Doc document, const std::filesystem::path& target)
{
    if (!document || HPDF_GetError(document) != HPDF_OK) return false;
    std::filesystem::path temporary;
    bool saved = false;
    try {
        temporary = create_temporary_beside(target);
        if (temporary.empty()) return false;
        saved = save_calls::write_document(document, temporary) && save_calls::replace(temporary, target);
    } catch (const std::exception&) {
        // A name the system cannot convert, or no memory left for one: not saved.
    }
    // Also reached when an exception follows the temporary's creation.
    if (!saved && !temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return saved;
}

} // namespace pagora
