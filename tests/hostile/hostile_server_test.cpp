// A hostile server, one case per row: each row serves something a careless
// client would choke on and states what must come of it. Every row goes
// through the real routines over a real loopback connection.
#include "book/book_loader.h"
#include "book/book_loads_for_tests.h"
#include "disk/safe_name.h"
#include "download/download_book.h"
#include "download/retry_waits_for_tests.h"
#include "web/fetch_bytes.h"
#include "fake_book_site.h"
#include "repeated_text.h"
#include "jpeg_fixture.h"
#include "memory_window.h"
#include "pdf_inspect.h"
#include "self_signed_server.h"
#include "temporary_folder.h"
#include "text/codepage.h"
#include "ui/controls.h"
#include "web/transfer_limits_for_tests.h"
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <random>
#include <vector>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Connection;
using testing::FakeBookSite;
using testing::Fault;
using testing::MemoryWindow;
namespace faults = testing::faults;
using testing::repeated;
using testing::RawHttpServer;
using testing::RawRequest;

// How the row reaches the server.
enum class Route {
    fetch,   // fetch_bytes of /x
    request, // web_request of /x, every option absent
    book,    // a double-click on the book address box with the book page on the clipboard, then the download
    tls_fetch,   // fetch_bytes of https://.../x on a server with a self-signed certificate
    tls_request, // web_request of the same
    tls_book,     // the book route with the book page on that server
    refused_book, // the book route with the book page on a port where nothing listens
};

// Everything a row may look at afterwards.
struct Outcome {
    Bytes body;
    GbkText raw_headers;
    std::chrono::milliseconds elapsed{};
    std::size_t requests = 0;
    std::vector<MemoryWindow::Message> messages;
    GbkText title_box;
    GbkText title_cue; // the hint on the title box
    fs::path program;            // the program's folder
    std::vector<fs::path> pdfs;  // every PDF under the program's folder
    std::vector<fs::path> files; // every file in the sandbox, relative to it
};

extern const TransferLimits short_limits;

// What the site serves for a row.
using SiteSetUp = std::function<void(FakeBookSite&)>;

struct Row {
    const char* name;
    Route route;
    SiteSetUp serve;
    std::function<void(const Outcome&)> expect;
    TransferLimits limits = short_limits;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Short timeouts, so a stall ends in about a second; a body of 32 MiB at
// most. The rows that trickle also shorten the time a whole transfer may take.
constexpr std::size_t body_limit = std::size_t(32) << 20;
const TransferLimits short_limits{2000ms, 1s, 60'000ms, body_limit};
const TransferLimits short_total{2000ms, 1s, 3000ms, body_limit};

// Every request for /x takes this fault.
SiteSetUp at_x(Fault fault)
{
    return [fault = std::move(fault)](FakeBookSite& site) { site.fault("/x", fault); };
}

std::string jpeg_body(int width, int height, int seed = 0)
{
    return std::string(as_chars(testing::make_jpeg(width, height, seed)));
}

// A book of `count` pages whose page n is page(n).
// Half of a 600-byte body, a pause, then a TCP reset.
SiteSetUp reset_after_300_bytes()
{
    return [](FakeBookSite& site) {
        site.serve("/x", std::string(600, 'a'));
        site.fault("/x", faults::reset_mid_body(500ms));
    };
}

SiteSetUp jpeg_pages(int count, std::function<std::string(int)> page, std::string title = "Book",
                     std::string page_count = "")
{
    if (page_count.empty()) page_count = std::to_string(count);
    return [=](FakeBookSite& site) {
        site.set_title(title);
        site.set_page_count(page_count);
        site.set_image_maker([count, page](int n) -> std::optional<std::string> {
            if (n < 1 || n > count) return std::nullopt;
            return page(n);
        });
    };
}

SiteSetUp book_titled(std::string title)
{
    return jpeg_pages(2, [](int n) { return jpeg_body(40, 60, n); }, std::move(title));
}

// Bodies handed out where a JPEG is expected.
std::string png_body() // a whole 1 x 1 PNG
{
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4,
        0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
        0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(png), sizeof png);
}

std::string random_body(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string body(size, '\0');
    for (char& c : body) c = static_cast<char>(generator() & 0xFF);
    return body;
}

// A response header block of about `size` bytes of harmless header lines.
std::string huge_header_response(std::size_t size, std::string_view body)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    const std::string line = "X-Filler: " + std::string(990, 'f') + "\r\n";
    head.reserve(size + line.size());
    while (head.size() < size) head += line;
    return head + "Set-Cookie: late=1\r\nConnection: close\r\n\r\n" + std::string(body);
}


