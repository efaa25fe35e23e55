#pragma once

#include <string>
#include <string_view>

#include "analytics/analytics_event.hpp"

namespace common {

// A text as a quoted literal: in double quotes, with quotes, backslashes and control
// characters escaped (\", \\, \n, \u{1b}).
std::string quotedText(std::string_view text);

// A parameter value as the log shows it: text quoted, integers in decimal, doubles in their
// shortest exact form with a fraction.
std::string debugText(const AnalyticsValue& value);

}  // namespace common
