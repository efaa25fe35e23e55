#pragma once

#include <filesystem>
#include <optional>

#include "graphics/font.hpp"

namespace graphics {

// The fonts text is set in. It reads the fontconfig file "fonts/fonts.conf" of the main
// bundle, which names the app's font files and gives them their app names, on top of the
// system's configuration, and builds the one font map all text of the process uses.
// Thread-safe.
class FontRegistry {
public:
    // The registry, made on first use.
    static FontRegistry& shared();

    // Whether the bundle's fontconfig file was read. Without it text is still set, in the
    // fonts the system substitutes.
    bool hasBundleFonts() const { return bundleFonts_; }

    // The font file the text engine chooses for `font` (its family and weight).
    std::optional<std::filesystem::path> fileFor(const Font& font) const;

    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

private:
    FontRegistry();
    bool bundleFonts_ = false;
};

}  // namespace graphics
