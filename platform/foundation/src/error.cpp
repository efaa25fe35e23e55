/*
 * Holds an error's domain, numeric code and readable description.
 */
#include "foundation/error.hpp"

#include <utility>

namespace foundation {

Error::Error(std::string domain, int code, std::string localizedDescription)
    : domain_(std::move(domain)), code_(code), description_(std::move(localizedDescription)) {}

}  // namespace foundation
