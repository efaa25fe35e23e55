#pragma once

#include <cstdint>
#include <string>

namespace foundation {

// A file size for people and logs: "Zero kB" for 0; otherwise the size in decimal units
// (bytes, kB, MB, GB, TB) followed by " (" + the exact count with comma grouping + " bytes)",
// e.g. "1 kB (1,024 bytes)", "1.1 MB (1,100,000 bytes)".
std::string byteCountText(std::uint64_t bytes);

// The shortest text that reads back as the same double, with ".0" on whole numbers ("2.0", "0.1"):
// plain decimals from 1e-4 up to 1e16 ("100000.0"), the exponent form beyond ("1e+16", "1e-05").
std::string doubleText(double value);

}  // namespace foundation
