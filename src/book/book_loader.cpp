#include "book/book_loader.h"

#include "book/book_page.h"
#include "book/extract_between.h"
#include "download/fetch_bytes.h"
#include "download/safe_name.h"
#include "download/user_texts.h"
#include "ui/controls.h"
#include "web/codepage.h"
#include "web/internet_api.h"
#include "web/url.h"
#include "web/web_request.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace pagora {
namespace {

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

// Why the page at the address gave no book; empty when it did. Told in the
// title box's hint, so the boxes keep what they hold.
GbkText why_no_book(Window& window, const GbkText& address, const WebRequestArguments& request)
{
    const GbkText page = window.read_text(control::source_box);
    const bool has_book = !extract_between(page, book_page::title_left, book_page::quoted_value_right).empty() &&
                          !extract_between(page, book_page::pages_left, book_page::quoted_value_right).empty() &&
                          !extract_between(page, book_page::folder_left, book_page::folder_right).empty();
    if (has_book) return {};
    if (!is_web_address(address.view())) return transfer_reason(TransferFault::not_web_address, 0);
    const TransferFault fault = internet::fault_of(request.error_number);
    const long status = status_of(request.raw_response_headers);
    if (fault != TransferFault::none || status >= 400) return transfer_reason(fault, status);
    return user_text(UserText::no_book_on_page);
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

    const GbkText folder = cut_from_source(window, book_page::folder_left, book_page::folder_right);
    window.write_picture(control::cover_box, fetch_bytes(folder + book_page::cover_image));
}

// The book's name becomes one safe name component, so a title from a web page
// can never name a folder outside the program's folder; the PDF is named by
// the same rule from the same boxes.
void make_output_folder(Window& window, SaveDirectory& save_directory)
{
    const std::filesystem::path folder = book_folder(window.program_folder(), window.read_text(control::title_box),
                                                     window.read_text(control::image_base_box));
    save_directory.set(folder);
    std::error_code ignored; // a folder that exists or cannot be made shows at save time
    std::filesystem::create_directory(folder, ignored);
}

} // namespace

void on_book_address_double_clicked(Window& window, SaveDirectory& save_directory)
{
    window.write_text(control::book_address_box, window.clipboard_text());
    const GbkText address = window.read_text(control::book_address_box);

    WebRequestArguments request;
    const Bytes body = web_request(address, request);
    window.write_text(control::source_box, utf8_to_gbk(body));

    // A page that could not be had leaves title, page count, image address and
    // cover of the previous load as they were.
    if (!window.read_text(control::source_box).empty()) fill_in_book(window);

    const GbkText reason = why_no_book(window, address, request);
    window.write_cue(control::title_box, reason.empty() ? GbkText() : user_text(UserText::not_loaded) + reason);

    make_output_folder(window, save_directory);
}

} // namespace pagora
