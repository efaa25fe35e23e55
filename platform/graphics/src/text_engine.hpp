#pragma once

// The text engine behind fonts and text: one pango font map over the registry's fontconfig
// configuration, one pango context, and the lock every use of either holds (pango's font maps
// are not thread-safe).

#include <mutex>

#include <pango/pangocairo.h>

#include "graphics/font.hpp"

namespace graphics::detail {

std::recursive_mutex& textLock();

// Both made with the font registry on first use; call with textLock() held.
PangoFontMap* fontMap();
PangoContext* textContext();

// A new description of `font` at `size` points; the caller frees it.
PangoFontDescription* describe(const Font& font, double size);

}  // namespace graphics::detail
