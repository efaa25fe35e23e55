// The property-list reader (XML and binary) on any bytes: it answers a value or nothing, within
// its nesting limit, and a value it answers equals itself (comparing walks all of it), unless a
// real in it is not a number, which equals nothing.

#include <cmath>
#include <cstdint>
#include <string_view>

#include "foundation/property_list.hpp"

namespace {

bool holdsNaN(const foundation::PropertyListValue& value) {
    if (const double* real = value.real()) return std::isnan(*real);
    if (const auto* array = value.array()) {
        for (const auto& item : *array)
            if (holdsNaN(item)) return true;
    }
    if (const auto* dictionary = value.dictionary()) {
        for (const auto& [key, item] : *dictionary)
            if (holdsNaN(item)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = foundation::parsePropertyList(bytes);
    if (value && !(*value == *value) && !holdsNaN(*value)) __builtin_trap();
    return 0;
}
