#pragma once

#include "disk/page_store.h"
#include "download/page_failure.h"
#include "download/page_fetch.h"
#include "text/bytes.h"
#include "text/gbk_text.h"
#include "web/page_transfer.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace pagora {

// A site that answered 429 or 503 gets one connection more back after this
// many pages fetched without such an answer.
inline constexpr int pages_before_growing = 10;

// The thread count box's text as the number of connections of a download:
// read as an integer, below 1 counting as 1 and above 16 as 16.
int connection_count(const GbkText& text);

// What became of a page handed to the fetchers.
struct FetchedPage {
    enum class State {
        in_memory,   // whole, the body here (and kept on disk when it could be)
        on_disk,     // whole and kept on disk; the body was let go to save memory
        failed,      // failed for good; `failure` says why
        not_started, // never asked for: a page had failed for good before its turn
    };
    State state = State::not_started;
    Bytes body;
    PageFailure failure;
};

// Fetches the pages of one book over up to `connections` connections at once,
// each a PageTransfer of its own on a thread of its own, kept from page to
// page. The download worker hands the pages over in order, one whenever a
// fetcher is free, and takes them back in order; a page arriving early goes to
// the book's kept pages and its body is let go, so the worker never holds more
// bodies than there are connections. Each page is tried as fetch_page does.
//
// The number of requests on the wire at once starts at `connections`. A 429
// or 503 answer halves it (at least 1; answers to requests sent before the
// last halving do not halve it again), and it grows by one again after every
// ten pages fetched without such an answer. A waiting try of a lower page goes
// before one of a higher page.
//
// Once a page failed for good no page is handed any more, and a page whose
// first request has not gone out yet is not asked for: the pages in flight
// finish and are kept. Talks to no window; used by the worker's thread only.
class PageFetchers {
public:
    PageFetchers(int connections, const PageStore& store);
    // Lets the pages in flight finish (kept on disk), then ends the fetchers.
    ~PageFetchers();
    PageFetchers(const PageFetchers&) = delete;
    PageFetchers& operator=(const PageFetchers&) = delete;

    // True when a fetcher is free for another page and none failed for good.
    bool wants_page() const;
    // Gives a free fetcher page `page` to fetch from `address`.
    void hand(int page, const GbkText& address);

    // What the worker's wait for a page came to.
    struct Wakeup {
        enum class Why {
            page_came,      // the page's outcome, in `page`, let go by the fetchers
            fetcher_free,   // wants_page(): another page may be handed first
            no_more_starts, // the page was never handed, and a page failed for good
        };
        Why why = Why::page_came;
        FetchedPage page;
    };
    // Waits until page `page` (handed or not) has an outcome, until
    // wants_page() when `more_to_hand`, or, for a page not handed, until a
    // page failed for good.
    Wakeup wait_for(int page, bool handed, bool more_to_hand);
    // No request starts any more, not even another try of a page in flight:
    // those pages end as not_started, the requests on the wire finish and
    // their pages are kept. May be called from any thread.
    void stop();
    // Ends the fetchers as the destructor does; then, of the pages that failed
    // for good, the lowest and why.
    std::optional<std::pair<int, PageFailure>> finish();
    // Fetches on the caller's thread, over a connection of the caller's own:
    // for a kept page that could not be read back.
    PageFetch fetch_here(const GbkText& address);

private:
    struct Job {
        int page = 0;
        GbkText address;
    };
    class Gate;

    bool wants_page_locked() const;
    void run();
    void fetch_one(PageTransfer& transfer, const Job& job);
    void publish(int page, FetchedPage outcome);

    // Before and after each request of a page (the Gate around its transfer).
    bool enter(int page, bool first_try, unsigned& generation);
    void leave(const TransferResult& result, unsigned generation);

    const int connections_;
    const PageStore& store_;
    std::unique_ptr<PageTransfer> own_transfer_; // the caller's, made when first needed

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::map<int, FetchedPage> outcomes_; // not taken yet
    std::vector<std::thread> threads_;
    int idle_ = 0;
    // No page starts any more (a page failed for good, or the fetchers end):
    // none is handed, and a page whose first request has not gone out is not asked for.
    bool no_more_starts_ = false;
    bool fetchers_leave_ = false; // the fetchers end once the queue is empty
    int wanted_ = 1;              // the page the worker waits for: its body is kept in memory
    std::optional<std::pair<int, PageFailure>> lowest_failure_;
    bool halted_ = false;         // stop(): no further try either

    int limit_;             // requests on the wire at most
    int on_the_wire_ = 0;
    int fetched_since_busy_ = 0;
    unsigned generation_ = 0;    // grows at every halving
    std::set<int> waiting_;      // pages whose next try waits for room on the wire
};

} // namespace pagora
