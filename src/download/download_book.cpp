#include "download/download_book.h"

#include "download/page_fetch.h"
#include "download/page_store.h"
#include "download/page_transfer.h"
#include "download/pdf_file.h"
#include "download/pdf_pages.h"
#include "download/progress.h"
#include "download/safe_name.h"
#include "ui/controls.h"
#include "web/codepage.h"
#include "web/text.h"
#include "web/text_integer.h"
#include "web/url.h"

#include <hpdf.h>
#include <memory>
#include <optional>
#include <string>

namespace pagora {

namespace download_texts {

GbkText failed_at_page(int page, const GbkText& reason)
{
    GbkText text = failed + user_text(UserText::at_page, GbkText(std::to_string(page)));
    if (!reason.empty()) text += user_text(UserText::reason, reason);
    return text;
}

GbkText image_problem_text(ImageProblem problem)
{
    return image_problem_reason(problem);
}

GbkText failed_no_pages(int page_count)
{
    return failed + user_text(UserText::no_pages, GbkText(std::to_string(page_count)));
}

GbkText failed_no_image_address()
{
    return failed + user_text(UserText::image_address_not_web);
}

GbkText failed_to_write(const std::filesystem::path& file)
{
    return failed + user_text(UserText::cannot_write, utf8_to_gbk(utf8_from_path(file)));
}

GbkText failed_to_create_document()
{
    return failed + user_text(UserText::cannot_create_document);
}

GbkText failed_out_of_memory()
{
    return failed + user_text(UserText::out_of_memory);
}

GbkText failed_internally()
{
    return failed + user_text(UserText::internal_error);
}

GbkText failed_to_start()
{
    return failed + user_text(UserText::cannot_start);
}

} // namespace download_texts

namespace {

struct DocumentFree {
    void operator()(HPDF_Doc document) const { HPDF_Free(document); }
};
using Document = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree>;

int read_box_integer(Window& window, std::string_view box)
{
    return read_integer(window.read_text(box));
}

} // namespace

void download_book(Window& window, SaveDirectory& save_directory)
{
    using namespace download_texts;

    const int page_count = read_box_integer(window, control::page_count_box);
    if (page_count < 1) {
        window.show_message(failed_no_pages(page_count), caption);
        return;
    }
    const GbkText image_base = window.read_text(control::image_base_box);
    if (!is_web_address(image_base.view())) {
        window.show_message(failed_no_image_address(), caption);
        return;
    }

    // A folder too deep for even a one-character name fails here, before any
    // page is fetched.
    const std::filesystem::path folder = save_directory.get();
    const GbkText title = window.read_text(control::title_box);
    const std::filesystem::path first_name = book_pdf(folder, title, image_base);
    if (first_name.empty()) {
        window.show_message(failed_to_write(folder / safe_file_name(title, ".pdf")), caption);
        return;
    }

    Document document(HPDF_New(pdf_error_handler, nullptr));
    if (!document) {
        window.show_message(failed_to_create_document(), caption);
        return;
    }
    HPDF_SetCompressionMode(document.get(), HPDF_COMP_ALL);
    HPDF_AddPage(document.get());

    // The pages are kept under the name the PDF has now; the title box may
    // still change, and the file takes the title it holds after the last page.
    const PageStore store(first_name);
    // One connection for the whole book, kept from page to page.
    const std::unique_ptr<PageTransfer> transfer = make_page_transfer();

    int passes = 0;
    int failed_page = 0; // the first page that could not be had or placed
    GbkText failure;     // and why
    for (int page = 1; page <= page_count; ++page) {
        const GbkText address =
            window.read_text(control::image_base_box) + GbkText(std::to_string(page)) + ".jpg"_gbk;
        std::optional<Bytes> kept = store.load(page, address);
        const bool from_store = kept.has_value();
        if (!kept) {
            PageFetch fetched = fetch_page(*transfer, address);
            if (fetched.whole) kept = std::move(fetched.body);
            else failure = fetched.reason;
        }
        ImageProblem problem = ImageProblem::none;
        if (kept && !add_image_page(document.get(), *kept, 0, 0, &problem)) {
            failure = image_problem_text(problem);
            if (from_store) store.forget(page);
            kept.reset();
        }
        if (!kept) failed_page = page;
        else if (!from_store) store.keep(page, address, *kept);
        if (!failed_page && page < page_count && !HPDF_AddPage(document.get())) failed_page = page + 1;
        ++passes;

        window.write_caption(control::progress_label, GbkText(std::to_string(page)));
        window.write_position(control::progress_bar,
                              progress_position(page, read_box_integer(window, control::page_count_box)));

        // Once a page cannot be placed the document is in its error state and
        // can no longer be saved: the remaining pages are not fetched, the label
        // and the bar stay at this page, and the failure is reported below. The
        // pages fetched so far stay on disk for the next try.
        if (failed_page != 0) break;
    }

    const std::filesystem::path last_folder = save_directory.get();
    const GbkText last_title = window.read_text(control::title_box);
    std::filesystem::path target = book_pdf(last_folder, last_title, window.read_text(control::image_base_box));
    const bool named = !target.empty();
    if (!named) target = last_folder / safe_file_name(last_title, ".pdf");
    const bool saved = failed_page == 0 && named && save_pdf_replacing(document.get(), target);
    document.reset(); // the whole PDF is in memory until here; free it before waiting on the user
    if (saved) store.remove();

    if (failed_page != 0) {
        window.show_message(failed_at_page(failed_page, failure), caption);
        return;
    }
    if (!saved) {
        window.show_message(failed_to_write(target), caption);
        return;
    }
    if (passes == read_box_integer(window, control::page_count_box)) window.show_message(done, caption);
}

} // namespace pagora
