#pragma once

#include "foundation/url.hpp"

namespace sys {

// Opens a URL with the desktop's application for it: the opener program (`xdg-open`, found on
// the PATH) is started with posix_spawn and an argument vector, never through a shell, so no
// character of the URL can change what runs. Only http, https, mailto and file URLs are
// opened. Answers false, with a log line, when the URL is refused or the opener cannot be
// started; the opener's own result is not awaited.
bool openURL(const foundation::URL& url);

}  // namespace sys
