/*
 * Serves a fake book site through a raw HTTP server. The site offers a book page built from the
 * title, page count and padding that the test sets, page images under the folder's files/mobile/,
 * other files by path, and faults that take the place of the normal answer. handle() takes every
 * request: it counts requests in flight, applies delays and holds, and picks a fault, first
 * over-limit, then scripted, then standing. Without a fault it answers with plain_answer(). Every
 * setter and reader takes mutex_, because handle() may run while the test changes or reads the
 * site.
 */
#include "fake_book_site.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace pagora::testing {

namespace faults {

Fault status(int code, std::string body, std::string extra_headers)
{
    return [=](const RawRequest&, Connection& connection, std::string_view) {
        connection.send(RawHttpServer::response(code, body, extra_headers, "text/html"));
    };
}

Fault retry_after(int seconds, int code)
{
    // retry_after(5, 503) answers 503 with "Retry-After: 5" and the body "busy".
    return status(code, "busy", "Retry-After: " + std::to_string(seconds) + "\r\n");
}

Fault raw(std::string response)
{
    return [response = std::move(response)](const RawRequest&, Connection& connection, std::string_view) {
        connection.send(response);
    };
}

Fault reset_before_answer()
{
    return [](const RawRequest&, Connection& connection, std::string_view) { connection.reset(); };
}

namespace {
std::string head_of(std::string_view body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
}
// Announces 1000 bytes; stall_mid_body and trickle send fewer bytes after it.
const std::string thousand_byte_head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
} // namespace

Fault reset_mid_body(std::chrono::milliseconds pause)
{
    return [pause](const RawRequest&, Connection& connection, std::string_view body) {
        // A 1000-byte body goes out as a head that promises 1000 bytes and only the first 500. The
        // connection is reset after the pause.
        connection.send(head_of(body) + std::string(body.substr(0, body.size() / 2)));
        connection.hold(pause);
        connection.reset();
    };
}

Fault close_mid_body()
{
    return [](const RawRequest&, Connection& connection, std::string_view body) {
        // Works like reset_mid_body without the pause and the reset: the handler just returns with
        // half of the announced body unsent.
        connection.send(head_of(body) + std::string(body.substr(0, body.size() / 2)));
    };
}

Fault stall(std::chrono::milliseconds duration)
{
    return [duration](const RawRequest&, Connection& connection, std::string_view) { connection.hold(duration); };
}

Fault stall_mid_body(std::size_t sent, std::chrono::milliseconds duration)
{
    return [=](const RawRequest&, Connection& connection, std::string_view) {
        // With sent at 200, the client gets 200 of the 1000 announced bytes and then nothing for
        // the duration.
        connection.send(thousand_byte_head + std::string(sent, 'a'));
        connection.hold(duration);
    };
}

Fault trickle()
{
    return [](const RawRequest&, Connection& connection, std::string_view) {
        // Stops once a send fails. Otherwise it sends at most 300 three-byte pieces, 900 of the
        // 1000 announced bytes, 200 ms apart, for about a minute.
        if (!connection.send(thousand_byte_head)) return;
        for (int i = 0; i < 300 && connection.send("abc"); ++i) connection.hold(std::chrono::milliseconds(200));
    };
}

Fault held(std::shared_ptr<Hold> hold)
{
    return [hold = std::move(hold)](const RawRequest&, Connection& connection, std::string_view body) {
        // Answers only if the hold lets go within two minutes; otherwise the handler returns with
        // nothing sent.
        if (connection.hold_until([&] { return hold->let_go_yet(); }, std::chrono::minutes(2)))
            connection.send(RawHttpServer::response(200, body, "", "text/html; charset=utf-8"));
    };
}

} // namespace faults

FakeBookSite::FakeBookSite(std::string folder)
    : folder_(std::move(folder)),
      server_([this](const RawRequest& request, Connection& connection) { handle(request, connection); })
{
}

void FakeBookSite::set_title(std::string utf8)
{
    std::lock_guard lock(mutex_);
    title_ = std::move(utf8);
}

void FakeBookSite::set_page_count(std::string text)
{
    std::lock_guard lock(mutex_);
    page_count_ = std::move(text);
}

void FakeBookSite::set_padding(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    padding_ = bytes;
}

void FakeBookSite::set_book_page(std::string text)
{
    std::lock_guard lock(mutex_);
    page_text_ = std::move(text);
}

