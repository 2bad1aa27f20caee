/*
 * Tests web_request end to end against local raw HTTP servers. WebRequestArguments works both
 * ways: the caller sets the verb, body, cookies, extra header text and proxy. web_request then
 * writes back the composed extra headers, the body bytes, the raw response header block and the
 * cookies received and merged. The tests check the exact request head, cookie merging, verb and
 * body rules, and redirect handling across hosts and schemes. They also check the 4,999-byte
 * header block limit, what failures leave in the arguments, and proxy use.
 */
#include "web/web_request.h"

#include "raw_http_server.h"
#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

using namespace pagora;
using pagora::testing::Connection;
using pagora::testing::RawHttpServer;
using pagora::testing::RawRequest;
using pagora::testing::DroppingListener;
using pagora::testing::ScopedEnvironment;

namespace {

// Copied once so the expected heads can be built by string concatenation.
const std::string default_agent = web_request_steps::default_agent_name;

std::string text_of(const Bytes& bytes)
{
    return std::string(as_chars(bytes));
}

// Answers every request with the same response.
RawHttpServer::Handler answer(std::string response)
{
    // The response is captured by value, so the handler owns its copy for as long as the server
    // keeps the handler.
    return [response](const RawRequest&, Connection& connection) { connection.send(response); };
}

std::string host_of(const RawHttpServer& server)
{
    // The value expected in the Host line, with the port the server got.
    return "127.0.0.1:" + std::to_string(server.port());
}

} // namespace

TEST(WebRequest, BookLoaderCallSendsTheComposedGetLineForLine)
{
    RawHttpServer server(answer(RawHttpServer::response(200, "<html>book</html>", "", "text/html")));
    const std::string url = server.url("/book/Index.html?x=1");

    EXPECT_EQ(text_of(web_request(GbkText(url))), "<html>book</html>");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // A default GET carries the address itself as Referer and no body, with its lines in this
    // order.
    EXPECT_EQ(requests[0].head, "GET /book/Index.html?x=1 HTTP/1.1\r\n"
                                "Host: " + host_of(server) + "\r\n"
                                "User-Agent: " + default_agent + "\r\n"
                                "Accept: */*\r\n"
                                "Referer: " + url + "\r\n"
                                "Accept-Language: zh-cn\r\n"
                                "\r\n");
    EXPECT_EQ(requests[0].body, "");
}

TEST(WebRequest, AgentNameNeverBreaksTheHeaderLine)
{
    RawHttpServer server(answer(RawHttpServer::response(200, "")));
    WebRequestArguments arguments;
    // The fallback reads everything after the first colon, line break and all;
    // only its first line can serve as the agent name.
    arguments.extra_headers = "X: a\r\nx-user-agent: b"_gbk;
    web_request(GbkText(server.url("/")), arguments);
    const RawRequest sent = server.requests().at(0);
    // No User-Agent line is given and x-user-agent is another name, so that line is still sent
    // once as written.
    EXPECT_EQ(sent.header("User-Agent"), "a");
    EXPECT_EQ(sent.count("x-user-agent"), 1);
}

TEST(WebRequest, PostWithCookiesWritesBackHeadersAndMergedCookies)
{
    const std::string response_headers = "Set-Cookie: b=3; path=/\r\nSet-Cookie: gone=deleted\r\n";
    RawHttpServer server(answer(RawHttpServer::response(200, "ok", response_headers, "text/plain")));
    const std::string url = server.url("/login");

    WebRequestArguments arguments;
    arguments.verb_index = 1;
    arguments.body_text = "user=x"_gbk;
    arguments.cookies_to_send = "a=1; b=2; gone=1"_gbk;
    arguments.extra_headers = "User-Agent: Y\r\nX-Accept: a"_gbk;
    EXPECT_EQ(text_of(web_request(GbkText(url), arguments)), "ok");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The agent from the extra headers replaces the default, and no Accept line is added here.
    // POST adds the form Content-Type, and Content-Length counts the six bytes of user=x.
    EXPECT_EQ(requests[0].head, "POST /login HTTP/1.1\r\n"
                                "Host: " + host_of(server) + "\r\n"
                                "User-Agent: Y\r\n"
                                "X-Accept: a\r\n"
                                "Referer: " + url + "\r\n"
                                "Accept-Language: zh-cn\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Cookie: a=1; b=2; gone=1\r\n"
                                "Content-Length: 6\r\n"
                                "\r\n");
    EXPECT_EQ(requests[0].body, "user=x");

    // The written-back extra headers are the composed lines between Host and Content-Length,
    // without the final line break.
    EXPECT_EQ(arguments.extra_headers, GbkText("User-Agent: Y\r\nX-Accept: a\r\nReferer: " + url +
                                               "\r\nAccept-Language: zh-cn\r\n"
                                               "Content-Type: application/x-www-form-urlencoded\r\n"
                                               "Cookie: a=1; b=2; gone=1"));
    EXPECT_EQ(arguments.body_bytes, bytes_of("user=x"));
    // The raw headers come back whole, from status line to blank line, as the server sent them.
    EXPECT_EQ(arguments.raw_response_headers,
              GbkText("HTTP/1.1 200 Status\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n" + response_headers + "\r\n"));
    // b's new value wins, the deleted cookie goes, a stays.
    EXPECT_EQ(arguments.cookies_received, "b=3;a=1"_gbk);
    // Received cookies go first, joined by a semicolon without a space, and their attributes such
    // as path are dropped.
    EXPECT_EQ(arguments.cookies_to_send, "b=3;a=1"_gbk);
}

