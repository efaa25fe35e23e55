#pragma once

namespace concurrency::detail {

// Codes of the errors of the "Concurrency" domain.
enum ErrorCode : int {
    continuationAbandonedCode = 1,
    cancellationCode = 2,
};

inline constexpr const char* errorDomain = "Concurrency";

}  // namespace concurrency::detail
