#pragma once

#include <exception>

#include "concurrency/publisher.hpp"
#include "zazizi/document.hpp"

namespace zazizi::onboarding {

// Gets the onboarding document for a host app. The host subscribes to `container()` and
// decides when to load; nothing in the module loads by itself.
class Loader {
public:
    virtual ~Loader() = default;

    // The documents loaded so far: the latest one at once, if there is one, then each new one.
    // Never fails and never finishes.
    virtual concurrency::Publisher<Container, std::exception_ptr> container() const = 0;
    // Starts one load and returns at once.
    virtual void load() = 0;
};

}  // namespace zazizi::onboarding
