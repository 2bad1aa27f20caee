#include "scoped_environment.h"

#include <cstdlib>

namespace pagora::testing::environment {

std::optional<std::string> get(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void set(const std::string& name, const std::optional<std::string>& value)
{
    // An empty value removes the variable on Windows.
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

} // namespace pagora::testing::environment
