#pragma once

#include <optional>
#include <string>

namespace pagora::testing {

// Sets (or, with nothing, removes) an environment variable for the life of
// the object, then puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The platform's calls (environment_posix.cpp here).
namespace environment {
std::optional<std::string> get(const std::string& name);
void set(const std::string& name, const std::optional<std::string>& value);
} // namespace environment

} // namespace pagora::testing
