#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

// A new file, open for reading and writing.
struct UniqueFile {
    int descriptor = -1;
    std::filesystem::path path;
};

// Creates a file named `prefix`, six random letters and digits, then `suffix`, like mkstemps,
// but with the mode any new file gets (0666 less the process's umask), not 0600: a file that is
// renamed into place afterwards is then shared like one written there directly. The caller
// closes the descriptor. Throws Error (domain "Foundation.File", an errno code).
UniqueFile createUniqueFile(std::string_view prefix, std::string_view suffix = {});

}  // namespace foundation
