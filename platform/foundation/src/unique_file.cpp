/*
 * Creates a new file named from the prefix, six random letters and digits, and the suffix, drawing
 * fresh letters while the name is already taken.
 */
#include "foundation/unique_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string>

#include "file_io.hpp"
#include "foundation/random_source.hpp"

namespace foundation {

UniqueFile createUniqueFile(std::string_view prefix, std::string_view suffix) {
    static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kAttempts = 100;
    // The system's source, never one a test installed: names must differ from one call to the next.
    SystemRandomSource random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name(prefix);
        std::uint64_t bits = random.next();
        // One 64-bit draw supplies all six characters, each the next base-62 digit of it.
        for (int i = 0; i < 6; ++i, bits /= kLetters.size()) name += kLetters[bits % kLetters.size()];
        name += suffix;
        // O_EXCL makes creation fail with EEXIST for a taken name instead of opening it; any other
        // error ends the attempts at once, and a hundred collisions throw with EEXIST.
        const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) return {descriptor, name};
        if (errno != EEXIST) throw detail::fileError("create", name, errno);
    }
    throw detail::fileError("create a unique file beginning with", std::string(prefix), EEXIST);
}

}  // namespace foundation
