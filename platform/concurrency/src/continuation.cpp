/*
 * Defines the error for a continuation that ended without a result, and the fatal stop used when
 * one is resumed twice.
 */
#include "concurrency/continuation.hpp"

#include <cstdio>
#include <cstdlib>

#include "errors.hpp"
#include "foundation/locale.hpp"

namespace concurrency {

ContinuationAbandoned::ContinuationAbandoned()
    : foundation::Error(detail::errorDomain, detail::continuationAbandonedCode,
                        foundation::localized("The operation ended without a result.")) {}

namespace detail {

// Writes to stderr and flushes before abort, since abort does not flush buffered streams.
void continuationResumedTwice() {
    std::fputs("Fatal error: a continuation was resumed more than once.\n", stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace detail
}  // namespace concurrency
