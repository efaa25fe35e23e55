#pragma once

#include <string>

#include "analytics/analytics_library.hpp"

namespace common {

// Delivers events to Firebase Analytics. Creating it configures the default Firebase app,
// which the remote configuration works on as well.
class FirebaseLibrary : public AbstractAnalyticsLibrary {
public:
    struct Configuration {
        std::string apiKey;
        std::string bundleID;
        std::string gcmSenderID;
        std::string googleAppID;
        std::string projectID;
        std::string storageBucket;
    };

    explicit FirebaseLibrary(const Configuration& configuration);

    void send(const AnalyticsEvent& event) override;
};

}  // namespace common
