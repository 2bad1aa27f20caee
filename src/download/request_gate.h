#pragma once

#include "web/page_transfer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace pagora {

// A site that answered 429 or 503 gets one connection more back after every
// this many pages fetched.
inline constexpr int pages_before_growing = 10;

// The one way to the wire for every request of a download, first tries,
// retries and the fetch of a kept page that could not be read back alike.
//
// At most limit() requests are on the wire at once; a request that finds no
// room waits, and the lowest page goes first. Room is handed on by the
// request that leaves, under the same lock, so the download is at its limit
// whenever a page waits: two requests that leave together let two waiting
// ones go.
//
// The limit starts at the number of connections. Each 429 or 503 answer
// lowers it by one, never below 1, and every pages_before_growing pages
// answered 2xx raise it by one again, never above the connections. On a site
// that refuses past a number of requests at once it falls in the first round
// to the number the site took, and then tries one more every ten pages (one
// refusal in ten pages); a lone 503 costs one connection for ten pages at
// most, and a site that answers a page in ten or twenty with a 503 however
// few requests it has keeps the download near its connections. (Ten pages in
// a row without a refusal would never come on the latter: its limit would
// sink to one.)
//
// Once stopped (a page failed for good, or the download ends) no request goes
// out any more and every wait, for room or between tries, ends at once; the
// requests on the wire end when their answers end.
class RequestGate {
public:
    explicit RequestGate(int connections);
    RequestGate(const RequestGate&) = delete;
    RequestGate& operator=(const RequestGate&) = delete;

    // Waits until page `page`'s request may go out: true, and it is then on
    // the wire until leave(); false when the gate stops first (it is not to
    // be sent). One request per page at a time.
    bool enter(int page);
    // The request is off the wire; its answer moves the limit.
    void leave(const TransferResult& result) noexcept;
    // The pause before a page's next try: true once it is over, false as
    // soon as the gate stops.
    bool pause(std::chrono::milliseconds wait);
    // No request goes out any more; every wait ends. Never undone.
    void stop() noexcept;

private:
    // What the tests of the rule read (download/request_gate_for_tests.h).
    friend struct RequestGateState;

    void admit_locked();

    const int connections_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int limit_;
    int on_the_wire_ = 0; // admitted and not left yet
    int pages_fetched_ = 0; // answered 2xx, ever
    std::set<int> waiting_;  // pages whose request waits for room
    std::set<int> admitted_; // pages let go by room handed on, not woken yet
    bool stopped_ = false;
};

} // namespace pagora
