#pragma once

#include <filesystem>
#include <string_view>

#include "foundation/logger.hpp"
#include "foundation/property_list.hpp"

namespace foundation {

// How the error line names one of the app's own dictionary files, and what losing it means:
// {"preferences", "starting with empty preferences"}.
struct DictionaryFileRole {
    std::string_view name;
    std::string_view consequence;
};

// The dictionary kept in one of the app's own property-list files (preferences, permission
// answers), which the app rewrites whole at every change. A missing file is empty. A file that
// cannot be read (not a regular file, no permission) or does not hold a well-formed dictionary
// within the reader's limits is reported with one error line on `log` ("Unreadable preferences
// file …" or "Damaged preferences file …", with the reason), moved aside to
// "<file>.damaged-<time>", so that the next save starts a new file rather than replacing it, and
// read as empty.
PropertyListDictionary readDictionaryFile(const std::filesystem::path& file, const Logger& log,
                                          const DictionaryFileRole& role);

}  // namespace foundation
