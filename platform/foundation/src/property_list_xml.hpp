#pragma once

// Internal: the XML text of a property list, for writers that handle the file themselves.

#include <string>

#include "foundation/property_list.hpp"

namespace foundation::detail {

// Throws Error when the value cannot be represented (a date outside 1933 to 2069).
std::string propertyListXml(const PropertyListValue& value);

}  // namespace foundation::detail
