#pragma once

// Whole-file reading and atomic replacement, shared by the property list, user defaults and
// localization code of this layer. Internal: not part of the public headers.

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

// The bytes of a file; empty with the reason in `error` when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file, std::error_code& error);

// Replaces `file` with `contents`: written to a temporary file in the same folder, flushed to
// disk and renamed over the target, so readers see the old or the new file, never a mix.
// An existing target keeps its permissions. Throws Error.
void writeFileAtomically(const std::filesystem::path& file, std::string_view contents);

}  // namespace foundation::detail
