#include "download/download_book.h"

#include "disk/page_store.h"
#include "disk/pdf_file.h"
#include "disk/safe_name.h"
#include "download/page_fetch.h"
#include "download/page_fetchers.h"
#include "download/progress.h"
#include "images/pdf_pages.h"
#include "text/codepage.h"
#include "text/text.h"
#include "text/text_integer.h"
#include "threads/allocation_points.h"
#include "ui/controls.h"
#include "web/url.h"

#include <hpdf.h>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace pagora {

namespace download_texts {

GbkText failed_at_page(int page, const GbkText& reason)
{
    GbkText text = failed + user_text(UserText::at_page, GbkText(std::to_string(page)));
    if (!reason.empty()) text += user_text(UserText::reason, reason);
    return text;
}

GbkText failed_at_page(int page, const PageFailure& failure)
{
    switch (failure.cause) {
    case PageFailure::Cause::transfer: return failed_at_page(page, transfer_reason(failure.fault, failure.status));
    case PageFailure::Cause::image: return failed_at_page(page, image_problem_text(failure.image));
    case PageFailure::Cause::out_of_memory: return failed_at_page(page, user_text(UserText::out_of_memory));
    case PageFailure::Cause::not_kept:
    case PageFailure::Cause::unknown: break;
    }
    return failed_at_page(page);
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
    // So many pages in flight at once, each over a connection of its own kept
    // from page to page; with 1, one connection and one page after another.
    PageFetchers fetchers(connection_count(window.read_text(control::thread_count_box)), store);
    // A stop from the window (a terminal's interrupt) starts no new request;
    // the loop below then ends as it does when a page fails.
    const std::stop_token stop = window.download_stop();
    const std::stop_callback stop_fetchers(stop, [&fetchers] { fetchers.stop(); });

    // The pages taken in hand and not placed yet: each was either handed to
    // the fetchers or found on disk, kept by an earlier download.
    struct PendingPage {
        GbkText address;
        bool on_disk = false;
    };
    std::map<int, PendingPage> pending;
    long long next_to_take = 1;
    // The next page is taken as soon as a fetcher is free: its address is
    // read then, from the box as it is then.
    const auto take_pages = [&] {
        while (next_to_take <= page_count && fetchers.wants_page()) {
            allocation_point(worker_places::pages);
            const int page = static_cast<int>(next_to_take++);
            PendingPage next{window.read_text(control::image_base_box) + GbkText(std::to_string(page)) + ".jpg"_gbk};
            next.on_disk = store.has(page, next.address);
            const auto taken = pending.emplace(page, std::move(next)).first;
            if (!taken->second.on_disk) fetchers.hand(page, taken->second.address);
        }
    };

    int pages_placed = 0;
    int failed_page = 0;  // the first page that could not be had or placed
    PageFailure failure;  // and why
    int cut_short_at = 0; // a page not asked for (or not again), since another had failed
    // The pages are placed strictly in page order, whatever order they arrive in.
    for (int page = 1; page <= page_count; ++page) {
        std::optional<FetchedPage> fetched;
        for (;;) {
            take_pages();
            const auto it = pending.find(page);
            if (it != pending.end() && it->second.on_disk) break;
            PageFetchers::Wakeup wakeup = fetchers.wait_for(page, it != pending.end(), next_to_take <= page_count);
            if (wakeup.why == PageFetchers::Wakeup::Why::page_came) {
                fetched = std::move(wakeup.page);
                break;
            }
            if (wakeup.why == PageFetchers::Wakeup::Why::no_more_starts) {
                fetched = FetchedPage{}; // not started
                break;
            }
        }
        const auto it = pending.find(page);
        if (it == pending.end()) {
            // Never taken in hand: no page starts any more (one failed for
            // good, or the download was stopped).
            cut_short_at = page;
            break;
        }
        const GbkText address = it->second.address;
        const bool kept_before = it->second.on_disk;
        pending.erase(it);

        std::optional<Bytes> kept;
        if (fetched && fetched->state == FetchedPage::State::on_disk) fetched.reset();
        if (!fetched) {
            kept = store.load(page, address);
            if (!kept) {
                // Gone from disk since it was kept (or torn): fetched again,
                // through the fetchers and their gate like every page.
                fetchers.hand(page, address, true);
                fetched = std::move(fetchers.wait_for(page, true, false).page);
                if (fetched->state == FetchedPage::State::on_disk) {
                    fetched->state = FetchedPage::State::failed;
                    fetched->failure = PageFailure::because(PageFailure::Cause::not_kept);
                }
            }
        }
        if (fetched) {
            if (fetched->state == FetchedPage::State::not_started) {
                cut_short_at = page;
                break;
            }
            if (fetched->state == FetchedPage::State::in_memory) kept = std::move(fetched->body);
            else failure = fetched->failure;
        }
        ImageProblem problem = ImageProblem::none;
        const bool placed = kept && add_image_page(document.get(), *kept, 0, 0, &problem);
        if (kept && !placed) {
            failure = PageFailure::of_image(problem);
            store.forget(page); // kept as it arrived, but no page can be made of it
        }
        if (placed) window.note_page_placed(page, kept->size(), kept_before);
        kept.reset(); // in the document now, or of no use
        if (!placed) failed_page = page;
        if (!failed_page && page < page_count && !HPDF_AddPage(document.get())) failed_page = page + 1;
        if (!failed_page) ++pages_placed;

        window.write_caption(control::progress_label, GbkText(std::to_string(page)));
        window.write_position(control::progress_bar,
                              progress_position(page, read_box_integer(window, control::page_count_box)));

        // Once a page cannot be placed the document is in its error state and
        // can no longer be saved: no further page is started, the label and
        // the bar stay at this page, and the failure is reported below. The
        // pages fetched so far, and those on the wire once they arrive, stay
        // on disk for the next try.
        if (failed_page != 0) break;
    }
    // The pages on the wire finish and are kept; nothing else starts or waits
    // any more. When the loop stopped at a page that was not asked for, the
    // message names the lowest that failed.
    const auto lowest_failure = fetchers.finish();
    if (cut_short_at != 0 && !lowest_failure && stop.stop_requested()) {
        // Nothing failed: the pages fetched stay kept for the next download.
        window.show_message(interrupted, caption);
        return;
    }
    if (cut_short_at != 0) {
        failed_page = lowest_failure ? lowest_failure->first : cut_short_at;
        if (lowest_failure) failure = lowest_failure->second;
    }

    // The title and the image address as the boxes hold them now, read on the
    // window's thread: when the window is gone (the user closed it as the
    // last page was placed) its boxes read empty, and the book keeps the name
    // its pages are kept under.
    const std::filesystem::path last_folder = save_directory.get();
    GbkText last_title;
    GbkText last_image_base;
    const bool window_open = window.run_on_window_thread([&] {
        last_title = window.read_text(control::title_box);
        last_image_base = window.read_text(control::image_base_box);
    });
    std::filesystem::path target = window_open ? book_pdf(last_folder, last_title, last_image_base) : first_name;
    const bool named = !target.empty();
    if (!named) target = last_folder / safe_file_name(last_title, ".pdf");
    const bool saved = failed_page == 0 && named && save_pdf_replacing(document.get(), target);
    document.reset(); // the whole PDF is in memory until here; free it before waiting on the user
    // The kept pages go only with the whole PDF saved under the book's name.
    if (saved) store.remove();

    if (failed_page != 0) {
        allocation_point(worker_places::message);
        // A page that could not be kept is told as the book's file that
        // cannot be written: the folder it goes in is gone or full.
        window.show_message(failure.cause == PageFailure::Cause::not_kept ? failed_to_write(first_name)
                                                                          : failed_at_page(failed_page, failure),
                            caption);
        return;
    }
    if (!saved) {
        allocation_point(worker_places::message);
        window.show_message(failed_to_write(target), caption);
        return;
    }
    if (pages_placed == read_box_integer(window, control::page_count_box)) window.show_message(done, caption);
}

} // namespace pagora
