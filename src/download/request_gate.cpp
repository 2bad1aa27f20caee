/*
 * Keeps the gate's whole state under one mutex. Pages wait in an ordered set, admit_locked moves
 * the lowest ones to admitted_ while fewer than limit_ are on the wire, and every waiter wakes to
 * see whether its own page was moved. leave frees a slot and moves the limit before handing room
 * on; stop wakes all for good.
 */
#include "download/request_gate.h"

#include <algorithm>

namespace pagora {

RequestGate::RequestGate(int connections)
    : connections_(std::clamp(connections, 1, most_connections)), limit_(connections_)
{
}

void RequestGate::admit_locked()
{
    bool admitted = false;
    while (!stopped_ && on_the_wire_ < limit_ && !waiting_.empty()) {
        admitted_.insert(waiting_.extract(waiting_.begin()));
        ++on_the_wire_;
        admitted = true;
    }
    if (admitted) changed_.notify_all();
}

bool RequestGate::enter(int page)
{
    std::unique_lock lock(mutex_);
    if (stopped_) return false;
    waiting_.insert(page);
    admit_locked();
    changed_.wait(lock, [&] { return stopped_ || admitted_.contains(page); });
    // Erasing nothing means the wait ended on stop while the page still waited: it never counted
    // on the wire.
    if (admitted_.erase(page) == 0) {
        waiting_.erase(page);
        return false;
    }
    if (stopped_) {
        // Let go just before the stop: it is not sent either.
        --on_the_wire_;
        return false;
    }
    return true;
}

void RequestGate::leave(const TransferResult& result) noexcept
{
    std::lock_guard lock(mutex_);
    --on_the_wire_;
    const bool answered = result.fault == TransferFault::none;
    // With four connections, a 429 takes the limit from 4 to 3; the next tenth 2xx overall brings
    // it back to 4.
    if (answered && (result.status == 429 || result.status == 503)) {
        limit_ = std::max(1, limit_ - 1);
    } else if (answered && result.status >= 200 && result.status < 300 &&
               ++pages_fetched_ % pages_before_growing == 0) {
        limit_ = std::min(connections_, limit_ + 1);
    }
    admit_locked();
}

bool RequestGate::pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, wait, [&] { return stopped_; });
}

void RequestGate::stop() noexcept
{
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
}

} // namespace pagora
