#pragma once

#include "web/transfer_limits.h"

namespace pagora {

// For tests only: limits for the lifetime of a test; the defaults again
// after it.
class ScopedTransferLimits {
public:
    explicit ScopedTransferLimits(const TransferLimits& limits) { set_transfer_limits(limits); }
    ~ScopedTransferLimits() { set_transfer_limits(TransferLimits{}); }
    ScopedTransferLimits(const ScopedTransferLimits&) = delete;
    ScopedTransferLimits& operator=(const ScopedTransferLimits&) = delete;
};

} // namespace pagora
