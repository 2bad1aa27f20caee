#include "download/page_fetchers.h"

#include "text/text_integer.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace pagora {

int connection_count(const GbkText& text)
{
    return std::clamp(read_integer(text), 1, most_connections);
}

// The transfer of one fetcher as fetch_page sees it while it fetches one
// page: every request waits for room on the wire first, and its answer moves
// the limit. A first request that finds the download stopping is not sent,
// nor any request once stop() was called.
class PageFetchers::Gate final : public PageTransfer {
public:
    Gate(PageFetchers& owner, PageTransfer& transfer, int page) : owner_(owner), transfer_(transfer), page_(page) {}

    TransferResult get(const GbkText& address) override
    {
        unsigned generation = 0;
        if (!owner_.enter(page_, first_try_, generation)) {
            not_started_ = true;
            return {{}, 0, TransferFault::other, {}}; // a fault fetch_page does not try again
        }
        first_try_ = false;
        TransferResult result;
        try {
            result = transfer_.get(address);
        } catch (...) {
            owner_.leave({}, generation);
            throw;
        }
        owner_.leave(result, generation);
        return result;
    }

    bool not_started() const { return not_started_; }

private:
    PageFetchers& owner_;
    PageTransfer& transfer_;
    const int page_;
    bool first_try_ = true;
    bool not_started_ = false;
};

PageFetchers::PageFetchers(int connections, const PageStore& store)
    : connections_(std::clamp(connections, 1, most_connections)), store_(store), limit_(connections_)
{
}

PageFetchers::~PageFetchers()
{
    finish();
}

std::optional<std::pair<int, PageFailure>> PageFetchers::finish()
{
    {
        std::lock_guard lock(mutex_);
        no_more_starts_ = true;
        fetchers_leave_ = true;
    }
    changed_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    std::lock_guard lock(mutex_);
    return lowest_failure_;
}

bool PageFetchers::wants_page_locked() const
{
    return !no_more_starts_ && queue_.empty() && (idle_ > 0 || static_cast<int>(threads_.size()) < connections_);
}

bool PageFetchers::wants_page() const
{
    std::lock_guard lock(mutex_);
    return wants_page_locked();
}

void PageFetchers::stop()
{
    {
        std::lock_guard lock(mutex_);
        no_more_starts_ = true;
        halted_ = true;
    }
    changed_.notify_all();
}

void PageFetchers::hand(int page, const GbkText& address)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({page, address});
        if (idle_ == 0 && static_cast<int>(threads_.size()) < connections_) {
            try {
                threads_.emplace_back([this] { run(); });
            } catch (const std::system_error&) {
                // No thread to be had: the fetchers there are take the page in
                // their turn; without any, it is fetched here and now.
                if (threads_.empty()) queue_.pop_back();
            }
        }
    }
    if (!threads_.empty()) {
        changed_.notify_all();
        return;
    }
    if (!own_transfer_) own_transfer_ = make_page_transfer();
    fetch_one(*own_transfer_, {page, address});
}

PageFetchers::Wakeup PageFetchers::wait_for(int page, bool handed, bool more_to_hand)
{
    std::unique_lock lock(mutex_);
    wanted_ = page;
    changed_.wait(lock, [&] {
        return (handed && outcomes_.contains(page)) || (more_to_hand && wants_page_locked()) ||
               (!handed && no_more_starts_);
    });
    Wakeup wakeup;
    const auto it = handed ? outcomes_.find(page) : outcomes_.end();
    if (it != outcomes_.end()) {
        wakeup.page = std::move(it->second);
        outcomes_.erase(it);
    } else {
        wakeup.why = more_to_hand && wants_page_locked() ? Wakeup::Why::fetcher_free : Wakeup::Why::no_more_starts;
    }
    return wakeup;
}

PageFetch PageFetchers::fetch_here(const GbkText& address)
{
    if (!own_transfer_) own_transfer_ = make_page_transfer();
    return fetch_page(*own_transfer_, address);
}

void PageFetchers::run()
{
    std::unique_ptr<PageTransfer> transfer; // this fetcher's connection, made for its first page
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            changed_.notify_all(); // a free fetcher: the worker may hand a page
            changed_.wait(lock, [&] { return !queue_.empty() || fetchers_leave_; });
            --idle_;
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all(); // the queue is empty again: another page may be handed
        try {
            if (!transfer) transfer = make_page_transfer();
        } catch (const std::exception&) {
            publish(job.page, {FetchedPage::State::failed, {}, {TransferFault::other}});
            continue;
        }
        fetch_one(*transfer, job);
    }
}

void PageFetchers::fetch_one(PageTransfer& transfer, const Job& job)
{
    FetchedPage outcome;
    try {
        Gate gate(*this, transfer, job.page);
        PageFetch fetched = fetch_page(gate, job.address);
        if (gate.not_started()) {
            outcome.state = FetchedPage::State::not_started;
        } else if (!fetched.whole) {
            outcome.state = FetchedPage::State::failed;
            outcome.failure = {fetched.fault, fetched.status};
        } else {
            // On disk as it arrives, so a download cut short keeps it; in
            // memory only when the worker waits for it or the disk would not.
            const bool kept = store_.keep(job.page, job.address, fetched.body);
            bool hold;
            {
                std::lock_guard lock(mutex_);
                hold = !kept || job.page == wanted_;
            }
            outcome.state = hold ? FetchedPage::State::in_memory : FetchedPage::State::on_disk;
            if (hold) outcome.body = std::move(fetched.body);
        }
    } catch (const std::exception&) { // out of memory, most likely: this page fails, the program goes on
        outcome = {FetchedPage::State::failed, {}, {TransferFault::other}};
    }
    publish(job.page, std::move(outcome));
}

void PageFetchers::publish(int page, FetchedPage outcome)
{
    {
        std::lock_guard lock(mutex_);
        if (outcome.state == FetchedPage::State::failed) {
            no_more_starts_ = true;
            if (!lowest_failure_ || page < lowest_failure_->first) lowest_failure_.emplace(page, outcome.failure);
        }
        outcomes_[page] = std::move(outcome);
    }
    changed_.notify_all();
}

bool PageFetchers::enter(int page, bool first_try, unsigned& generation)
{
    std::unique_lock lock(mutex_);
    waiting_.insert(page);
    const auto refused = [&] { return (first_try && no_more_starts_) || halted_; };
    changed_.wait(lock, [&] { return refused() || (on_the_wire_ < limit_ && *waiting_.begin() == page); });
    waiting_.erase(page);
    if (refused()) {
        lock.unlock();
        changed_.notify_all(); // the next waiting page may be first now
        return false;
    }
    ++on_the_wire_;
    generation = generation_;
    return true;
}

void PageFetchers::leave(const TransferResult& result, unsigned generation)
{
    {
        std::lock_guard lock(mutex_);
        --on_the_wire_;
        const bool answered = result.fault == TransferFault::none;
        if (answered && (result.status == 429 || result.status == 503)) {
            fetched_since_busy_ = 0;
            if (generation == generation_) {
                limit_ = std::max(1, limit_ / 2);
                ++generation_;
            }
        } else if (answered && result.status >= 200 && result.status < 300 &&
                   ++fetched_since_busy_ >= pages_before_growing) {
            fetched_since_busy_ = 0;
            limit_ = std::min(connections_, limit_ + 1);
        }
    }
    changed_.notify_all();
}

} // namespace pagora
