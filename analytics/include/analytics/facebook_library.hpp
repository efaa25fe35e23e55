#pragma once

#include <optional>

#include "analytics/analytics_library.hpp"
#include "clients/facebook.hpp"
#include "foundation/url.hpp"

namespace common {

// Connects the application to the Facebook app-events client: it forwards the launch and the
// opened URLs, and delivers no events.
class FacebookLibrary : public AbstractAnalyticsLibrary {
public:
    FacebookLibrary() = default;

    // Forwards the launch options to the client, which starts with them.
    void applicationDidFinishLaunching(const std::optional<clients::ApplicationOptions>& launchOptions);
    // Forwards an opened URL with its source application (when the options hold it as text)
    // and its annotation; answers whether the client handled it.
    bool applicationOpen(const foundation::URL& url, const clients::ApplicationOptions& options);
};

}  // namespace common
