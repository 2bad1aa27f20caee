#pragma once

#include "raw_http_server.h"
#include "text/bytes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pagora::testing {

// What the site does with one request in place of its plain answer. `body`
// is what the plain answer would have carried (the book page, the image, a
// file, or the 404 page), so a fault can cut it, trickle it or hold it back.
// The connection closes after a fault unless the fault calls
// connection.keep_open() (after answering without "Connection: close").
using Fault = std::function<void(const RawRequest&, Connection&, std::string_view body)>;

// Faults a test picks by name; write a lambda for anything else.
namespace faults {
// An answer with this status, body and extra header lines (each ended by CR LF).
Fault status(int code, std::string body = "", std::string extra_headers = "");
// 503 (or `code`) with a Retry-After of so many seconds.
Fault retry_after(int seconds, int code = 503);
// These bytes exactly as they stand, whatever was asked.
Fault raw(std::string response);
// A TCP reset before a single byte of the answer.
Fault reset_before_answer();
// The head with the whole body's length, the first half of the body, a pause,
// then a TCP reset.
Fault reset_mid_body(std::chrono::milliseconds pause = std::chrono::milliseconds(300));
// The same, ended by an orderly close instead of a reset.
Fault close_mid_body();
// Nothing at all for that long (or until the site stops).
Fault stall(std::chrono::milliseconds duration);
// A head promising 1000 bytes, `sent` bytes of them, then nothing for that long.
Fault stall_mid_body(std::size_t sent, std::chrono::milliseconds duration);
// A head promising 1000 bytes, then three bytes every 200 ms for a minute:
// never a stall, never an end.
Fault trickle();

// A switch that lets held answers go (see held).
class Hold {
public:
    void let_go() { let_go_ = true; }
    bool let_go_yet() const { return let_go_; }

private:
    std::atomic<bool> let_go_{false};
};
// Nothing until the test lets go of the hold, then the plain answer's body
// with the status 200; nothing at all when the site stops first.
Fault held(std::shared_ptr<Hold> hold);
} // namespace faults

// A book website on 127.0.0.1, for every test that needs one. It serves
//   - the book page at <folder>38907795.html: made from the title, page count
//     and padding, or a text the test gives ("{{FOLDER}}" in it stands for the
//     folder's address, as in the sample page);
//   - page n's image at <folder>files/mobile/n.jpg (page 1 is the cover):
//     any bytes set for it, else whatever the image maker gives, else a 404;
//   - any other file a test puts at an exact path;
//   - a 404 page for everything else;
// and lets a test script faults per path ("503 once, then the image"), keep
// connections open for several requests, and read the log of requests, each
// with the connection it came on.
class FakeBookSite {
public:
    static constexpr std::string_view not_found_page =
        "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";

    explicit FakeBookSite(std::string folder = "/book/");
    FakeBookSite(const FakeBookSite&) = delete;
    FakeBookSite& operator=(const FakeBookSite&) = delete;

    // The book page.
    void set_title(std::string utf8);
    void set_page_count(std::string text); // as the page carries it; unset: the number of images set
    void set_padding(std::size_t bytes);   // filler text before the markers, for large pages
    void set_book_page(std::string text);  // served instead of the made page
    // The page as it is served now.
    std::string book_page() const;

    // The page images.
    void set_image(int page, std::string body);
    void set_image(int page, const Bytes& body);
    // Asked for every page with no bytes set; nothing means a 404. Called
    // outside the site's lock, so it may block (to hold a page back).
    void set_image_maker(std::function<std::optional<std::string>(int page)> maker);

    // Any other file, at an exact path.
    void serve(std::string path, std::string body, std::string content_type = "application/octet-stream");

    // Each request for `path` takes the next fault of the script; once they
    // are used up, the plain answer comes again.
    void script(const std::string& path, std::vector<Fault> steps);
    // Every request for `path` takes this fault, until fault_cleared.
    void fault(const std::string& path, Fault fault);
    void fault_cleared(const std::string& path);

    // Plain answers leave the connection open for the next request (an
    // HTTP/1.0 request's only when it asks with "Connection: keep-alive").
    void keep_connections_open(bool open);

    // Requests in flight: from the moment the site has a request until it
    // starts to answer it. Every page image is held that long before its
    // answer, so that requests overlap.
    void set_image_delay(std::chrono::milliseconds delay);
    // The same, a delay for each page.
    void set_image_delay(std::function<std::chrono::milliseconds(int page)> delay);
    // Every image request waits until `count` requests have once been in
    // flight together (or `most` has passed), then for its delay: a client
    // that does run `count` at once is seen to, however slowly its threads
    // start (under Wine, say).
    void hold_images_until_in_flight(int count, std::chrono::milliseconds most);
    // An image request that finds more than `most` requests in flight (itself
    // among them) gets `over` instead of its answer.
    void limit_in_flight(int most, Fault over);
    // How many requests were in flight as each request came (itself among
    // them), in the order they came; and the most at any one time.
    std::vector<int> in_flight_seen() const;
    int most_in_flight() const;

    // Addresses.
    std::string url(std::string_view path) const { return server_.url(path); }
    std::string folder_address() const { return url(folder_); }
    std::string book_page_path() const { return folder_ + "38907795.html"; }
    std::string book_address() const { return url(book_page_path()); }
    std::string image_base() const { return url(folder_ + "files/mobile/"); }
    std::string image_path(int page) const;

    // The log.
    std::vector<RawRequest> requests() const { return server_.requests(); }
    std::vector<std::string> targets() const;
    int connections() const { return server_.connections(); }
    // True once a request for `target` came within the time.
    bool wait_for_request(const std::string& target, std::chrono::milliseconds timeout) const;
    const RawHttpServer& server() const { return server_; }

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string content_type;
    };
    Answer plain_answer(const std::string& target);
    std::optional<Fault> next_fault(const std::string& target);
    void handle(const RawRequest& request, Connection& connection);

    const std::string folder_;
    mutable std::mutex mutex_;
    std::string title_ = "Sample Book";
    std::optional<std::string> page_count_;
    std::size_t padding_ = 0;
    std::optional<std::string> page_text_;
    std::map<int, std::string> images_;
    std::function<std::optional<std::string>(int)> image_maker_;
    std::map<std::string, std::pair<std::string, std::string>> files_; // path: body, content type
    std::map<std::string, std::deque<Fault>> scripts_;
    std::map<std::string, Fault> standing_faults_;
    bool keep_open_ = false;
    std::function<std::chrono::milliseconds(int)> image_delay_;
    std::optional<std::pair<int, Fault>> in_flight_limit_;
    int in_flight_ = 0;
    std::vector<int> in_flight_seen_;
    std::optional<std::pair<int, std::chrono::milliseconds>> hold_until_in_flight_;
    std::condition_variable in_flight_changed_;
    RawHttpServer server_; // last: stops before the rest goes away
};

// The sample book page a real book of the site has: title "海边的灯塔 第三期",
// 12 pages, "{{FOLDER}}" where the book's folder address goes.
std::string sample_book_page();

// Text with every `from` replaced by `to`.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

} // namespace pagora::testing
