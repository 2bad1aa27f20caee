#include "raw_http_server.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace pagora::testing {
namespace {

// Compares header names case-insensitively, so "content-length" matches "Content-Length". The
// unsigned char cast keeps tolower defined for bytes above 127.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips only spaces and tabs, from both ends.
std::string trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

void parse_head(RawRequest& request)
{
    std::string_view rest = request.head;
    bool first = true;
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        // A last line without CRLF is taken whole.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        if (line.empty()) break;
        if (first) {
            first = false;
            const auto a = line.find(' ');
            // Splits the request line at its first and last spaces, so "GET /a b HTTP/1.1" gives
            // the target "/a b". With no space at all, the whole line becomes the method.
            const auto b = line.rfind(' ');
            request.method = std::string(line.substr(0, a));
            if (a != std::string_view::npos && b > a) {
                request.target = std::string(line.substr(a + 1, b - a - 1));
                request.version = std::string(line.substr(b + 1));
            }
            continue;
        }
        const auto colon = line.find(':');
        // Header lines without a colon are skipped.
        if (colon == std::string_view::npos) continue;
        // Names are kept as sent and values are trimmed. Repeated headers each keep their own
        // entry, in order, which is what count relies on.
        request.headers.emplace_back(std::string(line.substr(0, colon)),
                                     trim(line.substr(colon + 1)));
    }
}

std::string full_response(int status, std::string_view body, std::string_view extra_headers,
                          std::string_view content_type, bool close)
{
    // The reason phrase is always "Status". extra_headers is inserted verbatim, so each header in
    // it must end with CRLF.
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    out += "Content-Type: " + std::string(content_type) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (close) out += "Connection: close\r\n";
    out += extra_headers;
    out += "\r\n";
    out += body;
    return out;
}

// Waits for the next bytes of a request, or until the server stops: a client
// that keeps an idle connection in its pool must not hold the server's end
// (under Wine, shutting the socket down does not wake a read that waits).
bool readable_before_stop(loopback::Socket socket, const std::atomic<bool>& stopping)
{
    // Checks stopping between 50 ms polls, so a stop is noticed within about 50 ms.
    while (!stopping)
        if (loopback::wait_readable(socket, std::chrono::milliseconds(50))) return true;
    return false;
}

// Reads from the connection until `received` holds a request head and its
// body (by Content-Length); bytes after them stay in `received` for the next
// request. False when the peer ends first, or the server stops.
bool read_request(loopback::Socket socket, std::string& received, RawRequest& request, Connection& connection,
                  const std::atomic<bool>& stopping)
{
    char buffer[16384];
    // received may already hold the next request's head, left over from the previous read.
    std::size_t head_end = received.find("\r\n\r\n");
    while (head_end == std::string::npos) {
        if (!readable_before_stop(socket, stopping)) return false;
        const long n = loopback::receive(socket, buffer, sizeof buffer);
        if (n <= 0) return false;
        received.append(buffer, static_cast<std::size_t>(n));
        head_end = received.find("\r\n\r\n");
    }
    // The head includes its closing blank line (+4), which parse_head needs to find where the head
    // ends.
    request.head = received.substr(0, head_end + 4);
    received.erase(0, head_end + 4);
    parse_head(request);
    // The interim 100 Continue is sent before the body is read, so that a client waiting for it
    // goes on to send the body.
    if (same_name(request.header("Expect"), "100-continue")) connection.send("HTTP/1.1 100 Continue\r\n\r\n");
    const std::string length_text = request.header("Content-Length");
    // std::stoul throws on a non-numeric Content-Length.
    const std::size_t length = length_text.empty() ? 0 : std::stoul(length_text);
    while (received.size() < length) {
        const long n = loopback::receive(socket, buffer, sizeof buffer);
        // If the peer ends early, the body is shorter than Content-Length says.
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    request.body = received.substr(0, length);
    // Bytes after the body stay in received for the next request.
    received.erase(0, std::min(length, received.size()));
    return true;
}

} // namespace

std::string RawRequest::header(std::string_view name) const
{
    // Returns the first matching header's value, or the empty string when there is none.
    for (const auto& [key, value] : headers)
        if (same_name(key, name)) return value;
    return {};
}

int RawRequest::count(std::string_view name) const
{
    return static_cast<int>(std::count_if(headers.begin(), headers.end(),
                                          [&](const auto& h) { return same_name(h.first, name); }));
}

bool Connection::send(std::string_view data)
{
    return loopback::send_all(socket_, data);
}

void Connection::reset()
{
    loopback::reset(socket_);
}

