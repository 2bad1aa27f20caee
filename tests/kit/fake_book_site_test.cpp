// The fake book site other tests build on: each promise checked with a plain
// client on a loopback socket, so a broken site cannot pass for a broken
// program.
#include "fake_book_site.h"
#include "loopback_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace pagora::testing {
namespace {

using namespace std::chrono_literals;

// Sends the requests on one connection and reads until the server closes it
// or goes quiet for a while.
std::string round_trip(int port, const std::string& requests)
{
    // A failed connect is recorded as a test failure and returns an empty reply, so the caller's
    // checks fail on content instead of touching a bad socket.
    const loopback::Socket socket = loopback::connect(port);
    EXPECT_NE(socket, loopback::no_socket);
    if (socket == loopback::no_socket) return {};
    loopback::send_all(socket, requests);
    std::string received;
    char buffer[4096];
    // Reads chunks of up to 4096 bytes as long as data arrives within one second. A close reads as
    // 0 and an error as negative, and both end the loop. Silence also ends the read, so a stalled
    // or kept-open connection still returns after about a second.
    while (loopback::wait_readable(socket, 1s)) {
        const long n = loopback::receive(socket, buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    loopback::close(socket);
    return received;
}

// A complete request ends with the blank line. Several can be joined into one string to send them
// together on one connection.
std::string request_for(const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

std::string body_of(const std::string& response)
{
    // Everything after the first blank line counts as the body, including any later responses on
    // the same connection. A reply with no header end, such as the empty reply from a stall, gives
    // an empty body.
    const auto end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// With no CRLF, find gives npos and substr returns the whole string.
std::string status_line(const std::string& response) { return response.substr(0, response.find("\r\n")); }

TEST(FakeBookSite, ServesTheMadePageWithItsMarkersAndFolderAddress)
{
    FakeBookSite site;
    site.set_title("\xE4\xB9\xA6"); // 书
    site.set_image(1, "one");
    site.set_image(2, "two");
    // Fetched over the socket, then compared whole with book_page(). This lets the padding check
    // below use book_page() directly.
    const std::string page = body_of(round_trip(site.server().port(), request_for(site.book_page_path())));
    EXPECT_NE(page.find("title: \"\xE4\xB9\xA6\","), std::string::npos) << page;
    // With no page count set, the count follows the images set: two here, until set_page_count
    // overrides it.
    EXPECT_NE(page.find("pages: \"2\","), std::string::npos) << "the page count is the images set";
    EXPECT_NE(page.find("readonly value=\"" + site.folder_address() + "index.html\">\n "), std::string::npos);
    EXPECT_EQ(page, site.book_page());

    site.set_page_count("-1");
    site.set_padding(5000);
    const std::string padded = site.book_page();
    // With 5000 bytes of padding, the marker must start past offset 4900.
    EXPECT_GT(padded.find("pages: \"-1\","), 5000u - 100) << "the markers come after the filler";
}

TEST(FakeBookSite, ServesAnyBodyAsAPageImageAndA404Otherwise)
{
    FakeBookSite site;
    // The length is given explicitly so the embedded NULs stay in. Bodies pass byte for byte
    // whatever their format.
    const std::string not_a_jpeg("\x89PNG\r\n\x1A\n\0\0", 10);
    site.set_image(3, not_a_jpeg);
    // The maker answers pages that have no stored image. Its nullopt for page 8 leads to the 404.
    site.set_image_maker([](int page) -> std::optional<std::string> {
        if (page == 7) return "made";
        return std::nullopt;
    });
    const int port = site.server().port();
    EXPECT_EQ(body_of(round_trip(port, request_for(site.image_path(3)))), not_a_jpeg);
    EXPECT_EQ(body_of(round_trip(port, request_for(site.image_path(7)))), "made");
    const std::string missing = round_trip(port, request_for(site.image_path(8)));
    // The site sends the fixed reason word "Status" after every code.
    EXPECT_EQ(status_line(missing), "HTTP/1.1 404 Status");
    EXPECT_EQ(body_of(missing), FakeBookSite::not_found_page);
}

TEST(FakeBookSite, AScriptedFaultComesOnceThenThePlainAnswer)
{
    FakeBookSite site;
    site.set_image(1, "image");
    // Scripted faults are used in order, one per request, and after them the stored image is
    // served.
    site.script(site.image_path(1), {faults::retry_after(2), faults::status(500, "oops")});
    const int port = site.server().port();

    const std::string first = round_trip(port, request_for(site.image_path(1)));
    // retry_after(2) with no status given answers 503.
    EXPECT_EQ(status_line(first), "HTTP/1.1 503 Status");
    EXPECT_NE(first.find("\r\nRetry-After: 2\r\n"), std::string::npos);
    EXPECT_EQ(status_line(round_trip(port, request_for(site.image_path(1)))), "HTTP/1.1 500 Status");
    EXPECT_EQ(body_of(round_trip(port, request_for(site.image_path(1)))), "image");
}

TEST(FakeBookSite, CutFaultsSendPartOfTheRealBody)
{
    FakeBookSite site;
    site.set_image(1, std::string(1000, 'j'));
    // The fault stays on the path until fault_cleared. close_mid_body announces the full 1000
    // bytes but sends only 500 before closing.
    site.fault(site.image_path(1), faults::close_mid_body());
    const std::string cut = round_trip(site.server().port(), request_for(site.image_path(1)));
    EXPECT_NE(cut.find("Content-Length: 1000\r\n"), std::string::npos);
    EXPECT_EQ(body_of(cut), std::string(500, 'j'));

    site.fault(site.image_path(1), faults::stall(3s));
    const auto start = std::chrono::steady_clock::now();
    // round_trip gives up after one second of silence, so the 3s stall yields an empty reply after
    // about a second.
    EXPECT_EQ(round_trip(site.server().port(), request_for(site.image_path(1))), "") << "a stall sends nothing";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);

    site.fault_cleared(site.image_path(1));
    EXPECT_EQ(body_of(round_trip(site.server().port(), request_for(site.image_path(1)))), std::string(1000, 'j'));
}

TEST(FakeBookSite, KeptOpenConnectionsServeSeveralRequestsAndTheLogSaysWhichConnection)
{
    FakeBookSite site;
    site.set_image(1, "one");
    site.set_image(2, "two");
    // Both requests are answered on one connection, with no Connection: close header.
    site.keep_connections_open(true);
    const std::string both = round_trip(site.server().port(), request_for(site.image_path(1)) + request_for(site.image_path(2)));
    EXPECT_NE(both.find("one"), std::string::npos);
    EXPECT_NE(both.find("two"), std::string::npos);
    EXPECT_EQ(both.find("Connection: close"), std::string::npos);

    site.keep_connections_open(false);
    // When closing, the server answers only the first request, so the log gains one entry, for
    // three in all.
    round_trip(site.server().port(), request_for(site.image_path(1)) + request_for(site.image_path(2)));

    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 3u) << "a closing connection serves one request";
    // Connections are numbered from 1 in the order they are accepted.
    EXPECT_EQ(requests[0].connection, 1);
    EXPECT_EQ(requests[1].connection, 1);
    EXPECT_EQ(requests[2].connection, 2);
    EXPECT_EQ(site.connections(), 2);
    EXPECT_EQ(site.targets(), (std::vector<std::string>{site.image_path(1), site.image_path(2), site.image_path(1)}));
}

TEST(FakeBookSite, HoldsImagesBackAndCountsTheRequestsInFlight)
{
    FakeBookSite site;
    for (int page = 1; page <= 3; ++page) site.set_image(page, "image " + std::to_string(page));
    // Each image answer is held for 300ms, long enough for the three clients below to overlap.
    site.set_image_delay(300ms);
    // Three clients at once: the three requests overlap in the site.
    std::vector<std::string> bodies(3);
    std::vector<std::thread> clients;
    const auto started = std::chrono::steady_clock::now();
    for (int page = 1; page <= 3; ++page)
        clients.emplace_back([&, page] {
            bodies[page - 1] = body_of(round_trip(site.server().port(), request_for(site.image_path(page))));
        });
    for (auto& client : clients) client.join();
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(bodies[page - 1], "image " + std::to_string(page));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    // most_in_flight is the peak. in_flight_seen has one count per request, in arrival order,
    // which varies, so it is sorted before comparing.
    EXPECT_EQ(site.most_in_flight(), 3);
    auto seen = site.in_flight_seen();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    // One after another, never more than one.
    FakeBookSite one_at_a_time;
    one_at_a_time.set_image(1, "x");
    one_at_a_time.set_image_delay(50ms);
    // Sequential requests each find only themselves in flight.
    for (int i = 0; i < 3; ++i) round_trip(one_at_a_time.server().port(), request_for(one_at_a_time.image_path(1)));
    EXPECT_EQ(one_at_a_time.in_flight_seen(), (std::vector<int>{1, 1, 1}));
}

TEST(FakeBookSite, AnswersOverTheInFlightLimitWithTheFault)
{
    FakeBookSite site;
    for (int page = 1; page <= 4; ++page) site.set_image(page, "image");
    site.set_image_delay(400ms);
    // At most two requests are served at once. Any further request gets a 429 with Retry-After 1.
    site.limit_in_flight(2, faults::retry_after(1, 429));
    std::vector<std::string> statuses(4);
    std::vector<std::thread> clients;
    for (int page = 1; page <= 4; ++page) {
        clients.emplace_back([&, page] {
            statuses[page - 1] =
                status_line(round_trip(site.server().port(), request_for(site.image_path(page)))).substr(0, 12);
        });
        // The 50ms gap makes pages 1 and 2 arrive first and be held for 400ms, so pages 3 and 4
        // arrive while two are in flight.
        std::this_thread::sleep_for(50ms); // in this order
    }
    for (auto& client : clients) client.join();
    EXPECT_EQ(statuses, (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 200", "HTTP/1.1 429", "HTTP/1.1 429"}));
}

} // namespace
} // namespace pagora::testing