std::string FakeBookSite::book_page() const
{
    std::lock_guard lock(mutex_);
    // A page text set by the test wins, with each {{FOLDER}} in it replaced; the title, count and
    // padding are then not used.
    if (page_text_) return replace_all(*page_text_, "{{FOLDER}}", folder_address());
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n";
    const std::string filler = "<p>\xE4\xB8\xAD\xE6\x96\x87 filler text of the page</p>\n";
    while (page.size() < padding_) page += filler;
    // Without a set count, the page count is the number of pages given through set_image; pages
    // that come from the image maker are not counted.
    const std::string count = page_count_ ? *page_count_ : std::to_string(images_.size());
    page += "<script>var book = { title: \"" + title_ + "\", pages: \"" + count + "\", };</script>\n";
    page += "<input class=\"form-control af-left\" readonly value=\"" + folder_address() + "index.html\">\n ";
    page += "<p>share</p>\n</body></html>\n";
    return page;
}

void FakeBookSite::set_image(int page, std::string body)
{
    std::lock_guard lock(mutex_);
    images_[page] = std::move(body);
}

void FakeBookSite::set_image(int page, const Bytes& body)
{
    set_image(page, std::string(as_chars(body)));
}

void FakeBookSite::set_image_maker(std::function<std::optional<std::string>(int page)> maker)
{
    std::lock_guard lock(mutex_);
    image_maker_ = std::move(maker);
}

void FakeBookSite::serve(std::string path, std::string body, std::string content_type)
{
    std::lock_guard lock(mutex_);
    files_[std::move(path)] = {std::move(body), std::move(content_type)};
}

void FakeBookSite::script(const std::string& path, std::vector<Fault> steps)
{
    std::lock_guard lock(mutex_);
    // Appends, so the steps of several calls queue in order, and each request to the path uses
    // one.
    auto& queue = scripts_[path];
    for (auto& step : steps) queue.push_back(std::move(step));
}

void FakeBookSite::fault(const std::string& path, Fault fault)
{
    std::lock_guard lock(mutex_);
    // Replaces any earlier standing fault on the path. It answers every request there once the
    // path's script is used up.
    standing_faults_[path] = std::move(fault);
}

void FakeBookSite::fault_cleared(const std::string& path)
{
    std::lock_guard lock(mutex_);
    standing_faults_.erase(path);
}

void FakeBookSite::keep_connections_open(bool open)
{
    std::lock_guard lock(mutex_);
    keep_open_ = open;
}

void FakeBookSite::set_image_delay(std::chrono::milliseconds delay)
{
    set_image_delay([delay](int) { return delay; });
}

void FakeBookSite::set_image_delay(std::function<std::chrono::milliseconds(int page)> delay)
{
    std::lock_guard lock(mutex_);
    image_delay_ = std::move(delay);
}

void FakeBookSite::limit_in_flight(int most, Fault over)
{
    std::lock_guard lock(mutex_);
    in_flight_limit_.emplace(most, std::move(over));
}

void FakeBookSite::hold_images_until_in_flight(int count, std::chrono::milliseconds most)
{
    std::lock_guard lock(mutex_);
    hold_until_in_flight_.emplace(count, most);
}

std::vector<int> FakeBookSite::in_flight_seen() const
{
    std::lock_guard lock(mutex_);
    return in_flight_seen_;
}

int FakeBookSite::most_in_flight() const
{
    std::lock_guard lock(mutex_);
    int most = 0;
    for (int seen : in_flight_seen_) most = std::max(most, seen);
    return most;
}

std::string FakeBookSite::image_path(int page) const
{
    return folder_ + "files/mobile/" + std::to_string(page) + ".jpg";
}

std::vector<std::string> FakeBookSite::targets() const
{
    std::vector<std::string> out;
    for (const auto& request : server_.requests()) out.push_back(request.target);
    return out;
}

