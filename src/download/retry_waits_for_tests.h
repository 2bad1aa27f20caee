#pragma once

#include "download/page_fetch.h"

namespace pagora {

// For tests only: replaces the pauses between tries of every page fetch
// started from now on. A server's Retry-After is still waited for as sent.
void set_retry_waits(const RetryWaits& waits);

// Sets the pauses for the lifetime of a test and restores the defaults after it.
class ScopedRetryWaits {
public:
    explicit ScopedRetryWaits(const RetryWaits& waits) { set_retry_waits(waits); }
    ~ScopedRetryWaits() { set_retry_waits(RetryWaits{}); }
    ScopedRetryWaits(const ScopedRetryWaits&) = delete;
    ScopedRetryWaits& operator=(const ScopedRetryWaits&) = delete;
};

} // namespace pagora
