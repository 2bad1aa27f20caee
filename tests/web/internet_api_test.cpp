/*
 * Tests the internet API's handle layer. A session comes from open, a connection from connect and
 * a request from open_request, and each call accepts only the kind of handle the step before
 * produced. Requests are then sent, read in pieces with read_file and asked for their header block
 * with query_info. Transfer faults are mapped to error numbers and back.
 */
#include "web/internet_api.h"

#include "raw_http_server.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace pagora;
using namespace pagora::internet;
using pagora::testing::Connection;
using pagora::testing::RawHttpServer;
using pagora::testing::RawRequest;

TEST(InternetApi, HandlesOfTheWrongKindOrSettingsAreRefused)
{
    // A proxy session without a proxy name and an access type outside the enumeration are both
    // refused.
    EXPECT_EQ(open("a"_gbk, AccessType::proxy, ""_gbk, ""_gbk, 0), nullptr);
    EXPECT_EQ(open("a"_gbk, static_cast<AccessType>(2), ""_gbk, ""_gbk, 0), nullptr);
    EXPECT_FALSE(close_handle(nullptr));

    Handle* session = open("a"_gbk, AccessType::direct, ""_gbk, ""_gbk, 0);
    ASSERT_NE(session, nullptr);
    // An empty host and a port above 65535 fail at connect, and open_request needs a connection
    // handle, not a session.
    EXPECT_EQ(connect(session, ""_gbk, 80, {}, {}, Service::http, 0, 0), nullptr);
    EXPECT_EQ(connect(session, "h"_gbk, 65536, {}, {}, Service::http, 0, 0), nullptr);
    EXPECT_EQ(open_request(session, "GET"_gbk, "/"_gbk, "HTTP/1.1"_gbk, {}, 0, 0), nullptr);
    Handle* connection = connect(session, "h"_gbk, 0, {}, {}, Service::http, 0, 0);
    ASSERT_NE(connection, nullptr);
    // A connection handle cannot be connected again, nor sent as if it were a request.
    EXPECT_EQ(connect(connection, "h"_gbk, 80, {}, {}, Service::http, 0, 0), nullptr);
    EXPECT_FALSE(send_request(connection, {}, {}));
    std::size_t count = 7;
    std::uint8_t byte = 0;
    // Reading from a session fails and also clears the count, so a caller looping until zero
    // stops.
    EXPECT_FALSE(read_file(session, &byte, 1, count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(close_handle(connection));
    EXPECT_TRUE(close_handle(session));
}

TEST(InternetApi, BodyInPiecesAndHeaderBlockOnlyWhenItFits)
{
    const std::string body(2500, 'b');
    RawHttpServer server([&](const RawRequest&, Connection& connection) {
        // The server ends its lines with bare LF, and the header block read back later has them as
        // CRLF.
        connection.send("HTTP/1.1 200 OK\nContent-Length: 2500\nConnection: close\n\n" + body); // bare LF lines
    });
    Handle* session = open("agent"_gbk, AccessType::direct, {}, {}, 0);
    Handle* connection = connect(session, "127.0.0.1"_gbk, server.port(), {}, {}, Service::http, 0, 0);
    Handle* request = open_request(connection, "GET"_gbk, "/p"_gbk, "HTTP/1.1"_gbk, {}, flag_reload, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(send_request(request, "A: 1\r\nB: 2"_gbk, {}));

    std::vector<std::size_t> counts;
    std::array<std::uint8_t, 1024> buffer{};
    std::size_t count = 0;
    do {
        EXPECT_TRUE(read_file(request, buffer.data(), buffer.size(), count));
        counts.push_back(count);
    } while (count != 0);
    // 2,500 bytes through a 1,024-byte buffer come as 1,024, 1,024 and 452, then a zero count
    // marks the end.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1024, 1024, 452, 0}));

    const std::string block = "HTTP/1.1 200 OK\r\nContent-Length: 2500\r\nConnection: close\r\n\r\n";
    std::string small(10, '#');
    std::size_t length = small.size();
    // A buffer too small for the block fails without being written and sets length to the block
    // size plus one for the terminating NUL.
    EXPECT_FALSE(query_info(request, QueryLevel::raw_headers_crlf, small.data(), length));
    EXPECT_EQ(small, std::string(10, '#'));
    EXPECT_EQ(length, block.size() + 1);
    std::string fitting(block.size() + 1, '#');
    // With that length the call succeeds, writes the block and its NUL, and sets length to the
    // block size without the NUL.
    EXPECT_TRUE(query_info(request, QueryLevel::raw_headers_crlf, fitting.data(), length));
    EXPECT_EQ(fitting, block + '\0');
    EXPECT_EQ(length, block.size());

    const RawRequest sent = server.requests().at(0);
    // The agent passed to open becomes the User-Agent line, and the extra header text goes out
    // with CRLF after each of its lines.
    EXPECT_EQ(sent.head, "GET /p HTTP/1.1\r\nHost: " + std::string("127.0.0.1:") + std::to_string(server.port()) +
                             "\r\nUser-Agent: agent\r\nA: 1\r\nB: 2\r\n\r\n");
    close_handle(request);
    close_handle(connection);
    close_handle(session);
}

TEST(InternetApi, UnresolvableHostNameFailsAtSend)
{
    Handle* session = open("a"_gbk, AccessType::direct, {}, {}, 0);
    // A host with a user part cannot be resolved. Connect and open_request still succeed, and the
    // failure only comes when the request is sent.
    Handle* connection = connect(session, "user@127.0.0.1"_gbk, 80, {}, {}, Service::http, 0, 0);
    Handle* request = open_request(connection, "GET"_gbk, "/"_gbk, "HTTP/1.1"_gbk, {}, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(send_request(request, {}, {}));
    std::size_t length = 100;
    char buffer[100];
    EXPECT_FALSE(query_info(request, QueryLevel::raw_headers_crlf, buffer, length));
    close_handle(request);
    close_handle(connection);
    close_handle(session);
}

// Every fault with an error number of its own comes back from it as itself;
// the rest share error_internal and come back as `other`.
TEST(InternetApi, EachFaultHasOneErrorNumber)
{
    const struct {
        TransferFault fault;
        std::uint32_t number;
        TransferFault back;
    } cases[] = {
        {TransferFault::none, 0, TransferFault::none},
        {TransferFault::not_web_address, error_unrecognized_scheme, TransferFault::not_web_address},
        {TransferFault::refused, error_cannot_connect, TransferFault::refused},
        {TransferFault::reset, error_connection_reset, TransferFault::reset},
        {TransferFault::timed_out, error_timeout, TransferFault::timed_out},
        {TransferFault::cut_short, error_connection_aborted, TransferFault::cut_short},
        {TransferFault::host_not_found, error_name_not_resolved, TransferFault::host_not_found},
        {TransferFault::untrusted, error_invalid_ca, TransferFault::untrusted},
        {TransferFault::tls_failed, error_secure_failure, TransferFault::tls_failed},
        {TransferFault::too_large, error_internal, TransferFault::other},
        {TransferFault::too_many_redirects, error_internal, TransferFault::other},
        {TransferFault::other, error_internal, TransferFault::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        EXPECT_EQ(error_number_of(c.fault), c.number);
        EXPECT_EQ(fault_of(c.number), c.back);
    }
    // An error number with no fault of its own also comes back as other.
    EXPECT_EQ(fault_of(error_invalid_handle), TransferFault::other);
}
