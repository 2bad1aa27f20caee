#pragma once

#include "web/transfer_fault.h"
#include "web/transfer_limits.h"

#include <windows.h>
#include <wininet.h>

#include <chrono>
#include <optional>
#include <string>

namespace pagora {

// What the two WinINet clients share, the web page request and the page
// transfer: addresses as WinINet cracks and combines them, header queries,
// the timeouts, and what WinINet's errors mean. Their redirect loop:
// wininet_redirects_win.h.

// An http or https address as WinINet cracks it.
struct WebTarget {
    bool secure = false;
    std::string host;
    INTERNET_PORT port = 0;
    std::string object; // path and query as written, without the fragment, starting with "/"
};

// Nothing for an address that is not http or https or has no host.
std::optional<WebTarget> crack_web_address(const std::string& address);

// The address a Location value names, a relative one taken against `base`;
// empty when WinINet cannot combine them.
std::string combine_web_address(const std::string& base, const std::string& location);

// A response header's text (HTTP_QUERY_...); empty when the response has none.
std::string header_text(HINTERNET request, DWORD query);

// The transfer limits as WinINet's connect, send and receive timeouts of a
// handle. WinINet reads them, depending on its version, from the request, its
// connection or the internet handle: a client sets them on each it makes.
void set_timeouts(HINTERNET handle, const TransferLimits& limits);

// What a WinINet error number (or a socket's, passed through) means as a
// transfer fault; the certificate and TLS errors WinINet tells apart fold
// into the two faults the program has.
TransferFault transfer_fault_of(DWORD error);

// What a failed send means, with how long it waited: the clock tells a
// timeout from a broken connection, since WinINet under Wine reports a send
// that timed out as a broken connection.
TransferFault send_fault(DWORD error, std::chrono::steady_clock::time_point sent_at, const TransferLimits& limits);
// A body that broke off (a failed read, or fewer bytes than announced): timed
// out when no byte came for the stall time, else cut short, whatever the
// error (WinINet under Wine reports a connection the server closed as a
// timeout at once, and a stall as nothing at all).
TransferFault broken_body_fault(std::chrono::steady_clock::time_point last_bytes_at, const TransferLimits& limits);

} // namespace pagora
