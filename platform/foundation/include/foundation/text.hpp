#pragma once

#include <string_view>

namespace foundation {

// Well-formed UTF-8: no stray continuation bytes, truncated sequences, overlong forms,
// surrogates or code points beyond U+10FFFF.
bool isValidUTF8(std::string_view bytes);

}  // namespace foundation
