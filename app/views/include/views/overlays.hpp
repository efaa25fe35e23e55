#pragma once

#include <optional>
#include <string>

#include "events/settings_origin.hpp"

namespace quimbel {

// The main screen's overlay state, lent to the tab screens and the settings sheet as a binding.
// While `settings` is set, the dimmed layer shows the settings sheet opened by that button;
// while `infoPanel` is set too, the info popup with that text shows in the sheet's place.
// Writers change it inside the default animation; clearing one field leaves the other alone.
struct Overlays {
    std::optional<SettingsOrigin> settings;
    std::optional<std::string> infoPanel;

    bool operator==(const Overlays&) const = default;
};

}  // namespace quimbel
