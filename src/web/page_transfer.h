#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"
#include "web/transfer_fault.h"

#include <memory>
#include <string>

namespace pagora {

// What one GET brought back.
struct TransferResult {
    Bytes body;        // the body as received, the bytes so far when it broke off
    long status = 0;   // the final response's HTTP status; 0 when none arrived
    TransferFault fault = TransferFault::none;
    std::string retry_after; // the final response's Retry-After value, as sent
};

// The most connections one download uses, whatever the thread count box says;
// the platform's transfer lets as many run to one server at once.
inline constexpr int most_connections = 16;

// The agent name every page transfer sends.
inline constexpr char page_agent_name[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// One client's connection to the servers of a book: a GET at a time, HTTP/1.0
// asking to keep the connection open ("Connection: keep-alive"), with the
// agent page_agent_name and "Accept: */*", never through a proxy, never from a
// cache, redirects followed (http and https only), certificates checked for
// https, the transfer limits in force. The connection, the TLS session and the
// name lookup are kept for the next GET and made again when the server has
// closed them. Used by one thread at a time.
class PageTransfer {
public:
    virtual ~PageTransfer() = default;
    virtual TransferResult get(const GbkText& address) = 0;
};

// The platform's transfer (files page_transfer_<platform>.cpp). Never null.
std::unique_ptr<PageTransfer> make_page_transfer();

} // namespace pagora
