#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/error.hpp"
#include "zazizi/document.hpp"

namespace zazizi::onboarding {

// One step from the document's root: a member name or an index into an array.
using CodingKey = std::variant<std::string, std::size_t>;
using CodingPath = std::vector<CodingKey>;

// "screens[2].question.scale"; "<root>" for the empty path.
std::string describe(const CodingPath& path);

// Why a document did not decode: the kind of failure, where it happened and what was wrong.
class DecodingError : public foundation::Error {
public:
    enum class Kind {
        keyNotFound = 1,    // a required member is missing
        typeMismatch = 2,   // a value of the wrong JSON type
        valueNotFound = 3,  // null where a value is required
        dataCorrupted = 4,  // not JSON, or a value that breaks a rule of the format
    };

    DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription);

    Kind kind() const { return kind_; }
    const CodingPath& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }

private:
    Kind kind_;
    CodingPath codingPath_;
    std::string debugDescription_;
};

std::string_view kindName(DecodingError::Kind kind);

// Decodes a whole document from JSON text, strictly: the first missing key, wrong type or
// broken rule ends the decoding with a DecodingError and nothing is kept. Members the format
// does not know are ignored; null counts as absent where a member may be left out.
//
// Rules beyond the JSON types:
// - a screen's content is the first of "static", "question" and "goals" it has (a member that
//   is there with null is chosen and then fails); a screen with none of them fails;
// - a question's answer is the first of "radio", "check", "scale" and "freeform" it has;
// - an option is one text "id|title" that splits into exactly two parts at "|" (empty parts
//   allowed); otherwise the decoding fails with "Option must have |" and an empty path;
// - a scale is a text "A...B" of two numbers read in the C locale, A not above B;
// - an action is exactly "tracking", "notifications" or "rating".
Container decodeContainer(std::string_view json);

}  // namespace zazizi::onboarding
