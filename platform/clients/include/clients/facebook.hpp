#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/url.hpp"

namespace clients {

// The options the application receives with its launch or with an opened URL, by key.
using ApplicationOptions = std::map<std::string, std::any>;
// The application that asked to open a URL (a text) and the annotation it attached.
inline constexpr const char* kOpenURLOptionSourceApplication = "source_application";
inline constexpr const char* kOpenURLOptionAnnotation = "annotation";

struct FacebookOpenedURL {
    foundation::URL url;
    std::optional<std::string> sourceApplication;
    bool hasAnnotation = false;
};

// The Facebook app-events client, as the application forwards its launch and opened URLs to
// it. At launch it reads "FacebookAppID" and "FacebookClientToken" from the main bundle's Info
// dictionary; it answers an opened URL when its scheme is "fb" followed by the app id. Each
// call is logged at debug level (category "Facebook"), never the id, the token or the URL's
// address. Safe to call from any thread.
class FacebookApplicationDelegate {
public:
    static FacebookApplicationDelegate& shared();

    void applicationDidFinishLaunching(const std::optional<ApplicationOptions>& launchOptions);
    bool applicationOpen(const foundation::URL& url, std::optional<std::string> sourceApplication,
                         std::optional<std::any> annotation);

    bool isLaunched() const;
    std::vector<FacebookOpenedURL> openedURLs() const;
    void resetForTesting();

private:
    FacebookApplicationDelegate() = default;
};

}  // namespace clients
