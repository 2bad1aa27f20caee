#include "book/book_loader.h"

#include "book/book_page.h"
#include "book/extract_between.h"
#include "disk/safe_name.h"
#include "messages/user_texts.h"
#include "text/codepage.h"
#include "threads/allocation_points.h"
#include "threads/spawn_thread.h"
#include "ui/controls.h"
#include "web/fetch_bytes.h"
#include "web/url.h"
#include "web/web_request.h"

#include <charconv>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <system_error>

namespace pagora {
namespace {

// The window as one load sees it: reads and services pass through; every
// write is carried out on the window's thread, and only when this load is
// still the newest there and then. Every load begins on that thread, so no
// double-click can come between the answer and the write: an older load's
// late answer changes nothing.
class LoadView final : public Window {
public:
    LoadView(Window& window, const BookLoads& loads, std::uint64_t load) : window_(window), loads_(loads), load_(load) {}

    // A first look from the load thread, to leave early; whether a write
    // happens is decided on the window's thread (if_newest).
    bool is_newest() const { return loads_.is_newest(load_); }
    // Runs `work` on the window's thread when this load is the newest there;
    // whether it ran.
    bool if_newest(const std::function<void()>& work)
    {
        bool ran = false;
        window_.run_on_window_thread([&] {
            if (!is_newest()) return;
            work();
            ran = true;
        });
        return ran;
    }