bool FakeBookSite::wait_for_request(const std::string& target, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (const auto& seen : targets())
            if (seen == target) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

FakeBookSite::Answer FakeBookSite::plain_answer(const std::string& target)
{
    // book_page() takes mutex_ itself, so the book page is answered before the lock below is
    // taken.
    if (target == book_page_path()) return {200, book_page(), "text/html; charset=utf-8"};
    std::function<std::optional<std::string>(int)> maker;
    std::optional<int> page;
    {
        std::lock_guard lock(mutex_);
        if (auto it = files_.find(target); it != files_.end()) return {200, it->second.first, it->second.second};
        const std::string images = folder_ + "files/mobile/";
        if (target.starts_with(images)) {
            // The page number is read from the digits after the folder, so
            // ".../files/mobile/12.jpg" gives 12. An image set for that page wins over the maker.
            page = std::atoi(target.c_str() + images.size());
            if (auto it = images_.find(*page); it != images_.end()) return {200, it->second, "image/jpeg"};
            // The maker is copied and called only after the lock is released, so a slow maker does
            // not block other callers of mutex_.
            maker = image_maker_;
        }
    }
    if (maker) {
        if (auto body = maker(*page)) return {200, std::move(*body), "image/jpeg"};
    }
    // This is also the answer when the maker gives nothing for the page.
    return {404, std::string(not_found_page), "text/html"};
}

std::optional<Fault> FakeBookSite::next_fault(const std::string& target)
{
    std::lock_guard lock(mutex_);
    // A scripted step is used once and then dropped. Only when the path's script is empty does the
    // standing fault apply, and that fault stays.
    if (auto it = scripts_.find(target); it != scripts_.end() && !it->second.empty()) {
        Fault step = std::move(it->second.front());
        it->second.pop_front();
        return step;
    }
    if (auto it = standing_faults_.find(target); it != standing_faults_.end()) return it->second;
    return std::nullopt;
}

void FakeBookSite::handle(const RawRequest& request, Connection& connection)
{
    const bool image = request.target.starts_with(folder_ + "files/mobile/");
    std::chrono::milliseconds delay{0};
    std::optional<Fault> over_limit;
    {
        std::unique_lock lock(mutex_);
        // Records the count right after each arrival, so requests that overlap show up as 2, 3 and
        // so on. The notify wakes any handler waiting below for a count.
        in_flight_seen_.push_back(++in_flight_);
        in_flight_changed_.notify_all();
        if (image) {
            // 13 is the length of "files/mobile/", so the number that follows it is the page
            // passed to the delay function.
            if (image_delay_) delay = image_delay_(std::atoi(request.target.c_str() + folder_.size() + 13));
            // A request that takes the count past the limit gets the limit's fault. It skips its
            // delay and leaves the path's script untouched.
            if (in_flight_limit_ && in_flight_ > in_flight_limit_->first) over_limit = in_flight_limit_->second;
            if (hold_until_in_flight_) {
                const auto [count, most] = *hold_until_in_flight_;
                // The lock is released while waiting. The wait ends once any arrival has seen
                // count requests in flight, or once `most` has passed; after that, later images go
                // through at once.
                in_flight_changed_.wait_for(lock, most, [&] {
                    return std::any_of(in_flight_seen_.begin(), in_flight_seen_.end(),
                                       [count](int seen) { return seen >= count; });
                });
            }
        }
    }
    if (!over_limit && delay.count() > 0) connection.hold(delay);
    const std::optional<Fault> fault = over_limit ? over_limit : next_fault(request.target);
    // Computed even when a fault follows, because faults that send a body are given this one.
    const Answer answer = plain_answer(request.target);
    {
        // Out of flight before the first byte of the answer: the client may
        // send its next request as soon as it has this answer.
        std::lock_guard lock(mutex_);
        --in_flight_;
    }
    if (fault) {
        (*fault)(request, connection, answer.body);
        return;
    }
    bool keep_open;
    {
        std::lock_guard lock(mutex_);
        keep_open = keep_open_;
    }
    // As a real server does: an HTTP/1.0 request keeps the connection only
    // when it asks to, and the answer then says so.
    std::string asked = request.header("Connection");
    // Lowered, so "Keep-Alive" counts as asking to keep the connection.
    for (char& c : asked) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (request.version == "HTTP/1.0" && asked != "keep-alive") keep_open = false;
    if (keep_open) {
        connection.send(RawHttpServer::kept_open_response(answer.status, answer.body, "Connection: keep-alive\r\n",
                                                          answer.content_type));
        connection.keep_open();
    } else {
        connection.send(RawHttpServer::response(answer.status, answer.body, "", answer.content_type));
    }
}

std::string sample_book_page()
{
    // A file that cannot be read gives an empty text.
    std::ifstream in(PAGORA_TEST_FIXTURES "/book_page.html", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replace_all(std::string text, std::string_view from, std::string_view to)
{
    // The search restarts after the inserted text, so a replacement that contains the searched
    // text is not replaced again: "a" to "aa" in "ab" gives "aab".
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace pagora::testing