// --- What a row may expect ---------------------------------------------------

// The stall timeout is 1 s, but libcurl measures speed over a window of
// some seconds, so bytes that came just before a stall keep it alive a bit.
void expect_quick(const Outcome& o, std::chrono::milliseconds most = 12s)
{
    EXPECT_LT(o.elapsed, most) << "the transfer did not end by its timeouts";
}

// The download failed at that page, with the reason the message names.
void expect_failed_at(const Outcome& o, int page, const GbkText& reason)
{
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].text, download_texts::failed_at_page(page, reason));
    EXPECT_TRUE(o.pdfs.empty()) << "a PDF was left behind for a failed download";
}

const GbkText timed_out{"\xC1\xAC\xBD\xD3\xB3\xAC\xCA\xB1"}; // 连接超时
GbkText image_problem(ImageProblem problem) { return download_texts::image_problem_text(problem); }
const GbkText cut_short{"\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF"}; // 传输中断

// No book, no success: the load says why in the title box's hint, the
// download writes no PDF and says there is nothing to download.
void expect_no_book(const Outcome& o, const GbkText& reason)
{
    EXPECT_EQ(o.title_cue, GbkText("\xCE\xB4\xC4\xDC\xD4\xD8\xC8\xEB\xA3\xBA") + reason); // 未能载入：
    EXPECT_TRUE(o.title_box.empty());
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].text, download_texts::failed_no_pages(0));
    EXPECT_TRUE(o.pdfs.empty());
}

void expect_whole_pdf(const Outcome& o, std::size_t pages)
{
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(o.messages[0].text, download_texts::done);
    ASSERT_EQ(o.pdfs.size(), 1u);
    const auto pdf = testing::inspect_pdf(o.pdfs[0]);
    EXPECT_TRUE(pdf.valid);
    EXPECT_EQ(pdf.pages.size(), pages);
    // The PDF lies in the book's own folder, one level inside the program's.
    EXPECT_EQ(o.pdfs[0].parent_path().parent_path(), o.program);
}

// The folder's name as it must come out of a title: one component, short,
// and no way out of the program's folder.
void expect_tame_folder(const Outcome& o)
{
    ASSERT_EQ(o.pdfs.size(), 1u);
    const std::string folder = o.pdfs[0].parent_path().filename().string();
    EXPECT_FALSE(folder.empty());
    EXPECT_LE(folder.size(), 244u);
    EXPECT_EQ(folder.find('/'), std::string::npos);
    EXPECT_NE(folder, ".");
    EXPECT_NE(folder, "..");
}