    GbkText read_text(std::string_view control) override { return window_.read_text(control); }
    void write_text(std::string_view control, const GbkText& text) override
    {
        if_newest([&] { window_.write_text(control, text); });
    }
    void write_caption(std::string_view control, const GbkText& caption) override
    {
        if_newest([&] { window_.write_caption(control, caption); });
    }
    void write_picture(std::string_view control, const Bytes& image) override
    {
        if_newest([&] { window_.write_picture(control, image); });
    }
    void write_position(std::string_view control, int position) override
    {
        if_newest([&] { window_.write_position(control, position); });
    }
    void write_cue(std::string_view control, const GbkText& cue) override
    {
        if_newest([&] { window_.write_cue(control, cue); });
    }
    GbkText clipboard_text() override { return window_.clipboard_text(); }
    std::filesystem::path program_folder() override { return window_.program_folder(); }
    void show_message(const GbkText& text, const GbkText& caption) override
    {
        if (is_newest()) window_.show_message(text, caption);
    }
    bool run_on_window_thread(const std::function<void()>& work) override
    {
        return window_.run_on_window_thread(work);
    }
    std::stop_token download_stop() override { return window_.download_stop(); }
    void note_page_placed(int page, std::size_t bytes, bool kept_before) override
    {
        if (is_newest()) window_.note_page_placed(page, bytes, kept_before);
    }
    bool shows_cover() override { return window_.shows_cover(); }

private:
    Window& window_;
    const BookLoads& loads_;
    const std::uint64_t load_;
};

// Every cut reads the page back from the source box: the box is the one holder
// of the page text, and what the user sees there is what is cut.
GbkText cut_from_source(Window& window, const GbkText& left, const GbkText& right)
{
    return extract_between(window.read_text(control::source_box), left, right);
}

// The status of the response's header block ("HTTP/1.1 404 Not Found"); 0 when
// there is none.
long status_of(const GbkText& raw_headers)
{
    const std::string_view head = raw_headers.view();
    if (!head.starts_with("HTTP/")) return 0;
    const auto space = head.find(' ');
    if (space == std::string_view::npos) return 0;
    long status = 0;
    std::from_chars(head.data() + space + 1, head.data() + head.size(), status);
    return status;
}

// Why a load found no book, as it happened: what the page request came to
// (a fault, or a whole answer whose status is no success), or neither when
// the page came but holds no book. Worded where the hint is shown.
struct NoBook {
    TransferFault fault = TransferFault::none;
    long status = 0;
};

// Why the page at the address gave no book; nothing when it did.
std::optional<NoBook> why_no_book(Window& window, const GbkText& address, const WebRequestArguments& request)
{
    const GbkText page = window.read_text(control::source_box);
    const bool has_book = !extract_between(page, book_page::title_left, book_page::quoted_value_right).empty() &&
                          !extract_between(page, book_page::pages_left, book_page::quoted_value_right).empty() &&
                          !extract_between(page, book_page::folder_left, book_page::folder_right).empty();
    if (has_book) return std::nullopt;
    if (!is_web_address(address.view())) return NoBook{TransferFault::not_web_address};
    // The fault as the transfer named it, as the download takes it from its own.
    const TransferFault fault = request.fault;
    const long status = status_of(request.raw_response_headers);
    if (fault != TransferFault::none || status >= 400) return NoBook{fault, status};
    return NoBook{};
}

// The title box's hint for a load that found no book: "未能载入：" and why.
GbkText no_book_hint(const NoBook& why)
{
    const bool request_failed = why.fault != TransferFault::none || why.status != 0;
    return user_text(UserText::not_loaded) +
           (request_failed ? transfer_reason(why.fault, why.status) : user_text(UserText::no_book_on_page));
}

void fill_in_book(Window& window)
{
    window.write_text(control::title_box,
                      cut_from_source(window, book_page::title_left, book_page::quoted_value_right));
    window.write_text(control::page_count_box,
                      cut_from_source(window, book_page::pages_left, book_page::quoted_value_right));
    window.write_text(control::image_base_box,
                      cut_from_source(window, book_page::folder_left, book_page::folder_right) +
                          book_page::image_folder);

    // A window without a cover box (a terminal's) spares the site the request.
    if (!window.shows_cover()) return;
    const GbkText folder = cut_from_source(window, book_page::folder_left, book_page::folder_right);
    window.write_picture(control::cover_box, fetch_bytes(folder + book_page::cover_image));
}

// The book's name becomes one safe name component, so a title from a web page
// can never name a folder outside the program's folder; the PDF is named by
// the same rule from the same boxes. Set like a write to the window: only
// while the load is the newest.
void make_output_folder(LoadView& window, SaveDirectory& save_directory)
{
    const std::filesystem::path folder = book_folder(window.program_folder(), window.read_text(control::title_box),
                                                     window.read_text(control::image_base_box));
    if (!window.if_newest([&] { save_directory.set(folder); })) return;
    std::error_code ignored; // a folder that exists or cannot be made shows at save time
    std::filesystem::create_directory(folder, ignored);
}

// Everything of the load after the paste, on the load thread: the page
// request, the page into the source box, the cuts, the cover, the hint and
// the output folder, in this order.
void load_book(LoadView& window, SaveDirectory& save_directory, const GbkText& address)
{
    allocation_point(load_places::request);
    WebRequestArguments request;
    const Bytes body = web_request(address, request);
    // A newer double-click has taken over while the page came: its load fills
    // in the boxes, this one has nothing more to do.
    if (!window.is_newest()) return;
    window.write_text(control::source_box, utf8_to_gbk(body));

    // A page that could not be had leaves title, page count, image address and
    // cover of the previous load as they were.
    if (!window.read_text(control::source_box).empty()) fill_in_book(window);

    // The hint says why no book was found; a load that found one clears it.
    const std::optional<NoBook> no_book = why_no_book(window, address, request);
    if (no_book) allocation_point(load_places::hint);
    window.write_cue(control::title_box, no_book ? no_book_hint(*no_book) : GbkText());

    make_output_folder(window, save_directory);
}

// The top of a load thread: whatever escapes the load ends in the hint, never
// with the thread (nor with the program), and the load is counted as ended.
void run_load(Window& window, SaveDirectory& save_directory, BookLoads& loads, const GbkText& address,
              std::uint64_t load) noexcept
{
    struct Ended {
        BookLoads& loads;
        std::uint64_t load;
        ~Ended() { loads.end(load); }
    } ended{loads, load};
    LoadView view(window, loads, load);
    UserText why = UserText::internal_error;
    try {
        load_book(view, save_directory, address);
        return;
    } catch (const std::bad_alloc&) {
        why = UserText::out_of_memory;
    } catch (...) {
    }
    // The text is made outside the handlers, with what memory the unwinding freed.
    try {
        view.write_cue(control::title_box, user_text(UserText::not_loaded) + user_text(why));
    } catch (...) {
        // No memory even for the hint, or the window itself failed: there is
        // no other way left to tell it.
    }
}

// The load of the address the book address box holds: the hint at once,
// the rest on a load thread of its own.
void end_load_out_of_memory(Window& window, BookLoads& loads, std::uint64_t load)
{
    loads.end(load);
    try {
        window.write_cue(control::title_box, user_text(UserText::not_loaded) + user_text(UserText::out_of_memory));
    } catch (...) {
    }
}

void load_address_in_box(Window& window, SaveDirectory& save_directory, BookLoads& loads, std::uint64_t load)
{
    bool handed_on = false; // to the load thread, or run here: it ends the load
    try {
        const GbkText address = window.read_text(control::book_address_box);
        window.write_cue(control::title_box, user_text(UserText::loading));

        // The fetches can take minutes against a slow server: they run on a
        // thread of their own, so the window goes on answering (and closing)
        // meanwhile.
        auto run = [&window, &save_directory, &loads, address, load] {
            run_load(window, save_directory, loads, address, load);
        };
        handed_on = spawn_thread(run);
        // Without a thread the load runs here, as it would have to.
        if (!handed_on) {
            handed_on = true;
            run();
        }
    } catch (...) {
        // No memory for the load's start: it ends here and says so.
        if (!handed_on) end_load_out_of_memory(window, loads, load);
    }
}

} // namespace

std::uint64_t BookLoads::begin()
{
    std::lock_guard lock(mutex_);
    newest_ended_ = false;
    ++running_;
    return ++newest_;
}

void BookLoads::end(std::uint64_t load)
{
    std::lock_guard lock(mutex_);
    if (load == newest_) newest_ended_ = true;
    --running_;
    ended_.notify_all();
}

bool wait_for_newest_load(BookLoads& loads, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(loads.mutex_);
    return loads.ended_.wait_for(lock, timeout, [&] { return loads.newest_ended_; });
}

bool BookLoads::is_newest(std::uint64_t load) const
{
    std::lock_guard lock(mutex_);
    return load == newest_;
}

void on_book_address_double_clicked(Window& window, SaveDirectory& save_directory, BookLoads& loads)
{
    // From here on an older load still under way writes nothing more.
    const std::uint64_t load = loads.begin();
    try {
        window.write_text(control::book_address_box, window.clipboard_text());
    } catch (...) {
        // No memory for the paste: the load ends here and says so.
        end_load_out_of_memory(window, loads, load);
        return;
    }
    load_address_in_box(window, save_directory, loads, load);
}

void on_book_address_entered(Window& window, SaveDirectory& save_directory, BookLoads& loads)
{
    load_address_in_box(window, save_directory, loads, loads.begin());
}

} // namespace pagora
