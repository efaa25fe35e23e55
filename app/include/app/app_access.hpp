#pragma once

#include <optional>
#include <string>

namespace quimbel {

// The wording gate. Start-up files one value in the registry; screens that see `locked` show
// softer wording ("Simulator" for "Translator" and the like).
struct AppAccess {
    // "CFBundleShortVersionString" of the main bundle's Info dictionary; none when it is
    // missing or not text.
    std::optional<std::string> appVersion() const;

    // True exactly when the app's version is present and equal, as text, to the configuration's
    // "FeatureGateVersion". Resolves AppAccess and Config from the registry on every call.
    static bool locked();
};

}  // namespace quimbel