const Row rows[] = {
    {"BookPageBehindAnUntrustedCertificate", Route::tls_book, {},
     [](const Outcome& o) { expect_no_book(o, GbkText("\xD6\xA4\xCA\xE9\xB2\xBB\xCA\xDC\xD0\xC5\xC8\xCE")); }}, // 证书不受信任
    {"BookPageOnAPortWhereNothingListens", Route::refused_book, {},
     [](const Outcome& o) { expect_no_book(o, GbkText("\xC1\xAC\xBD\xD3\xB1\xBB\xBE\xDC\xBE\xF8")); }}, // 连接被拒绝
    {"BookPageNotFound", Route::book,
     [](FakeBookSite& site) { site.fault(site.book_page_path(), faults::status(404, "<html>Not Found</html>")); },
     [](const Outcome& o) { expect_no_book(o, "HTTP 404"_gbk); }},
    {"BookPageWithoutTheMarkers", Route::book,
     [](FakeBookSite& site) { site.set_book_page("<html><body>Welcome</body></html>"); },
     [](const Outcome& o) { expect_no_book(o, GbkText("\xD2\xB3\xC3\xE6\xD6\xD0\xC3\xBB\xD3\xD0\xCA\xE9\xB5\xC4\xD0\xC5\xCF\xA2")); }}, // 页面中没有书的信息
    {"SelfSignedCertificateFetch", Route::tls_fetch, {},
     [](const Outcome& o) {
         EXPECT_TRUE(o.body.empty());
         EXPECT_EQ(o.requests, 0u) << "the request went out over an untrusted connection";
     }},
    {"SelfSignedCertificateRequest", Route::tls_request, {},
     [](const Outcome& o) {
         EXPECT_TRUE(o.body.empty());
         EXPECT_EQ(o.requests, 0u);
     }},
    {"SilentServerFetch", Route::fetch, at_x(faults::stall(30s)),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_TRUE(o.body.empty());
     }},
    {"SilentServerRequest", Route::request, at_x(faults::stall(30s)),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_TRUE(o.body.empty());
         EXPECT_EQ(o.raw_headers, GbkText(std::string(5000, ' ')));
     }},
    {"StallMidBodyFetch", Route::fetch, at_x(faults::stall_mid_body(300, 30s)),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_EQ(o.body, Bytes(300, 'a')) << "the bytes so far are the result";
     }},
    {"StallMidBodyRequest", Route::request, at_x(faults::stall_mid_body(300, 30s)),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_EQ(o.body, Bytes(300, 'a'));
     }},
    {"TrickleFetch", Route::fetch, at_x(faults::trickle()),
     [](const Outcome& o) {
         expect_quick(o, 8s);
         EXPECT_FALSE(o.body.empty()) << "the bytes so far are the result";
         EXPECT_EQ(o.body.size() % 3, 0u);
     },
     short_total},
    {"TrickleRequest", Route::request, at_x(faults::trickle()),
     [](const Outcome& o) {
         expect_quick(o, 8s);
         EXPECT_FALSE(o.body.empty());
     },
     short_total},
    {"TrickledPageImage", Route::book,
     [](FakeBookSite& site) {
         jpeg_pages(2, [](int n) { return jpeg_body(40, 60, n); })(site);
         site.fault(site.image_path(2), faults::trickle());
     },
     [](const Outcome& o) { expect_failed_at(o, 2, timed_out); }, short_total},
    {"ResetBeforeAnswerFetch", Route::fetch, at_x(faults::reset_before_answer()),
     [](const Outcome& o) { EXPECT_TRUE(o.body.empty()); }},
    {"ResetMidBodyFetch", Route::fetch, reset_after_300_bytes(),
     [](const Outcome& o) { EXPECT_EQ(o.body, Bytes(300, 'a')); }},
    {"ResetMidBodyRequest", Route::request, reset_after_300_bytes(),
     [](const Outcome& o) { EXPECT_EQ(o.body, Bytes(300, 'a')); }},
    {"RedirectLoopFetch", Route::fetch,
     at_x(faults::raw(RawHttpServer::response(302, "loop", "Location: /x\r\n"))),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_EQ(o.requests, 11u) << "the first request and ten redirects";
     }},
    {"RedirectLoopRequest", Route::request,
     at_x(faults::raw(RawHttpServer::response(302, "loop", "Location: /x\r\n"))),
     [](const Outcome& o) {
         expect_quick(o);
         EXPECT_EQ(o.requests, 11u);
         EXPECT_EQ(o.body, bytes_of("loop")) << "the last response is handed back as it came";
     }},
    {"HeaderBlockOf10MBFetch", Route::fetch,
     at_x(faults::raw(huge_header_response(10u << 20, "BODY"))),
     [](const Outcome& o) {
         expect_quick(o, 15s);
         EXPECT_TRUE(o.body.empty()) << "a header block that large is refused";
     }},
    {"HeaderBlockOf10MBRequest", Route::request,
     at_x(faults::raw(huge_header_response(10u << 20, "BODY"))),
     [](const Outcome& o) {
         expect_quick(o, 15s);
         EXPECT_TRUE(o.body.empty());
         EXPECT_EQ(o.raw_headers, GbkText(std::string(5000, ' ')));
     }},
    {"EndlessBodyRequest", Route::request,
     at_x([](const RawRequest&, Connection& c, std::string_view) {
         c.send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n");
         const std::string piece(64 * 1024, 'x');
         for (int i = 0; i < 16 * 1024 && c.send(piece); ++i) {} // up to 1 GiB, until the client hangs up
     }),
     [](const Outcome& o) {
         expect_quick(o, 15s);
         EXPECT_EQ(o.body.size(), body_limit) << "the body is cut at the limit";
     }},
    {"HtmlWhereAJpegIsExpected", Route::book,
     jpeg_pages(1, [](int) { return std::string(FakeBookSite::not_found_page); }),
     [](const Outcome& o) { expect_failed_at(o, 1, image_problem(ImageProblem::not_an_image)); }},
    // The body decides the format, not the address: a PNG served as 2.jpg is a page.
    {"PngWhereAJpegIsExpected", Route::book,
     jpeg_pages(2, [](int n) { return n == 1 ? jpeg_body(40, 60) : png_body(); }),
     [](const Outcome& o) { expect_whole_pdf(o, 2); }},
    {"RandomBytesWhereAJpegIsExpected", Route::book,
     jpeg_pages(1, [](int) { return random_body(50000, 7); }),
     [](const Outcome& o) { expect_failed_at(o, 1, image_problem(ImageProblem::unknown_format)); }},
    {"RandomBytesAfterAJpegMarker", Route::book,
     jpeg_pages(1, [](int) { return "\xFF\xD8\xFF\xC0" + random_body(5000, 9); }),
     [](const Outcome& o) { expect_failed_at(o, 1, image_problem(ImageProblem::damaged)); }},
    {"JpegHeaderCutShort", Route::book,
     jpeg_pages(1, [](int) { return jpeg_body(40, 60).substr(0, 30); }),
     [](const Outcome& o) { expect_failed_at(o, 1, image_problem(ImageProblem::damaged)); }},
    {"JpegCutOffMidTransfer", Route::book,
     [](FakeBookSite& site) {
         jpeg_pages(1, [](int) { return jpeg_body(400, 600); })(site);
         site.fault(site.image_path(1), faults::reset_mid_body(300ms));
     },
     [](const Outcome& o) {
         EXPECT_EQ(o.requests, 1u + 1u + 4u) << "book page, cover, four tries of page 1";
         expect_failed_at(o, 1, cut_short);
     }},
    // Outside the library's page sizes: fitted into them, the JPEG unchanged.
    {"Jpeg20000PixelsWide", Route::book,
     jpeg_pages(1, [](int) { return jpeg_body(20000, 8); }),
     [](const Outcome& o) { expect_whole_pdf(o, 1); }},
    {"Jpeg2PixelsHigh", Route::book,
     jpeg_pages(1, [](int) { return jpeg_body(300, 2); }),
     [](const Outcome& o) { expect_whole_pdf(o, 1); }},
    {"BookPageOf20MB", Route::book,
     [](FakeBookSite& site) {
         jpeg_pages(2, [](int n) { return jpeg_body(40, 60, n); }, "Big Book")(site);
         site.set_padding(20u << 20);
     },
     [](const Outcome& o) {
         EXPECT_EQ(o.title_box, "Big Book"_gbk);
         expect_whole_pdf(o, 2);
     }},
    {"TitleOfDotDotSlashes", Route::book, book_titled(repeated("../", 8) + "etc"),
     [](const Outcome& o) {
         expect_whole_pdf(o, 2);
         expect_tame_folder(o);
     }},
    {"TitleOfTwoDots", Route::book, book_titled(".."),
     [](const Outcome& o) {
         expect_whole_pdf(o, 2);
         expect_tame_folder(o);
     }},
    {"TitleOfASlash", Route::book, book_titled("/"),
     [](const Outcome& o) {
         expect_whole_pdf(o, 2);
         expect_tame_folder(o);
     }},
    {"TitleOfControlCharacters", Route::book, book_titled("\x01\x02\x1B[31m\t\r\x7F"),
     [](const Outcome& o) {
         expect_whole_pdf(o, 2);
         expect_tame_folder(o);
         for (char c : o.pdfs[0].string()) EXPECT_GE(static_cast<unsigned char>(c), 0x20);
     }},
    {"TitleOf10KB", Route::book, book_titled(repeated("\xE4\xB9\xA6/", 2560)),
     [](const Outcome& o) {
         expect_whole_pdf(o, 2);
         expect_tame_folder(o);
     }},
    {"PageCountOf99999999999", Route::book,
     jpeg_pages(3, [](int n) { return jpeg_body(40, 60, n); }, "Book", "99999999999"),
     [](const Outcome& o) {
         // Held at the largest int: pages 1 to 3 come, page 4 is a 404 page.
         EXPECT_EQ(o.requests, 1u + 1u + 4u) << "book page, cover, pages 1 to 4";
         expect_failed_at(o, 4, "HTTP 404"_gbk);
     }},
    {"PageCountOfMinusOne", Route::book,
     jpeg_pages(3, [](int n) { return jpeg_body(40, 60, n); }, "Book", "-1"),
     [](const Outcome& o) {
         EXPECT_EQ(o.requests, 2u) << "book page and cover only";
         ASSERT_EQ(o.messages.size(), 1u);
         EXPECT_EQ(o.messages[0].text, download_texts::failed_no_pages(-1));
         EXPECT_TRUE(o.pdfs.empty());
     }},
};

