#pragma once

#include "web/gbk_text.h"
#include "web/transfer_limits.h"

#include <curl/curl.h>
#include <string>

// What every libcurl transfer of the program shares, whichever routine makes it.
namespace pagora {

// Initialises libcurl once per process, whichever thread gets here first;
// every piece of code that creates a curl handle calls it before.
void ensure_curl_initialised();

// http and https only (redirects included), no signals (transfers run on many
// threads), and the limits in force: time to connect, the stall and the whole
// transfer. What each routine keeps of the body is its own affair.
void set_transfer_options(CURL* handle, const TransferLimits& limits);

// An address (or the path of one) as every transfer puts it on the wire: the
// text in UTF-8, as a browser sends the address of a page of the site, with
// the bytes a URL cannot carry as they are (controls, spaces, bytes of 0x80
// and above) percent-encoded, so no address can break the request line.
// "中" goes out as "%E4%B8%AD".
std::string wire_address(const GbkText& address);

} // namespace pagora
