// One fault, one name: each row makes a server fail one way, once for the book
// page (the load says why in the title box's hint) and once for page 1's image
// (the download says why in its message). Both must name the fault in the same
// words, the bytes the window receives written out here.
#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"
#include "download/download_book.h"
#include "download/retry_waits_for_tests.h"
#include "fake_book_site.h"
#include "memory_window.h"
#include "temporary_folder.h"
#include "ui/controls.h"
#include "web/transfer_limits_for_tests.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Connection;
using testing::FakeBookSite;
using testing::Fault;
using testing::MemoryWindow;
using testing::RawHttpServer;
using testing::RawRequest;
namespace faults = testing::faults;

// 未能载入：
const GbkText not_loaded("\xCE\xB4\xC4\xDC\xD4\xD8\xC8\xEB\xA3\xBA");

// 下载失败：第 1 页（reason）
GbkText page_1_failed(const GbkText& reason)
{
    return GbkText("\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA\xB5\xDA 1 \xD2\xB3\xA3\xA8") + reason + GbkText("\xA3\xA9");
}

struct Row {
    const char* name;
    Fault fault; // none: nothing listens on the site's port
    GbkText reason;
    std::size_t most_body_bytes = std::size_t(32) << 20; // the transfers' cap on a body
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Fault closed_before_answering = [](const RawRequest&, Connection&, std::string_view) {};
// The plain answer, whole.
const Fault plain_answer = [](const RawRequest&, Connection& connection, std::string_view body) {
    connection.send(RawHttpServer::response(200, body));
};
// Every answer sends the request back to where it came from.
const Fault redirect_loop = [](const RawRequest& request, Connection& connection, std::string_view) {
    connection.send(RawHttpServer::response(302, "again", "Location: " + request.target + "\r\n"));
};

const Row rows[] = {
    {"NothingListens", {}, GbkText("\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8")},             // 连接被拒绝
    {"ClosedBeforeAnswering", closed_before_answering, GbkText("\xC1\xAC\xBD\xD3\xB1\xBB\xD6\xD8\xD6\xC3")}, // 连接被重置
    {"SilentServer", faults::stall(30s), GbkText("\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1")},          // 连接超时
    {"ClosedMidBody", faults::close_mid_body(), GbkText("\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF")},   // 传输中断
    {"NotFound", faults::status(404, "<html>Not Found</html>"), "HTTP 404"_gbk},
    {"ServiceUnavailable", faults::status(503, "<html>Try later</html>"), "HTTP 503"_gbk},
    // The book page and the image are larger than the cap on a body.
    {"LargerThanTheCap", plain_answer, GbkText("\xCE\xC4\xBC\xFE\xB9\xFD\xB4\xF3"), 1000},     // 文件过大
    {"RedirectsWithoutEnd", redirect_loop, GbkText("\xD6\xD8\xB6\xA8\xCF\xF2\xB9\xFD\xB6\xE0")}, // 重定向过多
};

class TransferReasons : public ::testing::TestWithParam<Row> {
protected:
    TransferReasons()
    {
        // Markers after 20000 bytes of filler: half the page holds no book.
        site_.set_padding(20000);
        site_.set_image(1, std::string(4000, 'j'));
        window_.set_program_folder(folder_.path());
    }

    // An address on the site, or where nothing listens for the row without a fault.
    std::string address(const std::string& path) const
    {
        if (GetParam().fault) return site_.url(path);
        return RawHttpServer([](const RawRequest&, Connection&) {}).url(path); // the port is given up at once
    }

    FakeBookSite site_;
    testing::TemporaryFolder folder_{"reasons"};
    MemoryWindow window_;
    SaveDirectory save_directory_;
    BookLoads loads_;
    // A stall ends after a second; the pauses between tries are cut short.
    ScopedTransferLimits limits_{TransferLimits{2000ms, 1s, 60'000ms, std::size_t(32) << 20}};
    ScopedRetryWaits waits_{RetryWaits{{10ms, 20ms, 40ms}}};
};

TEST_P(TransferReasons, TheLoadAndTheDownloadNameTheFaultAlike)
{
    const Row& row = GetParam();
    ScopedTransferLimits limits{TransferLimits{2000ms, 1s, 60'000ms, row.most_body_bytes}};
    if (row.fault) {
        site_.fault(site_.book_page_path(), row.fault);
        site_.fault(site_.image_path(1), row.fault);
    }

    window_.set_clipboard(GbkText(address(site_.book_page_path())));
    on_book_address_double_clicked(window_, save_directory_, loads_);
    ASSERT_TRUE(wait_for_newest_load(loads_, 60s)) << "the load did not end";
    EXPECT_EQ(window_.cue(control::title_box), not_loaded + row.reason) << "the load's hint";

    window_.set_text(control::title_box, "Book"_gbk);
    window_.set_text(control::page_count_box, "1"_gbk);
    window_.set_text(control::image_base_box, GbkText(address("/book/files/mobile/")));
    download_book(window_, save_directory_);
    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, page_1_failed(row.reason)) << "the download's message";
}

INSTANTIATE_TEST_SUITE_P(Rows, TransferReasons, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pagora