TEST(WebRequest, CookieOptionsDecideWhatIsSentAndMerged)
{
    RawHttpServer server(answer(RawHttpServer::response(200, "", "Set-Cookie: s=1\r\nSet-Cookie: x=deleted\r\n")));

    // Present but empty: no cookie line, yet the received cookies are merged.
    WebRequestArguments empty_cookies;
    empty_cookies.cookies_to_send = GbkText();
    EXPECT_TRUE(web_request(GbkText(server.url("/")), empty_cookies).empty());
    // The deleted x cookie is dropped from both lists.
    EXPECT_EQ(empty_cookies.cookies_to_send, "s=1"_gbk);
    EXPECT_EQ(empty_cookies.cookies_received, "s=1"_gbk);

    // No merging: the collected cookies as they came, the sent ones untouched.
    WebRequestArguments no_merge;
    no_merge.cookies_to_send = "Cookie: a=1"_gbk;
    no_merge.merge_received_cookies = false;
    web_request(GbkText(server.url("/")), no_merge);
    // The value keeps its Cookie: prefix, yet the second request sends only a=1 as its Cookie
    // line.
    EXPECT_EQ(no_merge.cookies_to_send, "Cookie: a=1"_gbk);
    // Unmerged, the received cookies are joined by a semicolon and a space and keep the deleted
    // one.
    EXPECT_EQ(no_merge.cookies_received, "s=1; x=deleted"_gbk);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].count("Cookie"), 0);
    EXPECT_EQ(requests[1].header("Cookie"), "a=1");
}

TEST(WebRequest, VerbsAndBodies)
{
    RawHttpServer server(answer(RawHttpServer::response(200, "done")));
    // Verb indexes 0 to 5 pick GET, POST, HEAD, PUT, OPTIONS and DELETE, while 8 and -1 fall back
    // to GET. GET sends no body whatever is given, and with -1 the given body_bytes are left as
    // they were. PUT copies body_text into body_bytes unless body_bytes already holds something,
    // which then wins. None of these verbs gets a Content-Type line.
    const struct {
        int verb_index;
        std::string body_text, body_bytes;
        std::string method, sent_body, body_bytes_after;
    } cases[] = {
        {0, "x=1", "", "GET", "", ""},
        {8, "x=1", "", "GET", "", ""},
        {-1, "", "keep", "GET", "", "keep"},
        {3, "x=1", "", "PUT", "x=1", "x=1"},
        {3, "x=1", "raw", "PUT", "raw", "raw"},
        {5, "", "", "DELETE", "", ""},
        {4, "", "", "OPTIONS", "", ""},
    };
    for (const auto& c : cases) {
        WebRequestArguments arguments;
        arguments.verb_index = c.verb_index;
        arguments.body_text = GbkText(c.body_text);
        arguments.body_bytes = bytes_of(c.body_bytes);
        EXPECT_EQ(text_of(web_request(GbkText(server.url("/v")), arguments)), "done") << c.verb_index;
        const RawRequest sent = server.requests().back();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.body, c.sent_body);
        EXPECT_EQ(sent.header("Content-Length"), c.sent_body.empty() ? "" : std::to_string(c.sent_body.size()));
        EXPECT_EQ(sent.count("Content-Type"), 0) << c.method;
        EXPECT_EQ(text_of(arguments.body_bytes), c.body_bytes_after) << c.verb_index;
    }

    WebRequestArguments head;
    head.verb_index = 2;
    // HEAD returns no body, but the status line still reaches raw_response_headers.
    EXPECT_TRUE(web_request(GbkText(server.url("/h")), head).empty());
    EXPECT_EQ(server.requests().back().method, "HEAD");
    EXPECT_EQ(text_of(bytes_of(head.raw_response_headers.view())).substr(0, 15), "HTTP/1.1 200 St");
}

