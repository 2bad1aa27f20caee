#pragma once

#include "raw_http_server.h"
#include "web/bytes.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pagora::testing {

// One answer the site gives in place of a page image, once.
struct Fault {
    enum class Kind {
        status,         // that status with a short HTML body
        reset_mid_body, // the image's head and half its body, then a TCP reset
        stall_mid_body, // the image's head and half its body, then nothing for a long while
        redirect,       // 302 to /moved/<n>.jpg, which serves the image
        html_body,      // 200 with an HTML page
        close_early,    // the connection closed before any answer
    };
    Kind kind = Kind::status;
    int status = 503;
    std::string extra_headers; // whole lines, each ended by CR LF ("Retry-After: 1\r\n")
};

// A book's page images on 127.0.0.1 at /book/files/mobile/<n>.jpg, each page
// answered with the faults scripted for it first, one per request, then with
// its image. Connections are kept open between answers (when the request asks
// for it) unless the site is made to close after each. Every request is logged
// by the server.
class FaultyBookSite {
public:
    enum class Connections { keep_open, close_each };
    explicit FaultyBookSite(Connections connections = Connections::keep_open);

    void set_page(int page, Bytes image);
    // Answers the next requests for the page with these faults, in order.
    void script(int page, std::vector<Fault> faults);

    // "http://127.0.0.1:PORT/book/files/mobile/"
    std::string image_base() const { return server_.url("/book/files/mobile/"); }
    // Targets of every request, in order.
    std::vector<std::string> targets() const;
    // How many connections the requests came on.
    int connections() const { return server_.connections(); }
    const RawHttpServer& server() const { return server_; }

private:
    void serve(const RawRequest& request, Connection& connection);

    Connections mode_;
    std::mutex mutex_;
    std::map<int, Bytes> pages_;
    std::map<int, std::vector<Fault>> scripts_;
    RawHttpServer server_; // last: stops before the pages go away
};

} // namespace pagora::testing
