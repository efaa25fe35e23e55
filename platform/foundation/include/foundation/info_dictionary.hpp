#pragma once

#include <optional>
#include <string>

#include "foundation/property_list.hpp"

namespace foundation {

// Typed reads of an Info dictionary (a bundle's, or the copy the app registers): the value under
// `key` when it has the type asked for. An absent key gives none; a value of another type gives
// none too, with an error line that names the key and the type it needs ("Ignoring the Info value
// LinkApp: it must be text"), once per key and type, since views read some values at every
// redraw. The line never holds the value: Info values may be credentials.
std::optional<std::string> readInfoText(const PropertyListDictionary& info, const std::string& key);
// An integer or a real number, as a double.
std::optional<double> readInfoNumber(const PropertyListDictionary& info, const std::string& key);

}  // namespace foundation