class HostileServer : public ::testing::TestWithParam<Row> {
protected:
    HostileServer() { fs::create_directories(sandbox_ / "program"); }

    testing::TemporaryFolder sandbox_folder_{"hostile"};
    const fs::path sandbox_ = sandbox_folder_.path();
    ScopedTransferLimits limits_{GetParam().limits};
    ScopedRetryWaits waits_{RetryWaits{{10ms, 20ms, 40ms}}};
};

TEST_P(HostileServer, EndsAsExpectedAndWritesOnlyInsideTheProgramFolder)
{
    const Row& row = GetParam();
    FakeBookSite site;
    if (row.serve) row.serve(site);
    const bool tls = row.route == Route::tls_fetch || row.route == Route::tls_request || row.route == Route::tls_book;
    std::unique_ptr<testing::SelfSignedServer> tls_server;
    if (tls) {
        tls_server = std::make_unique<testing::SelfSignedServer>();
        ASSERT_TRUE(tls_server->ready()) << "could not start the https server (openssl)";
    }
    MemoryWindow window;
    SaveDirectory save_directory;
    BookLoads loads;
    window.set_program_folder(sandbox_ / "program");
    Outcome outcome;
    // The double-click, and the load on its thread to its end.
    const auto load_book = [&](const std::string& address) {
        window.set_clipboard(GbkText(address));
        on_book_address_double_clicked(window, save_directory, loads);
        ASSERT_TRUE(wait_for_newest_load(loads, 120s)) << "the load did not end";
    };
    outcome.program = sandbox_ / "program";

    const auto start = std::chrono::steady_clock::now();
    switch (row.route) {
    case Route::fetch:
        outcome.body = fetch_bytes(GbkText(site.url("/x")));
        break;
    case Route::request: {
        WebRequestArguments arguments;
        outcome.body = web_request(GbkText(site.url("/x")), arguments);
        outcome.raw_headers = arguments.raw_response_headers;
        break;
    }
    case Route::book:
        ASSERT_NO_FATAL_FAILURE(load_book(site.book_address()));
        download_book(window, save_directory);
        break;
    case Route::tls_fetch:
        outcome.body = fetch_bytes(GbkText(tls_server->url("/x")));
        break;
    case Route::tls_request:
        outcome.body = web_request(GbkText(tls_server->url("/x")));
        break;
    case Route::tls_book:
        ASSERT_NO_FATAL_FAILURE(load_book(tls_server->url("/book/index.html")));
        download_book(window, save_directory);
        break;
    case Route::refused_book: {
        // A port that was just given up: nothing listens there.
        const std::string closed = RawHttpServer([](const RawRequest&, Connection&) {}).url("/book/index.html");
        ASSERT_NO_FATAL_FAILURE(load_book(closed));
        download_book(window, save_directory);
        break;
    }
    }
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    outcome.requests = tls ? static_cast<std::size_t>(tls_server->served()) : site.requests().size();
    outcome.messages = window.messages();
    outcome.title_box = window.read_text(control::title_box);
    outcome.title_cue = window.cue(control::title_box);
    for (const auto& entry : fs::recursive_directory_iterator(sandbox_)) {
        if (!entry.is_regular_file()) continue;
        outcome.files.push_back(fs::relative(entry.path(), sandbox_));
        if (entry.path().extension() == ".pdf") outcome.pdfs.push_back(entry.path());
    }

    row.expect(outcome);

    // Whatever the server sent: nothing outside the program's folder, no
    // leftover of a save but the pages kept for the next try, and no
    // completion without the PDF it speaks of.
    for (const auto& file : outcome.files) {
        EXPECT_EQ(*file.begin(), "program") << file;
        const bool kept_page = file.extension() == ".page" &&
                               file.parent_path().filename().string().starts_with(".") &&
                               file.parent_path().filename().string().ends_with(".pdf.pages");
        EXPECT_TRUE(file.extension() == ".pdf" || kept_page) << "leftover " << file;
    }
    for (const auto& message : outcome.messages) {
        if (message.text != download_texts::done) continue;
        ASSERT_EQ(outcome.pdfs.size(), 1u);
        EXPECT_TRUE(testing::inspect_pdf(outcome.pdfs[0]).valid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pagora
