/*
 * Drives fetch_bytes against a local raw HTTP server and checks the exact request it writes. It
 * also checks that proxy settings in the environment are ignored and that the body comes back
 * whatever the status. Redirects are followed only to HTTP and only a bounded number of times,
 * partial bodies are kept, and the body stops at the cap. Addresses that are refused or
 * unreachable give an empty result.
 */
#include "web/fetch_bytes.h"
#include "web/transfer_limits_for_tests.h"

#include "raw_http_server.h"
#include "scoped_environment.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace pagora {
namespace {

using testing::Connection;
using testing::RawHttpServer;
using testing::RawRequest;
using testing::ScopedEnvironment;
using namespace std::chrono_literals;

// Wraps the server's URL for the path in GbkText, the address type fetch_bytes takes.
GbkText address(const RawHttpServer& server, std::string_view path)
{
    return GbkText(server.url(path));
}

TEST(FetchBytes, SendsExactlyTheSpecifiedRequest)
{
    RawHttpServer server([](const RawRequest&, Connection& c) { c.send(RawHttpServer::response(200, "JPEG")); });
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/book/files/mobile/12.jpg"))), "JPEG");

    ASSERT_EQ(server.requests().size(), 1u);
    // The request is HTTP/1.0 yet asks for keep-alive, and the Host line carries the port.
    EXPECT_EQ(server.requests()[0].head,
              "GET /book/files/mobile/12.jpg HTTP/1.0\r\n"
              "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
              "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
              "Accept: */*\r\n"
              "Connection: keep-alive\r\n"
              "\r\n");
}

TEST(FetchBytes, GoesDirectlyToTheServerWhateverProxyIsConfigured)
{
    RawHttpServer proxy([](const RawRequest&, Connection& c) { c.send(RawHttpServer::response(200, "PROXY")); });
    RawHttpServer server([](const RawRequest&, Connection& c) { c.send(RawHttpServer::response(200, "DIRECT")); });
    const std::string proxy_url = proxy.url("");
    // Every proxy variable, in both spellings, points at the proxy server, yet the fetch must
    // still reach the server directly.
    ScopedEnvironment a("http_proxy", proxy_url), b("HTTPS_PROXY", proxy_url), c("https_proxy", proxy_url),
        d("ALL_PROXY", proxy_url), e("all_proxy", proxy_url);

    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/1.jpg"))), "DIRECT");
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(FetchBytes, ReturnsTheBodyWhateverTheStatus)
{
    RawHttpServer server([](const RawRequest& r, Connection& c) {
        if (r.target == "/missing") c.send(RawHttpServer::response(404, "<html>not found</html>", "", "text/html"));
        else if (r.target == "/broken") c.send(RawHttpServer::response(500, "oops"));
        else c.send(RawHttpServer::response(200, ""));
    });
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/missing"))), "<html>not found</html>");
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/broken"))), "oops");
    EXPECT_TRUE(fetch_bytes(address(server, "/empty")).empty());
}

TEST(FetchBytes, FollowsRedirectsToHttpOnlyAndNotForEver)
{
    RawHttpServer server([](const RawRequest& r, Connection& c) {
        if (r.target == "/moved")
            c.send(RawHttpServer::response(302, "moved", "Location: /final/1.jpg\r\n"));
        else if (r.target == "/final/1.jpg")
            c.send(RawHttpServer::response(200, "FINAL"));
        else if (r.target == "/to-file")
            c.send(RawHttpServer::response(302, "", "Location: file:///etc/hostname\r\n"));
        else
            c.send(RawHttpServer::response(302, "", "Location: /loop\r\n"));
    });
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/moved"))), "FINAL");
    EXPECT_EQ(server.requests().back().version, "HTTP/1.0");

    const Bytes local = fetch_bytes(address(server, "/to-file"));
    EXPECT_TRUE(local.empty()) << "a redirect must not read a local file: " << as_chars(local);

    const auto start = std::chrono::steady_clock::now();
    fetch_bytes(address(server, "/loop"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // Two requests come from the /moved fetch and one from /to-file, so at most eleven may come
    // from the loop.
    EXPECT_LE(server.requests().size(), 2u + 1u + 11u) << "a redirect loop must end";
}

TEST(FetchBytes, KeepsTheBytesReceivedWhenTheTransferBreaksOff)
{
    const std::string part(3000, 'J');
    RawHttpServer server([&](const RawRequest& r, Connection& c) {
        // The head promises 100,000 bytes but only 3,000 follow, so the body is cut short in both
        // cases.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + part);
        if (r.target == "/reset") {
            std::this_thread::sleep_for(50ms); // let the bytes reach the client first
            c.reset();
        }
        // otherwise the connection simply closes early
    });
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/closed"))), part);
    EXPECT_EQ(as_chars(fetch_bytes(address(server, "/reset"))), part);
}

TEST(FetchBytes, StopsAtTheCapWhenTheServerSendsWithoutEnd)
{
    RawHttpServer server([](const RawRequest&, Connection& c) {
        c.send("HTTP/1.1 200 OK\r\n\r\n");
        const std::string chunk(65536, 'x');
        // Each chunk is 65,536 bytes, so the 200,000-byte cap falls inside the fourth chunk (three
        // chunks make 196,608). The body must stop exactly at the cap, not at a chunk boundary.
        for (int i = 0; i < 1000 && c.send(chunk); ++i) {} // until the client hangs up
    });
    TransferLimits small_cap;
    small_cap.max_body_bytes = 200000;
    const ScopedTransferLimits limits(small_cap);
    const Bytes body = fetch_bytes(address(server, "/endless"));
    EXPECT_EQ(body.size(), 200000u);
}

TEST(FetchBytes, ReturnsNothingForAnAddressItMustNotFetch)
{
    RawHttpServer server([](const RawRequest&, Connection& c) { c.send(RawHttpServer::response(200, "X")); });
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    // The empty string, an address without a scheme, an ftp and a file address, and plain words.
    for (const std::string& bad : {std::string(), host + "/1.jpg", "ftp://" + host + "/1.jpg",
                                   std::string("file:///etc/hostname"), std::string("not an address")})
        EXPECT_TRUE(fetch_bytes(GbkText(bad)).empty()) << bad;
    // Refused addresses must fail before any connection is made.
    EXPECT_TRUE(server.requests().empty());
}

TEST(FetchBytes, ReturnsNothingWhenTheConnectionIsRefused)
{
    // A port that was just free: nothing listens there.
    const int port = testing::loopback::refused_port();
    // A port of 0 would not test a refused connection, so the test stops there.
    ASSERT_NE(port, 0);
    const auto url = "http://127.0.0.1:" + std::to_string(port) + "/1.jpg";
    EXPECT_TRUE(fetch_bytes(GbkText(url)).empty());
}

} // namespace
} // namespace pagora
