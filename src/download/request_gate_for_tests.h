#pragma once

#include "download/request_gate.h"

#include <mutex>

namespace pagora {

// For tests only: a gate's state as it stands, read under its lock.
struct RequestGateState {
    static int limit(const RequestGate& gate)
    {
        std::lock_guard lock(gate.mutex_);
        return gate.limit_;
    }
    static int on_the_wire(const RequestGate& gate)
    {
        std::lock_guard lock(gate.mutex_);
        return gate.on_the_wire_;
    }
    static int waiting(const RequestGate& gate)
    {
        std::lock_guard lock(gate.mutex_);
        return static_cast<int>(gate.waiting_.size());
    }
    static bool stopped(const RequestGate& gate)
    {
        std::lock_guard lock(gate.mutex_);
        return gate.stopped_;
    }
};

} // namespace pagora
