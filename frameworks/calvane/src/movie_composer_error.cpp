/*
 * Builds the composer's single error kind: the domain "Calvane.MovieComposerError", the
 * avFoundation case code and the given message.
 */
#include "calvane/movie_composer_error.hpp"

#include <utility>

namespace calvane {

MovieComposerError::MovieComposerError(std::string message)
    : foundation::Error("Calvane.MovieComposerError", static_cast<int>(Case::avFoundation), std::move(message)) {}

MovieComposerError MovieComposerError::avFoundation(std::string message) { return MovieComposerError(std::move(message)); }

}  // namespace calvane
