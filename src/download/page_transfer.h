#pragma once

#include "web/bytes.h"
#include "web/gbk_text.h"

#include <memory>
#include <string>

namespace pagora {

// Why a transfer gave no whole response. Each platform's transfer maps its own
// error numbers onto these; what is retried and what the user is told is
// decided by the portable code from them alone.
enum class TransferFault {
    none,               // a whole response arrived (whatever its status)
    not_web_address,    // empty, or not an http or https URL
    refused,            // the server refused the connection
    reset,              // the connection was reset or closed before an answer
    timed_out,          // no connection in time, or no byte for the stall time
    cut_short,          // the body broke off before its announced end
    host_not_found,     // the name could not be resolved
    untrusted,          // the server's certificate is not trusted
    tls_failed,         // the TLS handshake failed otherwise
    too_large,          // the body reached the cap of the transfer limits
    too_many_redirects, // redirects went round or on too long
    other,              // anything else
};

// What one GET brought back.
struct TransferResult {
    Bytes body;        // the body as received, the bytes so far when it broke off
    long status = 0;   // the final response's HTTP status; 0 when none arrived
    TransferFault fault = TransferFault::none;
    std::string retry_after; // the final response's Retry-After value, as sent
};

// One client's connection to the servers of a book: a GET at a time, HTTP/1.0
// asking to keep the connection open ("Connection: keep-alive"), with the
// agent "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)" and "Accept: */*",
// never through a proxy, never from a cache, redirects followed (http and https
// only), certificates checked for https, the transfer limits in force. The
// connection, the TLS session and the name lookup are kept for the next GET
// and made again when the server has closed them. Used by one thread at a time.
class PageTransfer {
public:
    virtual ~PageTransfer() = default;
    virtual TransferResult get(const GbkText& address) = 0;
};

// The platform's transfer (files page_transfer_<platform>.cpp). Never null.
std::unique_ptr<PageTransfer> make_page_transfer();

} // namespace pagora
