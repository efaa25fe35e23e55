/*
 * Implements the two scopes: ScopedEnvironment saves a variable's old value, sets or unsets it,
 * and on destruction restores the old value or unsets the variable if it had none.
 * ScopedMainBundle remembers the main bundle's resource path and points the bundle back there on
 * destruction.
 */
#include "calvane_test_support.hpp"

#include <cstdlib>

#include "foundation/bundle.hpp"

namespace calvane::testing {

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedMainBundle::ScopedMainBundle(const std::filesystem::path& folder)
    : previous_(foundation::Bundle::main().resourcePath()) {
    foundation::Bundle::setMain(folder);
}

ScopedMainBundle::~ScopedMainBundle() { foundation::Bundle::setMain(previous_); }

}  // namespace calvane::testing
