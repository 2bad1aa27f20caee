#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace pagora::testing {

// Reads a PDF over and over while it is being written or replaced: every
// version seen must be whole, from its header to its end-of-file mark.
class TornPdfWatcher {
public:
    explicit TornPdfWatcher(std::filesystem::path file);
    ~TornPdfWatcher() { stop(); }
    TornPdfWatcher(const TornPdfWatcher&) = delete;
    TornPdfWatcher& operator=(const TornPdfWatcher&) = delete;

    void stop();
    int versions_seen() const { return seen_; }
    int torn_versions() const { return torn_; }

private:
    void watch();

    std::filesystem::path file_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> seen_{0}, torn_{0};
    std::thread thread_;
};

} // namespace pagora::testing
