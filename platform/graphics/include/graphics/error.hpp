#pragma once

#include <string>
#include <utility>

#include "foundation/error.hpp"

namespace graphics {

// Failures of the graphics layer's files: images, animations and the pictures it writes.
class GraphicsError : public foundation::Error {
public:
    enum Code {
        fileNotFound = 1,
        unreadableFile = 2,  // present, but not a picture or animation this layer can read
        writeFailed = 3,
    };

    GraphicsError(Code code, std::string description)
        : foundation::Error("graphics", code, std::move(description)) {}
};

}  // namespace graphics
