#include "download/page_fetchers.h"

#include "text/text_integer.h"
#include "threads/allocation_points.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace pagora {

int connection_count(const GbkText& text)
{
    return std::clamp(read_integer(text), 1, most_connections);
}

PageFetchers::PageFetchers(int connections, const PageStore& store)
    : connections_(std::clamp(connections, 1, most_connections)), store_(store), gate_(connections_)
{
    // Room for every fetcher's thread now: a fetcher started later never
    // needs memory for it.
    threads_.reserve(static_cast<std::size_t>(connections_));
}

PageFetchers::~PageFetchers()
{
    try {
        finish();
    } catch (...) {
        // Only joining can throw here, and only for a thread that cannot be
        // joined: there is nothing left to wait for.
    }
}

std::optional<std::pair<int, PageFailure>> PageFetchers::finish()
{
    {
        std::lock_guard lock(mutex_);
        no_more_starts_ = true;
        fetchers_leave_ = true;
    }
    gate_.stop();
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

void PageFetchers::hand(int page, const GbkText& address, bool body_wanted)
{
    Job next;
    next.page = page;
    next.address = address;
    next.body_wanted = body_wanted;
    Job* job = nullptr;
    bool no_thread = false;
    {
        std::lock_guard lock(mutex_);
        job = &jobs_.insert_or_assign(page, std::move(next)).first->second;
        try {
            queue_.push_back(job);
        } catch (...) {
            jobs_.erase(page);
            throw;
        }
        if (idle_ == 0 && static_cast<int>(threads_.size()) < connections_) {
            try {
                threads_.emplace_back([this] { run(); });
            } catch (...) {
                // No thread to be had: the fetchers there are take the page in
                // their turn; without any, it is fetched here and now.
            }
        }
        no_thread = threads_.empty();
        if (no_thread) queue_.pop_back();
    }
    if (!no_thread) {
        changed_.notify_all();
        return;
    }
    fetch_one(own_transfer_, *job);
}

PageFetchers::Wakeup PageFetchers::wait_for(int page, bool handed, bool more_to_hand)
{
    std::unique_lock lock(mutex_);
    wanted_ = page;
    const auto outcome = [&] {
        const auto it = handed ? jobs_.find(page) : jobs_.end();
        return it != jobs_.end() && it->second.done ? it : jobs_.end();
    };
    changed_.wait(lock, [&] {
        return outcome() != jobs_.end() || (more_to_hand && wants_page_locked()) || (!handed && no_more_starts_);
    });
    Wakeup wakeup;
    if (const auto it = outcome(); it != jobs_.end()) {
        wakeup.page = std::move(it->second.outcome);
        jobs_.erase(it);
    } else {
        wakeup.why = more_to_hand && wants_page_locked() ? Wakeup::Why::fetcher_free : Wakeup::Why::no_more_starts;
    }
    return wakeup;
}

void PageFetchers::run() noexcept
{
    std::unique_ptr<PageTransfer> transfer; // this fetcher's connection, made for its first page
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            changed_.notify_all(); // a free fetcher: the worker may hand a page
            changed_.wait(lock, [&] { return !queue_.empty() || fetchers_leave_; });
            --idle_;
            if (queue_.empty()) return;
            job = queue_.front();
            queue_.pop_front();
        }
        changed_.notify_all(); // the queue is empty again: another page may be handed
        fetch_one(transfer, *job);
    }
}

void PageFetchers::fetch_one(std::unique_ptr<PageTransfer>& transfer, Job& job) noexcept
{
    FetchedPage outcome;
    try {
        if (!transfer) {
            allocation_point(fetcher_places::connection);
            transfer = make_page_transfer();
        }
        allocation_point(fetcher_places::request);
        PageFetch fetched = fetch_page(*transfer, job.address, job.page, gate_);
        switch (fetched.end) {
        case PageFetch::End::stopped: outcome.state = FetchedPage::State::not_started; break;
        case PageFetch::End::failed:
            outcome.state = FetchedPage::State::failed;
            outcome.failure = PageFailure::of_transfer(fetched.fault, fetched.status);
            break;
        case PageFetch::End::whole: {
            // On disk as it arrives, so a download cut short keeps it, and
            // its body is let go unless the worker waits for it: a page that
            // cannot be kept ends the download, rather than stay in memory.
            // Another download of the same book that has just saved its PDF
            // may have taken the folder away under this one: a second try
            // makes it again.
            allocation_point(fetcher_places::keep);
            if (!store_.keep(job.page, job.address, fetched.body) && !store_.keep(job.page, job.address, fetched.body)) {
                outcome.state = FetchedPage::State::failed;
                outcome.failure = PageFailure::because(PageFailure::Cause::not_kept);
                break;
            }
            bool hold = job.body_wanted;
            {
                std::lock_guard lock(mutex_);
                hold = hold || job.page == wanted_;
            }
            outcome.state = hold ? FetchedPage::State::in_memory : FetchedPage::State::on_disk;
            if (hold) outcome.body = std::move(fetched.body);
            break;
        }
        }
    } catch (const std::bad_alloc&) {
        // This page fails and says why; the program goes on.
        outcome.state = FetchedPage::State::failed;
        outcome.body = Bytes();
        outcome.failure = PageFailure::because(PageFailure::Cause::out_of_memory);
    } catch (...) {
        outcome.state = FetchedPage::State::failed;
        outcome.body = Bytes();
        outcome.failure = PageFailure::of_transfer(TransferFault::other, 0);
    }
    publish(job, std::move(outcome));
}

// Takes no memory: it only moves what the fetcher made into the job the worker
// made when it handed the page.
void PageFetchers::publish(Job& job, FetchedPage&& outcome) noexcept
{
    const bool failed = outcome.state == FetchedPage::State::failed;
    {
        std::lock_guard lock(mutex_);
        if (failed) {
            no_more_starts_ = true;
            if (!lowest_failure_ || job.page < lowest_failure_->first) lowest_failure_.emplace(job.page, outcome.failure);
        }
        job.outcome = std::move(outcome);
        job.done = true;
    }
    if (failed) gate_.stop();
    changed_.notify_all();
}

} // namespace pagora
