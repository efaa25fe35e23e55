/*
 * Forwards launch and URL-open calls to the shared Facebook application delegate; send is
 * inherited from the base, so no events are delivered.
 */
#include "analytics/facebook_library.hpp"

namespace common {

void FacebookLibrary::applicationDidFinishLaunching(const std::optional<clients::ApplicationOptions>& launchOptions) {
    clients::FacebookApplicationDelegate::shared().applicationDidFinishLaunching(launchOptions);
}

bool FacebookLibrary::applicationOpen(const foundation::URL& url, const clients::ApplicationOptions& options) {
    std::optional<std::string> sourceApplication;
    // The source application is passed only when the option holds a std::string; a value of any
    // other type leaves it empty instead of failing.
    if (auto source = options.find(clients::kOpenURLOptionSourceApplication); source != options.end()) {
        if (const auto* text = std::any_cast<std::string>(&source->second)) sourceApplication = *text;
    }
    std::optional<std::any> annotation;
    // The annotation is passed as whatever std::any value it holds, with no type check.
    if (auto found = options.find(clients::kOpenURLOptionAnnotation); found != options.end()) {
        annotation = found->second;
    }
    return clients::FacebookApplicationDelegate::shared().applicationOpen(url, std::move(sourceApplication),
                                                                          std::move(annotation));
}

}  // namespace common
