#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "foundation/error.hpp"

namespace foundation {

// Arrays and objects nested deeper than this in JSON from outside are damaged input.
inline constexpr std::size_t kMaximumJSONDepth = 512;
// The largest JSON document the app reads, from a server or from its bundle.
inline constexpr std::size_t kMaximumJSONDocumentBytes = 1 << 20;

// Why JSON text was refused: malformed, or nested too deeply. The description says which.
class JSONReadingError : public Error {
public:
    explicit JSONReadingError(std::string description);
};

// Parses JSON that comes from outside (the remote configuration, the catalogue, the vocabulary,
// documents). Text nested deeper than kMaximumJSONDepth is refused like malformed text, so that
// whatever walks the document afterwards (reading, copying, printing it) recurses only so far.
// Takes time linear in the text's length. Throws JSONReadingError.
nlohmann::json parseJSON(std::string_view text);

// The text of a JSON document file that ships with the app (the catalogue, the vocabulary, the
// onboarding copy), of at most kMaximumJSONDocumentBytes. None, with an error line that names
// the file and the reason ("larger than 1048576 bytes"), when the file is larger, is not a
// regular file or cannot be read.
std::optional<std::string> readJSONDocumentFile(const std::filesystem::path& file);

}  // namespace foundation
