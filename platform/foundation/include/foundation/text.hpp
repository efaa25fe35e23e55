#pragma once

#include <string>
#include <string_view>

namespace foundation {

// Well-formed UTF-8: no stray continuation bytes, truncated sequences, overlong forms,
// surrogates or code points beyond U+10FFFF.
bool isValidUTF8(std::string_view bytes);

// Text from outside made safe to write to a terminal or a log: control characters (C0, DEL and
// C1), the line and paragraph separators, the bidirectional formatting characters (marks,
// embeddings, overrides, isolates), bytes that are not UTF-8 and the backslash are written as
// \xHH escapes, one per byte; everything else stays as it is.
std::string escapedForLog(std::string_view bytes);

}  // namespace foundation
