#pragma once

#include <string>

#include "foundation/error.hpp"

namespace calvane {

// The composer's own failures. Failures of the media and file services reach the caller as
// those services throw them.
class MovieComposerError : public foundation::Error {
public:
    enum class Case { avFoundation };

    // A composition track or the export session could not be made, or the template movie is
    // missing or unusable; `message` says which.
    static MovieComposerError avFoundation(std::string message);

    Case value() const noexcept { return Case::avFoundation; }
    const std::string& message() const noexcept { return localizedDescription(); }

private:
    explicit MovieComposerError(std::string message);
};

}  // namespace calvane
