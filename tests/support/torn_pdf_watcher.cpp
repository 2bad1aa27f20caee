/*
 * A thread started in the constructor rereads the file about once a millisecond until stop(). Each
 * read that opens counts as a version. Each version lacking the PDF header or an end mark near its
 * end counts as torn. The counters are atomic, so a test can read them while the thread runs.
 */
#include "torn_pdf_watcher.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

namespace pagora::testing {

TornPdfWatcher::TornPdfWatcher(std::filesystem::path file)
    : file_(std::move(file)), thread_([this] { watch(); })
{
}

void TornPdfWatcher::stop()
{
    stopping_ = true;
    // The joinable check turns a second stop, such as the one from the destructor, into a no-op.
    if (thread_.joinable()) thread_.join();
}

void TornPdfWatcher::watch()
{
    while (!stopping_) {
        std::ifstream in(file_, std::ios::binary);
        // A file that cannot be opened counts neither as seen nor as torn.
        if (in) {
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            ++seen_; // an empty file under the final name is torn, too
            const bool whole = bytes.starts_with("%PDF-") &&
                               bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) != std::string::npos;
            if (!whole) ++torn_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace pagora::testing
