/*
 * Reads text from the Info dictionary and gathers a service's credentials on an all-or-nothing
 * basis.
 */
#include "startup/service_credentials.hpp"

#include "foundation/info_dictionary.hpp"

namespace quimbel {

std::string infoText(const foundation::PropertyListDictionary& info, const std::string& key) {
    return foundation::readInfoText(info, key).value_or("");
}

// Example: for keys {"A", "B"} with A empty, none is returned and B is never read; an empty key
// list gives an empty vector, not none.
std::optional<std::vector<std::string>> serviceCredentials(const std::function<std::string(const std::string&)>& read,
                                                           std::initializer_list<const char*> keys) {
    std::vector<std::string> values;
    for (const char* key : keys) {
        std::string value = read(key);
        if (value.empty()) return std::nullopt;
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace quimbel
