#pragma once

#include <filesystem>
#include <string_view>

namespace pagora::testing {

// An empty folder of its own under the system's temporary folder, named
// "pagora-<label>-<unique>", removed with everything in it at the end.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view label = "test");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& inside) const { return path_ / inside; }

private:
    std::filesystem::path path_;
};

} // namespace pagora::testing
