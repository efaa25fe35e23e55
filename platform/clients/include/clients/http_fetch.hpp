#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "foundation/error.hpp"

namespace clients {

// Why a download failed. The description names the host at most, never the whole address,
// which may carry a key.
class HTTPFetchError : public foundation::Error {
public:
    enum Code { failed = 1, timedOut = 2, tooLarge = 3, httpStatus = 4, unsupportedAddress = 5 };
    HTTPFetchError(Code code, std::string description);
};

struct HTTPFetchLimits {
    std::chrono::milliseconds timeout{10'000};  // for the whole transfer, redirects included
    std::size_t maximumBytes = 1 << 20;
};

// Downloads the body of an http or https address (GET, up to 5 redirects, which may only lead
// to http or https). Blocks the calling thread; throws HTTPFetchError.
std::string fetchHTTP(const std::string& address, const HTTPFetchLimits& limits);

}  // namespace clients
