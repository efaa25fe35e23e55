#pragma once

// Whole-file reading and atomic replacement, shared by the property list, user defaults and
// localization code of this layer. Internal: not part of the public headers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/error.hpp"

namespace foundation::detail {

// The error domain of file operations; codes are errno values.
inline constexpr const char* kFileErrorDomain = "Foundation.File";

Error fileError(std::string_view action, const std::filesystem::path& file, int errorNumber);

// The bytes of a regular file; empty with the reason in `error` when it cannot be read. Never
// waits for a FIFO's writer or a device: anything but a regular file is refused with
// std::errc::invalid_argument. A file larger than `maximumBytes` is refused with
// std::errc::file_too_large before it is read.
std::optional<std::string> readFile(const std::filesystem::path& file, std::error_code& error,
                                    std::size_t maximumBytes = SIZE_MAX);

// The reason of a failed readFile in words: "not a regular file", "larger than 16777216 bytes",
// or the system's text.
std::string readFailureText(const std::error_code& error, std::size_t maximumBytes);

// Replaces `file` with `contents`: written to a temporary file in the same folder, flushed to
// disk and renamed over the target, so readers see the old or the new file, never a mix.
// A new file gets the mode of any new file (0666 less the umask); an existing target keeps its
// permissions, with read and write for its owner. Throws Error.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace foundation::detail
