#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/property_list.hpp"
#include "foundation/url.hpp"

namespace foundation {

// A folder of resources. The main bundle is QUIMBEL_RESOURCES, or the folder "resources"
// beside the executable when that variable is unset.
class Bundle {
public:
    explicit Bundle(std::filesystem::path resourceDirectory);

    static Bundle& main();
    // Tests point the main bundle elsewhere (not while other threads read it).
    static void setMain(const std::filesystem::path& resourceDirectory);

    const std::filesystem::path& resourcePath() const { return directory_; }

    // Finds "<name>.<extension>". The extension may carry its leading dot or be empty, in
    // which case the name is the full file name. A name or extension that holds "/" or NUL,
    // or is "." or "..", finds nothing; so does a name that is not an existing regular file.
    std::optional<URL> url(std::string_view name, std::string_view extension = {}) const;

    // The Info dictionary, read from "Info.plist" when the bundle is made: empty when the file
    // is missing, and, with an error line, when it is unreadable, damaged or no dictionary.
    const PropertyListDictionary& infoDictionary() const { return info_; }
    // A text value of the Info dictionary.
    std::optional<std::string> infoString(const std::string& key) const;
    // A text value of the Info dictionary that people read (a permission's usage text), in the
    // user's language: the message catalogue's translation of it, or the value as written.
    std::optional<std::string> localizedInfoString(const std::string& key) const;

private:
    std::filesystem::path directory_;
    PropertyListDictionary info_;
};

}  // namespace foundation
