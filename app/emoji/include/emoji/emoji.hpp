#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/uuid.hpp"

namespace quimbel {

// One cat sound of the catalogue.
struct Emoji {
    foundation::UUID id;
    std::string name;                   // display name, also the "emoji_name" of analytics events
    std::vector<std::string> keywords;  // words the keyword search compares with, as written
    std::string icon;                   // image stem: "emoji_<icon>_icon" in the grid, "emoji_<icon>_hero" in the player
    std::string audio;                  // the sound's file name in the bundle, extension included
    bool translator = false;            // may answer in the translator
    std::int64_t sort = 0;              // position in the grid, ascending

    // Entries are equal when every field is; texts compare by their canonical form.
    bool operator==(const Emoji& other) const;
    // Consistent with ==: equal entries hash equally.
    std::size_t hashValue() const;
    // The entry's text description: its name.
    const std::string& description() const { return name; }
};

}  // namespace quimbel

template <>
struct std::hash<quimbel::Emoji> {
    std::size_t operator()(const quimbel::Emoji& emoji) const { return emoji.hashValue(); }
};