void Connection::hold(std::chrono::milliseconds duration)
{
    std::unique_lock lock(mutex_);
    // Waits the full duration unless the server stops first.
    stopped_.wait_for(lock, duration, [&] { return stopping_.load(); });
}

// Calls ready about every 5 ms; returns true as soon as it holds, and false at the deadline or
// when the server stops.
bool Connection::hold_until(const std::function<bool()>& ready, std::chrono::milliseconds most)
{
    const auto deadline = std::chrono::steady_clock::now() + most;
    std::unique_lock lock(mutex_);
    while (!stopping_.load()) {
        if (ready()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        stopped_.wait_for(lock, std::chrono::milliseconds(5), [&] { return stopping_.load(); });
    }
    return false;
}

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler))
{
    // listen writes the chosen port into port_.
    listening_ = loopback::listen(&port_);
    if (listening_ == loopback::no_socket) throw std::runtime_error("listening on 127.0.0.1 failed");
    acceptor_ = std::thread([this] { accept_loop(); });
}

RawHttpServer::~RawHttpServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting the sockets down under the lock wakes workers blocked in receive or send.
        for (auto socket : open_) loopback::shutdown_both(socket); // wakes reads and writes
    }
    // Wakes Connection::hold and hold_until waiters, so that they can see stopping_.
    stopped_.notify_all();
    // The acceptor is joined first because it is the only thread that appends to workers_; after
    // the join, workers_ can be iterated.
    acceptor_.join();
    for (auto& worker : workers_) worker.join();
    loopback::close(listening_);
}

std::string RawHttpServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RawRequest> RawHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int RawHttpServer::connections() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::string RawHttpServer::response(int status, std::string_view body, std::string_view extra_headers,
                                    std::string_view content_type)
{
    return full_response(status, body, extra_headers, content_type, true);
}

std::string RawHttpServer::kept_open_response(int status, std::string_view body, std::string_view extra_headers,
                                              std::string_view content_type)
{
    return full_response(status, body, extra_headers, content_type, false);
}

void RawHttpServer::accept_loop()
{
    while (!stopping_) {
        // Polls instead of blocking in accept, so that stopping_ is checked every 50 ms.
        if (!loopback::wait_readable(listening_, std::chrono::milliseconds(50))) continue;
        const auto socket = loopback::accept(listening_);
        if (socket == loopback::no_socket) continue;
        std::lock_guard lock(mutex_);
        // Checked under the same lock the destructor holds while it shuts down open_. A socket
        // accepted after that point would never be shut down, so it is closed here instead.
        if (stopping_) {
            loopback::close(socket);
            break;
        }
        open_.push_back(socket);
        // Connections are numbered from 1, in the order they are accepted.
        const int number = ++accepted_;
        workers_.emplace_back([this, socket, number] { serve(socket, number); });
    }
}

void RawHttpServer::serve(loopback::Socket socket, int number)
{
    std::string received;
    // One connection can carry several requests, as long as the handler keeps it open.
    for (bool more = true; more && !stopping_;) {
        Connection connection(socket, stopping_, mutex_, stopped_);
        RawRequest request;
        request.connection = number;
        request.received = std::chrono::steady_clock::now();
        if (!read_request(socket, received, request, connection, stopping_)) break;
        {
            std::lock_guard lock(mutex_);
            // The request is recorded before the handler runs, so requests() already includes it
            // while the handler works.
            requests_.push_back(request);
        }
        handler_(request, connection);
        more = connection.kept_open();
    }
    std::lock_guard lock(mutex_);
    // The socket leaves open_ under the lock before it is closed, so the destructor never shuts
    // down a handle that is already closed.
    open_.erase(std::remove(open_.begin(), open_.end(), socket), open_.end());
    // Shutting down the write side first sends the client an orderly end of stream before the
    // close.
    loopback::shutdown_write(socket);
    loopback::close(socket);
}

DroppingListener::DroppingListener()
{
    listening_ = loopback::listen(&port_);
    if (listening_ == loopback::no_socket) throw std::runtime_error("listening on 127.0.0.1 failed");
    thread_ = std::thread([this] {
        while (!stopping_) {
            if (!loopback::wait_readable(listening_, std::chrono::milliseconds(50))) continue;
            const auto client = loopback::accept(listening_);
            if (client == loopback::no_socket) continue;
            // Counts every accepted connection; each is closed without reading or writing
            // anything.
            ++connections_;
            loopback::close(client);
        }
    });
}

DroppingListener::~DroppingListener()
{
    // The thread sees stopping_ within one 50 ms poll, so the join does not wait long.
    stopping_ = true;
    thread_.join();
    loopback::close(listening_);
}

} // namespace pagora::testing
