#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"
#include "web/page_transfer.h"

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

namespace pagora {

// A page image is asked for this many times at most when its fetch fails by a
// fault that may pass: a refused or reset connection, a timeout, a transfer
// cut short, or the status 408, 429, 500, 502, 503 or 504.
inline constexpr int most_tries = 4;
// The longest Retry-After that is waited for; a server asking for more fails
// the page at once.
inline constexpr std::chrono::seconds longest_retry_after{30};

// The pauses before the 2nd, 3rd and 4th try when the server names none.
struct RetryWaits {
    std::array<std::chrono::milliseconds, most_tries - 1> steps{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4)};
};

// Replaces the pauses between tries of every page fetch started from now on;
// a server's Retry-After is still waited for as sent. The program never calls
// it; tests cut the pauses short with it (through ScopedRetryWaits,
// download/retry_waits_for_tests.h).
void set_retry_waits(const RetryWaits& waits);

// What fetching one page came to.
struct PageFetch {
    Bytes body; // the whole body of a 2xx answer
    bool whole = false;
    // Why not, as the last try ended: its fault, or with none the status of
    // its whole answer. Worded only where the download's message is made.
    TransferFault fault = TransferFault::none;
    long status = 0;
    int tries = 0;
};

// Fetches the page over the book's transfer, trying again after the pauses
// above (or the server's Retry-After) while the fault may pass. A 2xx answer
// that arrived whole ends it; any other status, and every other fault, fails
// the page at once.
PageFetch fetch_page(PageTransfer& transfer, const GbkText& address);

// A Retry-After value: whole seconds, or an HTTP date measured from now (0 when
// it has passed). Nothing when the value is neither.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

} // namespace pagora
