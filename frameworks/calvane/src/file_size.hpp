#pragma once

#include <cstdint>

#include "foundation/url.hpp"

namespace calvane {

// The size in bytes of the file at `url`. Throws the file manager's error when its attributes
// cannot be read (a missing file, for one).
std::int64_t fileSize(const foundation::URL& url);

}  // namespace calvane
