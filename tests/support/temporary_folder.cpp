#include "temporary_folder.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <string>

namespace pagora::testing {

TemporaryFolder::TemporaryFolder(std::string_view label)
{
    // Random names, so parallel test programs (and runs left over from a
    // crash) never share a folder.
    thread_local std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = base / ("pagora-" + std::string(label) + "-" + std::to_string(random() % 1000000000));
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("no temporary folder could be made");
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace pagora::testing
