#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/unique_file.hpp"

namespace foundation {

// A file that is written under a temporary name beside its destination and moved into place
// once it is whole. The temporary name is hidden and names the destination and the process
// that writes it:
//     .<destination's file name>.<process id>.<unique part>.partial
// so that one left behind by a process that ended without removing it (killed, crashed, the
// power cut) can be told from one that a running process still writes, and from anyone
// else's files.

// The temporary name for `destination`, with `unique` (letters and digits) as its unique part.
std::filesystem::path partialFilePath(const std::filesystem::path& destination, std::string_view unique);

// Creates a new, empty partial file for `destination` with a random unique part, as
// createUniqueFile does (the caller closes the descriptor). Throws Error.
UniqueFile createPartialFile(const std::filesystem::path& destination);

// Removes from `folder` the partial files of the destinations named in `names` (file names in
// that folder) whose process no longer runs, and returns their paths. Anything else stays:
// partial files of running processes, other names, links and folders. Nothing is thrown; a file
// that cannot be read or removed stays where it is.
std::vector<std::filesystem::path> removeAbandonedPartialFiles(const std::filesystem::path& folder,
                                                               const std::vector<std::string>& names);

}  // namespace foundation
