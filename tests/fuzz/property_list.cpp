// The property-list reader (XML and binary) on any bytes: it answers a value or nothing, within
// its nesting limit, and a value it answers equals itself (comparing walks all of it).

#include <cstdint>
#include <string_view>

#include "foundation/property_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = foundation::parsePropertyList(bytes);
    if (value && !(*value == *value)) __builtin_trap();
    return 0;
}
