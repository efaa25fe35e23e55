#pragma once

#include <string>

#include "foundation/error.hpp"

namespace media {

// Failures of the media files this layer reads and writes: assets, compositions and exports.
class MediaError : public foundation::Error {
public:
    enum Code {
        // The file is missing or is not a movie or sound this layer can read.
        cannotOpen = 1,
        // A composition was asked to insert media it cannot hold there.
        invalidInsertion = 2,
        // An export found a file at its output location; it never replaces one.
        outputFileExists = 3,
        // Decoding, encoding or writing failed during an export.
        exportFailed = 4,
        // An export session was asked to export a second time.
        exportAlreadyStarted = 5,
    };

    MediaError(Code code, std::string description);
};

}  // namespace media
