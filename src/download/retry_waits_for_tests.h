#pragma once

#include "download/page_fetch.h"

namespace pagora {

// For tests only: the pauses between tries for the lifetime of a test; the
// defaults again after it.
class ScopedRetryWaits {
public:
    explicit ScopedRetryWaits(const RetryWaits& waits) { set_retry_waits(waits); }
    ~ScopedRetryWaits() { set_retry_waits(RetryWaits{}); }
    ScopedRetryWaits(const ScopedRetryWaits&) = delete;
    ScopedRetryWaits& operator=(const ScopedRetryWaits&) = delete;
};

} // namespace pagora
