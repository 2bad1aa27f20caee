// The one way an address goes on the wire: the page request of book loading
// and the image fetch of the download send the same request target for the
// same address, in UTF-8 with what a URL cannot carry percent-encoded, as a
// browser sends it for a page of the site.
#include "web/fetch_bytes.h"
#include "web/web_request.h"

#include "raw_http_server.h"

#include <gtest/gtest.h>

namespace pagora {
namespace {

using testing::Connection;
using testing::RawHttpServer;
using testing::RawRequest;

TEST(WireAddress, BothFetchesSendTheSameUtf8PercentEncodedTarget)
{
    const struct {
        const char* name;
        std::string path; // GBK, as the boxes hold it
        std::string target;
    } cases[] = {
        {"Chinese in a folder", "/\xD6\xD0\xCE\xC4/1.jpg", "/%E4%B8%AD%E6%96%87/1.jpg"}, // 中文
        {"Chinese beside a space", "/\xCA\xE9 x/1.jpg", "/%E4%B9%A6%20x/1.jpg"},         // 书
        {"line break and header", "/a b/\xD6\xD0\r\nX: y?q=1#frag", "/a%20b/%E4%B8%AD%0D%0AX:%20y?q=1"},
        {"already encoded stays", "/%E4%B8%AD/1.jpg", "/%E4%B8%AD/1.jpg"},
        {"plain ASCII", "/book/files/mobile/12.jpg?v=2", "/book/files/mobile/12.jpg?v=2"},
    };
    RawHttpServer server([](const RawRequest&, Connection& c) { c.send(RawHttpServer::response(200, "")); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GbkText address(server.url(c.path));
        web_request(address);
        fetch_bytes(address);
        const auto requests = server.requests();
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2].target, c.target) << "the page request";
        EXPECT_EQ(requests[requests.size() - 1].target, c.target) << "the image fetch";
    }
}

} // namespace
} // namespace pagora
