#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "foundation/property_list.hpp"

namespace quimbel {

// The text of an Info dictionary key; empty when the key is absent or does not hold text (which
// is logged, see foundation::readInfoText).
std::string infoText(const foundation::PropertyListDictionary& info, const std::string& key);

// An outside service's credentials, read with `read` in the order of `keys`. None at the first
// empty value, and the keys after it are not read.
std::optional<std::vector<std::string>> serviceCredentials(const std::function<std::string(const std::string&)>& read,
                                                           std::initializer_list<const char*> keys);

}  // namespace quimbel
