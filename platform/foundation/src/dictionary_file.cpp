/*
 * Reads a dictionary file. When the file is damaged or unreadable, it renames the file aside under
 * a UTC-timestamped name, logs what happened and returns an empty dictionary.
 */
#include "foundation/dictionary_file.hpp"

#include <ctime>
#include <string>
#include <system_error>

#include <fmt/format.h>

namespace foundation {

namespace {

// "preferences.plist.damaged-20261213T140613", with a counter when that name is taken.
std::filesystem::path asideName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    std::filesystem::path candidate = file.string() + ".damaged-" + stamp;
    std::error_code error;
    // symlink_status is used rather than status, so a dangling symbolic link also counts as taken;
    // the second candidate gets counter 2, the next one 3.
    for (int counter = 2; std::filesystem::symlink_status(candidate, error).type() !=
                          std::filesystem::file_type::not_found;
         ++counter) {
        candidate = fmt::format("{}.damaged-{}-{}", file.string(), stamp, counter);
    }
    return candidate;
}

}  // namespace

PropertyListDictionary readDictionaryFile(const std::filesystem::path& file, const Logger& log,
                                          const DictionaryFileRole& role) {
    std::string state = "Damaged";
    std::string reason;
    try {
        PropertyListValue contents = loadPropertyList(file);
        if (const auto* dictionary = contents.dictionary()) return *dictionary;
        reason = "it holds no dictionary";
    } catch (const PropertyListFileError& error) {
        // A missing file simply gives an empty dictionary and is neither logged nor moved.
        if (error.reason() == PropertyListFileError::missing) return {};
        if (error.reason() == PropertyListFileError::unreadable) state = "Unreadable";
        reason = error.problem();
    }

    // The file is renamed, not deleted, so its bytes survive under the aside name; either way the
    // caller gets an empty dictionary, and role.consequence tells the reader of the log what that
    // means.
    const auto aside = asideName(file);
    std::error_code error;
    std::filesystem::rename(file, aside, error);
    if (error) {
        log.error("%s %s file %s (%s) could not be moved aside: %s; %s", state, role.name, file.string(), reason,
                  error.message(), role.consequence);
    } else {
        log.error("%s %s file %s (%s) moved to %s; %s", state, role.name, file.string(), reason, aside.string(),
                  role.consequence);
    }
    return {};
}

}  // namespace foundation
