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

#include <hpdf.h>
#include <memory>
#include <optional>
#include <string>

namespace pagora {

namespace download_texts {

GbkText failed_at_page(int page, const GbkText& reason)
{
    // 第 ... 页, then the reason in full-width brackets
    GbkText text = failed + GbkText("\xB5\xDA ") + GbkText(std::to_string(page)) + GbkText(" \xD2\xB3");
    if (!reason.empty()) text = text + GbkText("\xA3\xA8") + reason + GbkText("\xA3\xA9");
    return text;
}

GbkText image_problem_text(ImageProblem problem)
{
    switch (problem) {
    case ImageProblem::no_data: return GbkText("\xC3\xBB\xD3\xD0\xCA\xD5\xB5\xBD\xCA\xFD\xBE\xDD"); // 没有收到数据
    case ImageProblem::not_an_image: return GbkText("\xB2\xBB\xCA\xC7\xCD\xBC\xC6\xAC"); // 不是图片
    case ImageProblem::unknown_format:
        return GbkText("\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xCD\xBC\xC6\xAC\xB8\xF1\xCA\xBD"); // 不支持的图片格式
    case ImageProblem::damaged: return GbkText("\xCD\xBC\xC6\xAC\xD2\xD1\xCB\xF0\xBB\xB5"); // 图片已损坏
    case ImageProblem::too_large: return GbkText("\xCD\xBC\xC6\xAC\xCC\xAB\xB4\xF3"); // 图片太大
    case ImageProblem::none: break;
    }
    return {};
}

GbkText failed_no_pages(int page_count)
{
    // 没有可下载的页（页数 ...）
    return failed + GbkText("\xC3\xBB\xD3\xD0\xBF\xC9\xCF\xC2\xD4\xD8\xB5\xC4\xD2\xB3\xA3\xA8\xD2\xB3\xCA\xFD ") + GbkText(std::to_string(page_count)) +
           GbkText("\xA3\xA9");
}

GbkText failed_no_image_address()
{
    return failed + GbkText("\xCD\xBC\xC6\xAC\xB5\xD8\xD6\xB7\xB2\xBB\xCA\xC7\xCD\xF8\xD6\xB7"); // 图片地址不是网址
}

GbkText failed_to_write(const std::filesystem::path& file)
{
    // 无法写入
    return failed + GbkText("\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB ") + utf8_to_gbk(utf8_from_path(file));
}

GbkText failed_to_create_document()
{
    // 无法创建文档
    return failed + GbkText("\xCE\xDE\xB7\xA8\xB4\xB4\xBD\xA8\xCE\xC4\xB5\xB5");
}

GbkText failed_out_of_memory()
{
    return failed + GbkText("\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3"); // 内存不足
}

GbkText failed_internally()
{
    return failed + GbkText("\xC4\xDA\xB2\xBF\xB4\xED\xCE\xF3"); // 内部错误
}

GbkText failed_to_start()
{
    return failed + GbkText("\xCE\xDE\xB7\xA8\xC6\xF4\xB6\xAF\xCF\xC2\xD4\xD8"); // 无法启动下载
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

bool is_web_address(const GbkText& address)
{
    const std::string lower = text_lower(address).bytes();
    return (lower.starts_with("http://") && lower.size() > 7) || (lower.starts_with("https://") && lower.size() > 8);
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
    if (!is_web_address(image_base)) {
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
