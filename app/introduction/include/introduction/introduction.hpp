#pragma once

#include <memory>

#include "concurrency/observable.hpp"
#include "foundation/logger.hpp"

namespace quimbel {

// The introduction's model: it holds the tracking prompt. It publishes nothing; the
// introduction uses it on the main actor. Made with std::make_shared (its tracking answer holds
// it weakly).
class Introduction : public concurrency::ObservableObject, public std::enable_shared_from_this<Introduction> {
public:
    Introduction();

    // Asks for tracking authorisation when the configuration's "EnableATTRequest" is on (Config
    // resolved from the registry at each call), else does nothing. Returns at once; the answer
    // arrives later and is only logged at debug level: "Tracking not determined", "Tracking
    // denied" or "Tracking authorized". Nothing is logged once the model is gone.
    virtual void requestTrackingAuthorization();

    const foundation::Logger& log() const { return log_; }

private:
    foundation::Logger log_{"Quimbel", "Introduction"};
};

}  // namespace quimbel
