#pragma once

#include "loopback_socket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pagora::testing {

// One request as it arrived on the wire.
struct RawRequest {
    std::string head; // request line and header lines, CR LF and all, up to and including the empty line
    std::string body;
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in order, values trimmed
    int connection = 0; // which connection brought it: 1 for the first the server accepted, and so on
    std::chrono::steady_clock::time_point received; // when its head had come

    // Value of the first header of that name (any letter case), or "".
    std::string header(std::string_view name) const;
    // How many header lines carry that name (any letter case).
    int count(std::string_view name) const;
};

// The accepted connection a handler answers on.
class Connection {
public:
    Connection(loopback::Socket socket, const std::atomic<bool>& stopping, std::mutex& mutex,
               std::condition_variable& stopped)
        : socket_(socket), stopping_(stopping), mutex_(mutex), stopped_(stopped) {}
    // Writes all of data; false once the peer is gone.
    bool send(std::string_view data);
    // Aborts the connection with a TCP reset.
    void reset();
    // Waits until the time is up or the server stops; for servers that stall.
    void hold(std::chrono::milliseconds duration);
    // Waits until `ready` holds (true), or the time is up or the server stops
    // (false). `ready` is asked every few milliseconds.
    bool hold_until(const std::function<bool()>& ready, std::chrono::milliseconds most);
    // After this handler returns, the connection waits for another request
    // instead of closing (a kept-alive connection; answer without
    // "Connection: close").
    void keep_open() { keep_open_ = true; }
    bool kept_open() const { return keep_open_; }

private:
    loopback::Socket socket_;
    const std::atomic<bool>& stopping_;
    std::mutex& mutex_;
    std::condition_variable& stopped_;
    bool keep_open_ = false;
};

// A plain HTTP/1.x server on 127.0.0.1 that hands each raw request to a handler
// and records it. One request per connection unless the handler keeps the
// connection open; it closes when the handler returns. Real sockets, so the
// client under test does a real transfer.
class RawHttpServer {
public:
    using Handler = std::function<void(const RawRequest&, Connection&)>;

    explicit RawHttpServer(Handler handler);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string url(std::string_view path = "/") const;
    std::vector<RawRequest> requests() const;
    // How many connections were accepted so far.
    int connections() const;

    // A complete HTTP/1.1 response with Content-Length and "Connection: close";
    // extra_headers are whole lines, each ended by CR LF.
    static std::string response(int status, std::string_view body,
                                std::string_view extra_headers = "",
                                std::string_view content_type = "application/octet-stream");
    // The same without "Connection: close", for a connection kept open.
    static std::string kept_open_response(int status, std::string_view body, std::string_view extra_headers = "",
                                          std::string_view content_type = "application/octet-stream");

private:
    void accept_loop();
    void serve(loopback::Socket socket, int number);

    Handler handler_;
    loopback::Socket listening_ = loopback::no_socket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<RawRequest> requests_;
    std::vector<loopback::Socket> open_;
    std::vector<std::thread> workers_;
    int accepted_ = 0;
    std::thread acceptor_;
};

// A port on 127.0.0.1 that takes connections and drops them at once, counting
// them: where a TLS handshake would go, without a TLS server.
class DroppingListener {
public:
    DroppingListener();
    ~DroppingListener();
    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    loopback::Socket listening_ = loopback::no_socket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

} // namespace pagora::testing
