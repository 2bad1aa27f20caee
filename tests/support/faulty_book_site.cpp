/*
 * Serves page images with scripted faults for FaultyBookSite. Every request goes through serve:
 * targets outside the image and /moved/ prefixes get a 404, and the page number is parsed from the
 * text after the prefix. Then, under the mutex, serve copies the page's bytes and pops the first
 * scripted fault for that page. With no fault, the image goes out as a 200. Otherwise the fault's
 * kind picks the answer. The keep-alive choice is made once per request and applies to every whole
 * answer.
 */
#include "faulty_book_site.h"

#include <chrono>
#include <cstdlib>

namespace pagora::testing {
namespace {

using namespace std::chrono_literals;

// Image targets are looked for only under /book/, the same folder that image_base in the header
// hands out.
constexpr std::string_view image_prefix = "/book/files/mobile/";
constexpr std::string_view moved_prefix = "/moved/";

// HTTP/1.0 stays open only on an explicit keep-alive; any other version stays open unless the
// header says close.
bool asks_to_keep_open(const RawRequest& request)
{
    std::string value = request.header("Connection");
    // Lowercased first, so "Close" and "Keep-Alive" match as well.
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (request.version == "HTTP/1.0") return value == "keep-alive";
    return value != "close";
}

} // namespace

FaultyBookSite::FaultyBookSite(Connections connections)
    : mode_(connections), server_([this](const RawRequest& request, Connection& connection) { serve(request, connection); })
{
}

void FaultyBookSite::set_page(int page, Bytes image)
{
    std::lock_guard lock(mutex_);
    pages_[page] = std::move(image);
}

void FaultyBookSite::script(int page, std::vector<Fault> faults)
{
    std::lock_guard lock(mutex_);
    auto& queue = scripts_[page];
    queue.insert(queue.end(), faults.begin(), faults.end());
}

std::vector<std::string> FaultyBookSite::targets() const
{
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.target);
    return out;
}

void FaultyBookSite::serve(const RawRequest& request, Connection& connection)
{
    // Both the site's mode and the request must allow it; close_each closes after every answer,
    // whatever the request asks.
    const bool keep = mode_ == Connections::keep_open && asks_to_keep_open(request);
    const auto answer = [&](int status, std::string_view body, std::string_view extra, std::string_view type) {
        if (keep) {
            // keep_open() comes before the send so the server leaves the connection open for the
            // next request.
            connection.keep_open();
            connection.send(RawHttpServer::keep_alive_response(status, body, extra, type));
        } else {
            connection.send(RawHttpServer::response(status, body, extra, type));
        }
    };
    const std::string_view target = request.target;
    const bool moved = target.starts_with(moved_prefix);
    if (!moved && !target.starts_with(image_prefix)) {
        answer(404, "<html><body>404 Not Found</body></html>", "", "text/html");
        return;
    }
    // atoi stops at the first non-digit, so "/book/files/mobile/12.jpg" gives page 12, and a
    // target with no leading digits gives 0.
    const int page = std::atoi(request.target.c_str() + (moved ? moved_prefix : image_prefix).size());

    Bytes image;
    bool found = false;
    Fault fault;
    bool faulted = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = pages_.find(page); it != pages_.end()) {
            image = it->second;
            found = true;
        }
        // Requests under /moved/ never take a fault, so the follow-up to a redirect fault gets the
        // plain image.
        if (auto it = scripts_.find(page); !moved && it != scripts_.end() && !it->second.empty()) {
            fault = it->second.front();
            // Faults are taken from the front, so a script plays out in the order given.
            it->second.erase(it->second.begin());
            faulted = true;
        }
    }
    if (!found) {
        answer(404, "<html><body>404 Not Found</body></html>", "", "text/html");
        return;
    }
    const std::string body(as_chars(image));
    if (!faulted) {
        answer(200, body, "", "image/jpeg");
        return;
    }
    const std::string half_answer = RawHttpServer::response(200, body, "", "image/jpeg");
    // Whole response minus half the body, which leaves the head (with the full Content-Length)
    // plus the first half. For a 100-byte head and a 1001-byte body: 1101 - 500 = 601, which is
    // the head and 501 body bytes.
    const std::size_t half = half_answer.size() - body.size() / 2;
    switch (fault.kind) {
    case Fault::Kind::status:
        // Status faults go through answer, so they follow the keep-alive rule, and extra_headers
        // such as a Retry-After line are added to the head.
        answer(fault.status, "<html><body>Try later</body></html>", fault.extra_headers, "text/html");
        return;
    case Fault::Kind::reset_mid_body:
        connection.send(std::string_view(half_answer).substr(0, half));
        connection.reset();
        return;
    case Fault::Kind::stall_mid_body:
        connection.send(std::string_view(half_answer).substr(0, half));
        // After the half answer, no more bytes are sent while the connection is held for ten
        // seconds.
        connection.hold(10s);
        return;
    case Fault::Kind::redirect:
        // The Location path is relative to the site, e.g. page 4 gives /moved/4.jpg, which serve
        // answers from pages_ without faults.
        answer(302, "", "Location: " + std::string(moved_prefix) + std::to_string(page) + ".jpg\r\n", "text/html");
        return;
    case Fault::Kind::html_body:
        answer(200, "<html><body>Not an image</body></html>", "", "text/html");
        return;
    // Returns without sending and without keep_open().
    case Fault::Kind::close_early:
        return;
    }
}

} // namespace pagora::testing
