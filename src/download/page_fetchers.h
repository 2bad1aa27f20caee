#pragma once

#include "disk/page_store.h"
#include "download/page_failure.h"
#include "download/page_fetch.h"
#include "download/request_gate.h"
#include "text/bytes.h"
#include "text/gbk_text.h"
#include "web/page_transfer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace pagora {

// The places on the fetchers' threads where memory is taken (allocation_point).
namespace fetcher_places {
inline constexpr std::string_view connection = "fetcher: connection"; // its transfer, made for its first page
inline constexpr std::string_view request = "fetcher: request";       // a page's fetch
inline constexpr std::string_view keep = "fetcher: keep";             // a page kept on disk
} // namespace fetcher_places

// The thread count box's text as the number of connections of a download:
// read as an integer, below 1 counting as 1 and above 16 as 16.
int connection_count(const GbkText& text);

// What became of a page handed to the fetchers.
struct FetchedPage {
    enum class State {
        in_memory,   // whole and kept on disk, the body here too
        on_disk,     // whole and kept on disk; the body was let go to save memory
        failed,      // failed for good; `failure` says why
        not_started, // not asked for (or not again): a page had failed for good first
    };
    State state = State::not_started;
    Bytes body;
    PageFailure failure;
};

// Fetches the pages of one book over up to `connections` connections at once,
// each a PageTransfer of its own on a thread of its own, kept from page to
// page. The download worker hands the pages over in order, one whenever a
// fetcher is free, and takes them back in order. Every page fetched whole is
// kept on disk as it arrives, and its body is let go unless the worker waits
// for that very page, so the fetchers hold no more bodies than there are
// connections (and the worker the one it places), whether or not the pages
// can be kept: a page that cannot be kept fails for good (not_kept). Each page is
// tried as try_page says, every request through the one gate of the book. A
// page told to try again later pauses without its fetcher, which meanwhile
// fetches other pages (as many pages may pause at once as there are
// connections), and the next free fetcher tries it again when the pause is
// over.
//
// Once a page failed for good no page is handed any more and the gate stops:
// no request goes out, a pause between tries ends at once, and the pages on
// the wire finish and are kept. Nothing on the fetchers' threads can end the
// program: memory running out fails the page (out_of_memory), and every page
// handed gets its outcome. Talks to no window; used by the worker's thread
// only.
class PageFetchers {
public:
    PageFetchers(int connections, const PageStore& store);
    // Lets the pages on the wire finish (kept on disk), then ends the fetchers.
    ~PageFetchers();
    PageFetchers(const PageFetchers&) = delete;
    PageFetchers& operator=(const PageFetchers&) = delete;

    // True when a fetcher is free for another page and none failed for good.
    bool wants_page() const;
    // Gives page `page` to the fetchers, to fetch from `address`: the next
    // free fetcher takes it. With `body_wanted` its body comes back in memory
    // whenever it arrives (a kept page that could not be read back, fetched
    // again; it may be handed whether or not a fetcher is free).
    void hand(int page, const GbkText& address, bool body_wanted = false);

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
    // No request starts any more, not even another try of a page handed: those
    // pages end as not_started, the requests on the wire finish and their
    // pages are kept. Nothing is told as failed. May be called from any thread.
    void stop() noexcept;
    // Stops the gate and ends the fetchers as the destructor does; then, of
    // the pages that failed for good, the lowest and why.
    std::optional<std::pair<int, PageFailure>> finish();

private:
    struct Job {
        int page = 0;
        GbkText address;
        bool body_wanted = false;
        int tries = 0;       // made so far
        bool pausing = false; // between tries, held by no fetcher, until not_before
        std::chrono::steady_clock::time_point not_before{};
        bool done = false;
        FetchedPage outcome; // once done
    };

    bool wants_page_locked() const;
    // Every page pausing between tries ends there, not started again.
    void end_pauses_locked() noexcept;
    // The next page for a free fetcher: one whose pause is over, else the next
    // handed; nothing once the fetchers leave.
    Job* next_job() noexcept;
    void run() noexcept;
    // One try of the page, or with `all_tries` every try it gets.
    void fetch_one(std::unique_ptr<PageTransfer>& transfer, Job& job, bool all_tries) noexcept;
    void publish(Job& job, FetchedPage&& outcome) noexcept;

    const int connections_;
    const PageStore& store_;
    RequestGate gate_;
    std::unique_ptr<PageTransfer> own_transfer_; // the worker's, when no thread could be had

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Job> jobs_;  // handed and not taken back yet; made on the worker's thread
    std::deque<Job*> queue_;   // waiting for a free fetcher
    std::vector<std::thread> threads_;
    int idle_ = 0;
    int pausing_ = 0; // pages between tries
    // No page starts any more (a page failed for good, or the fetchers end):
    // none is handed, and the gate lets no request out.
    bool no_more_starts_ = false;
    bool fetchers_leave_ = false; // the fetchers end once the queue is empty
    int wanted_ = 1;              // the page the worker waits for: its body is kept in memory
    std::optional<std::pair<int, PageFailure>> lowest_failure_;
};

} // namespace pagora
