/*
 * Records the variable's value on construction, applies the new value, and puts the recorded value
 * (or removal) back on destruction.
 */
#include "scoped_environment.h"

namespace pagora::testing {

// name_ is declared before previous_, so it has already taken the moved name when get reads it.
ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(environment::get(name_))
{
    environment::set(name_, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    environment::set(name_, previous_);
}

} // namespace pagora::testing
