#pragma once

#include "text/gbk_text.h"
#include "web/transfer_fault.h"
#include "web/transfer_limits.h"
#include "web/url.h" // wire_address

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

// What libcurl's result means as a transfer fault, for every client of the
// program; `capped` says the body stopped growing at the cap of the limits
// (the write callback ended the transfer there).
TransferFault transfer_fault_of(CURLcode code, bool capped);

} // namespace pagora
