#include <string>

#include "registry/registry.hpp"

namespace {
// Prints exactly like the Probe of registry_test.cpp, but is another type.
struct Probe {
    std::string text;
};
}  // namespace

void registerOtherProbe(common::Registry& registry) { registry.registerService<Probe>(Probe{"other"}); }
