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
        end_pauses_locked();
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
    // A page pausing between tries holds no fetcher, but no more pages pause
    // at once than there are connections: a site that turns every page away
    // is not asked for the whole book.
    return !no_more_starts_ && queue_.empty() && pausing_ < connections_ &&
           (idle_ > 0 || static_cast<int>(threads_.size()) < connections_);
}

void PageFetchers::end_pauses_locked() noexcept
{
    for (auto& [page, job] : jobs_) {
        if (!job.pausing) continue;
        job.pausing = false;
        --pausing_;
        job.outcome = FetchedPage{};
        job.done = true;
    }
}

bool PageFetchers::wants_page() const
{
    std::lock_guard lock(mutex_);
    return wants_page_locked();
}

void PageFetchers::stop() noexcept
{
    {
        std::lock_guard lock(mutex_);
        no_more_starts_ = true;
        end_pauses_locked();
    }
    gate_.stop();
    changed_.notify_all();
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
    fetch_one(own_transfer_, *job, true);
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

PageFetchers::Job* PageFetchers::next_job() noexcept
{
    std::unique_lock lock(mutex_);
    ++idle_;
    changed_.notify_all(); // a free fetcher: the worker may hand a page
    for (;;) {
        // A page whose pause is over goes first, the lowest of them; then the
        // next page handed.
        Job* due = nullptr;
        auto wake = std::chrono::steady_clock::time_point::max();
        const auto now = std::chrono::steady_clock::now();
        for (auto& [page, job] : jobs_) {
            if (!job.pausing) continue;
            if (job.not_before <= now) {
                due = &job;
                break;
            }
            wake = std::min(wake, job.not_before);
        }
        if (due) {
            due->pausing = false;
            --pausing_;
            --idle_;
            return due;
        }
        if (!queue_.empty()) {
            Job* job = queue_.front();
            queue_.pop_front();
            --idle_;
            lock.unlock();
            changed_.notify_all(); // the queue is empty again: another page may be handed
            return job;
        }
        if (fetchers_leave_) {
            --idle_;
            return nullptr;
        }
        if (wake == std::chrono::steady_clock::time_point::max()) changed_.wait(lock);
        else changed_.wait_until(lock, wake);
    }
}

void PageFetchers::run() noexcept
{
    std::unique_ptr<PageTransfer> transfer; // this fetcher's connection, made for its first page
    while (Job* job = next_job()) fetch_one(transfer, *job, false);
}

void PageFetchers::fetch_one(std::unique_ptr<PageTransfer>& transfer, Job& job, bool all_tries) noexcept
{
    FetchedPage outcome;
    std::chrono::milliseconds pause{0};
    bool again = false;
    try {
        if (!transfer) {
            allocation_point(fetcher_places::connection);
            transfer = make_page_transfer();
        }
        allocation_point(fetcher_places::request);
        // A fetcher tries once and lets the page pause without it; without a
        // thread of its own the page is tried here to its end.
        PageFetch fetched;
        if (all_tries) {
            fetched = fetch_page(*transfer, job.address, job.page, gate_);
        } else {
            PageTry tried = try_page(*transfer, job.address, job.page, job.tries, gate_);
            fetched.fault = tried.fault;
            fetched.status = tried.status;
            fetched.body = std::move(tried.body);
            switch (tried.end) {
            case PageTry::End::whole: fetched.end = PageFetch::End::whole; break;
            case PageTry::End::failed: fetched.end = PageFetch::End::failed; break;
            case PageTry::End::stopped: fetched.end = PageFetch::End::stopped; break;
            case PageTry::End::again:
                again = true;
                pause = tried.wait;
                break;
            }
        }
        if (!again) {
            switch (fetched.end) {
            case PageFetch::End::stopped: outcome.state = FetchedPage::State::not_started; break;
            case PageFetch::End::failed:
                outcome.state = FetchedPage::State::failed;
                outcome.failure = PageFailure::of_transfer(fetched.fault, fetched.status);
                break;
            case PageFetch::End::whole: {
                // On disk as it arrives, so a download cut short keeps it, and
                // its body is let go unless the worker waits for it: a page
                // that cannot be kept ends the download, rather than stay in
                // memory. Another download of the same book that has just
                // saved its PDF may have taken the folder away under this
                // one: a second try makes it again.
                allocation_point(fetcher_places::keep);
                if (!store_.keep(job.page, job.address, fetched.body) &&
                    !store_.keep(job.page, job.address, fetched.body)) {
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
        }
    } catch (const std::bad_alloc&) {
        // This page fails and says why; the program goes on.
        again = false;
        outcome.state = FetchedPage::State::failed;
        outcome.body = Bytes();
        outcome.failure = PageFailure::because(PageFailure::Cause::out_of_memory);
    } catch (...) {
        again = false;
        outcome.state = FetchedPage::State::failed;
        outcome.body = Bytes();
        outcome.failure = PageFailure::of_transfer(TransferFault::other, 0);
    }
    if (again) {
        std::lock_guard lock(mutex_);
        if (!no_more_starts_) {
            // The page pauses without a fetcher: the next free one tries it
            // again once the pause is over.
            ++job.tries;
            job.not_before = std::chrono::steady_clock::now() + pause;
            job.pausing = true;
            ++pausing_;
            changed_.notify_all();
            return;
        }
    }
    publish(job, std::move(outcome)); // not_started when it was to pause after a stop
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
            end_pauses_locked(); // no page tries again
        }
        job.outcome = std::move(outcome);
        job.done = true;
    }
    if (failed) gate_.stop();
    changed_.notify_all();
}

} // namespace pagora
