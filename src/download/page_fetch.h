#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"
#include "download/request_gate.h"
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
    enum class End {
        whole,   // a 2xx answer arrived whole: `body`
        failed,  // failed for good: `fault` and `status` say why
        stopped, // the gate stopped before the next try went out (no failure of its own)
    };
    End end = End::stopped;
    Bytes body;
    // As the last try ended: its fault, or with none the status of its whole
    // answer. Worded only where the download's message is made.
    TransferFault fault = TransferFault::none;
    long status = 0;
    int tries = 0;

    bool whole() const { return end == End::whole; }
};

// What one try of a page came to.
struct PageTry {
    enum class End {
        whole,   // a 2xx answer arrived whole: `body`
        failed,  // failed for good: `fault` and `status` say why
        again,   // a fault that may pass: the next try after `wait`
        stopped, // the gate stopped before the try went out
    };
    End end = End::stopped;
    Bytes body;
    TransferFault fault = TransferFault::none; // as for PageFetch
    long status = 0;
    std::chrono::milliseconds wait{0};
};

// Tries page `page` from `address` once, over the book's transfer and
// through the gate (room on the wire first, the answer moving the limit), as
// try number `tries_before` + 1. A 2xx answer that arrived whole ends the
// page; a fault that may pass (a refused or reset connection, a timeout, a
// transfer cut short, the status 408, 429, 500, 502, 503 or 504) asks for
// another try after the pause above, or the server's Retry-After, unless it
// was the last try or the server asks for longer than longest_retry_after;
// any other status, and every other fault, fails the page at once.
PageTry try_page(PageTransfer& transfer, const GbkText& address, int page, int tries_before, RequestGate& gate);

// The tries of a page one after another, pausing between them in the gate:
// for a download that has no thread for its fetches. Once the gate stops, no
// try goes out and a pause ends at once.
PageFetch fetch_page(PageTransfer& transfer, const GbkText& address, int page, RequestGate& gate);

// A Retry-After value: whole seconds, or an HTTP date measured from now (0 when
// it has passed). Nothing when the value is neither.
std::optional<std::chrono::seconds> parse_retry_after(std::string_view value,
                                                      std::chrono::system_clock::time_point now);

} // namespace pagora