TEST(WebRequest, LargePostBodyGoesWithoutExpectContinue)
{
    RawHttpServer server(answer(RawHttpServer::response(200, "ok")));
    WebRequestArguments arguments;
    arguments.verb_index = 1;
    arguments.body_bytes = Bytes(200'000, 'z');
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/big")), arguments)), "ok");
    const RawRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.count("Expect"), 0);
    EXPECT_EQ(sent.count("Pragma"), 0);
    EXPECT_EQ(sent.body.size(), 200'000u);
}

TEST(WebRequest, FollowsRedirectsAndReportsTheFinalResponse)
{
    RawHttpServer server([](const RawRequest& request, Connection& connection) {
        if (request.target == "/start")
            connection.send(RawHttpServer::response(302, "moved", "Location: /final\r\nSet-Cookie: early=1\r\n"));
        else
            connection.send(RawHttpServer::response(200, "final body", "Set-Cookie: late=2\r\n"));
    });

    WebRequestArguments follow;
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/start")), follow)), "final body");
    EXPECT_EQ(text_of(bytes_of(follow.raw_response_headers.view())).substr(0, 13), "HTTP/1.1 200 ");
    // Only the final response's cookies are reported, and the one set by the 302 is not.
    EXPECT_EQ(follow.cookies_received, "late=2"_gbk);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/final");
    // The follow-up names the address that redirected as its Referer.
    EXPECT_EQ(requests[1].header("Referer"), server.url("/start"));

    WebRequestArguments blocked;
    blocked.block_redirect = true;
    // With block_redirect the 302 itself is the answer: its body, status and cookie.
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/start")), blocked)), "moved");
    EXPECT_EQ(text_of(bytes_of(blocked.raw_response_headers.view())).substr(0, 13), "HTTP/1.1 302 ");
    EXPECT_EQ(blocked.cookies_received, "early=1"_gbk);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(WebRequest, RedirectsAreBoundedAndSeeOtherTurnsPostIntoGet)
{
    RawHttpServer server([](const RawRequest& request, Connection& connection) {
        if (request.target == "/loop")
            connection.send(RawHttpServer::response(302, "again", "Location: /loop\r\n"));
        else if (request.target == "/form")
            connection.send(RawHttpServer::response(303, "", "Location: /result\r\n"));
        else
            connection.send(RawHttpServer::response(200, request.method + " " + request.body));
    });

    EXPECT_EQ(text_of(web_request(GbkText(server.url("/loop")))), "again");
    // When the bound is hit, the body of the last 302 is returned rather than nothing.
    EXPECT_EQ(server.requests().size(), 11u); // the first request and ten redirects

    WebRequestArguments post;
    post.verb_index = 1;
    post.body_text = "a=1"_gbk;
    // The server echoes method and body, so GET followed by a space shows that the 303 dropped
    // both the verb and the a=1 body.
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/form")), post)), "GET ");
}

TEST(WebRequest, RedirectToAnotherHostLeavesTheCookieLineBehind)
{
    RawHttpServer other(answer(RawHttpServer::response(200, "other")));
    const std::string location = "http://localhost:" + std::to_string(other.port()) + "/there";
    RawHttpServer first(answer(RawHttpServer::response(301, "", "Location: " + location + "\r\n")));

    WebRequestArguments arguments;
    arguments.cookies_to_send = "sid=secret"_gbk;
    EXPECT_EQ(text_of(web_request(GbkText(first.url("/here")), arguments)), "other");
    EXPECT_EQ(first.requests().at(0).header("Cookie"), "sid=secret");
    const RawRequest moved = other.requests().at(0);
    EXPECT_EQ(moved.target, "/there");
    EXPECT_EQ(moved.count("Cookie"), 0);
    // Lines not bound to the first host, such as Accept-Language, still go along.
    EXPECT_EQ(moved.header("Accept-Language"), "zh-cn");
}

// However the caller spells them, the lines bound to the first server do not
// go on to another: WinINet sends " Cookie: b=2" as "Cookie: b=2".
TEST(WebRequest, RedirectToAnotherHostLeavesEverySpellingOfTheBoundLinesBehind)
{
    RawHttpServer other(answer(RawHttpServer::response(200, "other")));
    const std::string location = "http://localhost:" + std::to_string(other.port()) + "/there";
    RawHttpServer first(answer(RawHttpServer::response(302, "", "Location: " + location + "\r\n")));

    WebRequestArguments arguments;
    arguments.cookies_to_send = GbkText(); // no cookie store, which would replace the caller's cookie lines
    arguments.extra_headers = "cookie: a=1\r\n Cookie: b=2\r\nAuthorization : Basic eDp5\r\nX-Kept: 1"_gbk;
    EXPECT_EQ(text_of(web_request(GbkText(first.url("/here")), arguments)), "other");
    const std::string sent = first.requests().at(0).head;
    EXPECT_NE(sent.find("b=2"), std::string::npos) << sent;
    EXPECT_NE(sent.find("eDp5"), std::string::npos) << sent;
    const RawRequest moved = other.requests().at(0);
    std::string head = moved.head;
    // The head is lowered so that any spelling of the bound names would be found.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(head.find("cookie"), std::string::npos) << moved.head;
    EXPECT_EQ(head.find("authorization"), std::string::npos) << moved.head;
    EXPECT_EQ(moved.header("X-Kept"), "1");
}

TEST(WebRequest, HeaderBlockMustFitIn4999Bytes)
{
    // The block without padding: status line, the four standard lines, the
    // padding line's frame and the final empty line.
    const std::string bare = RawHttpServer::response(200, "") + "X-Pad: \r\n" + "Set-Cookie: k=v\r\n";
    // Both responses have a one-digit Content-Length, 0 and 4, so frame matches both. The X-Pad
    // and Set-Cookie lines are appended after the blank line only to count their length.
    const std::size_t frame = bare.size();
    for (const std::size_t block_size : {std::size_t{4999}, std::size_t{5000}}) {
        // For a frame of F bytes the pad is 4999 - F or 5000 - F characters, making the whole
        // header block exactly that size.
        const std::string pad(block_size - frame, 'p');
        RawHttpServer server(answer(RawHttpServer::response(200, "body", "X-Pad: " + pad + "\r\nSet-Cookie: k=v\r\n")));
        WebRequestArguments arguments;
        EXPECT_EQ(text_of(web_request(GbkText(server.url("/")), arguments)), "body");
        if (block_size == 4999) {
            EXPECT_EQ(arguments.raw_response_headers.size(), 4999u);
            EXPECT_EQ(arguments.cookies_received, "k=v"_gbk);
        } else {
            // One byte over the limit, the body still arrives, but the header block is replaced by
            // 5,000 spaces and no cookie is read from it.
            EXPECT_EQ(arguments.raw_response_headers, GbkText(std::string(5000, ' ')));
            EXPECT_EQ(arguments.cookies_received, ""_gbk);
        }
    }
}

TEST(WebRequest, BrokenTransferKeepsTheBytesReceived)
{
    const std::string part(3000, 'q');
    RawHttpServer server([&](const RawRequest&, Connection& connection) {
        // The head promises 100,000 bytes and the connection closes after 3,000.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + part);
    });
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/cut")))), part);
}

TEST(WebRequest, ErrorStatusBodyComesBackLikeAnyOther)
{
    RawHttpServer server(answer(RawHttpServer::response(404, "not here")));
    WebRequestArguments arguments;
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/missing")), arguments)), "not here");
    EXPECT_EQ(text_of(bytes_of(arguments.raw_response_headers.view())).substr(0, 13), "HTTP/1.1 404 ");
}

TEST(WebRequest, FailedSendLeavesSpacesAndMergesNothing)
{
    int closed_port = 0;
    {
        // The server is destroyed at the end of this block, so its port is left with nothing
        // listening.
        RawHttpServer gone(answer(""));
        closed_port = gone.port();
    }
    WebRequestArguments arguments;
    arguments.cookies_to_send = " a=1 "_gbk;
    EXPECT_TRUE(web_request(GbkText("http://127.0.0.1:" + std::to_string(closed_port) + "/"), arguments).empty());
    // The header block is left as 5,000 spaces and the caller's cookies, trimmed of blanks, become
    // both lists, while extra_headers still gets the composed lines.
    EXPECT_EQ(arguments.raw_response_headers, GbkText(std::string(5000, ' ')));
    EXPECT_EQ(arguments.cookies_received, "a=1"_gbk);
    EXPECT_EQ(arguments.cookies_to_send, "a=1"_gbk);
    EXPECT_EQ(text_of(bytes_of(arguments.extra_headers.view())).substr(0, 11), "Accept: */*");
}

TEST(WebRequest, FailedSetupWritesNoOutArgument)
{
    // Both ports are out of range, so the request is never set up and every argument keeps its
    // value. body_bytes stays empty although PUT with body_text would otherwise fill it.
    for (const char* address : {"http://127.0.0.1:70000/", "http://127.0.0.1:-1/"}) {
        WebRequestArguments arguments;
        arguments.cookies_to_send = "a=1"_gbk;
        arguments.cookies_received = "before"_gbk;
        arguments.extra_headers = "X: 1"_gbk;
        arguments.raw_response_headers = "before"_gbk;
        arguments.verb_index = 3;
        arguments.body_text = "t"_gbk;
        EXPECT_TRUE(web_request(GbkText(address), arguments).empty());
        EXPECT_EQ(arguments.cookies_to_send, "a=1"_gbk);
        EXPECT_EQ(arguments.cookies_received, "before"_gbk);
        EXPECT_EQ(arguments.extra_headers, "X: 1"_gbk);
        EXPECT_EQ(arguments.raw_response_headers, "before"_gbk);
        EXPECT_TRUE(arguments.body_bytes.empty());
    }
}

TEST(WebRequest, DirectConnectionIgnoresTheEnvironmentsProxy)
{
    RawHttpServer proxy(answer(RawHttpServer::response(200, "from proxy")));
    RawHttpServer server(answer(RawHttpServer::response(200, "direct")));
    const std::string proxy_url = proxy.url("");
    // Only the proxy given in the arguments is used, and variables in the environment are not.
    ScopedEnvironment http("http_proxy", proxy_url);
    ScopedEnvironment all("ALL_PROXY", proxy_url);
    EXPECT_EQ(text_of(web_request(GbkText(server.url("/d")))), "direct");
    EXPECT_TRUE(proxy.requests().empty());
}

TEST(WebRequest, ProxyCarriesHttpRequestsWithAnAbsoluteTarget)
{
    RawHttpServer proxy(answer(RawHttpServer::response(200, "via proxy")));
    WebRequestArguments arguments;
    arguments.proxy_server = GbkText(host_of(proxy));
    // The host name never has to be resolved by the client, since the proxy answers the request.
    EXPECT_EQ(text_of(web_request("http://book.invalid/a?b=1"_gbk, arguments)), "via proxy");
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // Through a proxy the target is the whole address and Host names the origin, and no
    // Proxy-Connection line is added.
    EXPECT_EQ(requests[0].target, "http://book.invalid/a?b=1");
    EXPECT_EQ(requests[0].header("Host"), "book.invalid");
    EXPECT_EQ(requests[0].header("User-Agent"), default_agent);
    EXPECT_EQ(requests[0].count("Proxy-Connection"), 0);
}

TEST(WebRequest, ProxyTunnelsHttpsAddresses)
{
    RawHttpServer proxy(answer("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
    WebRequestArguments arguments;
    arguments.proxy_server = GbkText(host_of(proxy));
    arguments.cookies_to_send = "sid=1"_gbk;
    // An https address goes through a CONNECT tunnel to port 443. The proxy refuses it with 403,
    // so nothing comes back.
    EXPECT_TRUE(web_request("HTTPS://secure.invalid/x"_gbk, arguments).empty());
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "CONNECT");
    EXPECT_EQ(requests[0].target, "secure.invalid:443");
    EXPECT_EQ(requests[0].count("Cookie"), 0); // the request's own lines stay inside the tunnel
}

TEST(WebRequest, HttpOnlyProxyLetsARedirectToHttpsGoDirect)
{
    DroppingListener tls_port;
    RawHttpServer proxy(answer(RawHttpServer::response(
        302, "", "Location: https://127.0.0.1:" + std::to_string(tls_port.port()) + "/secure\r\n")));
    WebRequestArguments arguments;
    arguments.proxy_server = GbkText(host_of(proxy));
    // The proxy carries only http, so the redirect to https goes straight to the listener, which
    // counts one connection and gives no answer, leaving an empty result.
    EXPECT_TRUE(web_request("http://book.invalid/"_gbk, arguments).empty());
    EXPECT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(tls_port.connections(), 1);
}
