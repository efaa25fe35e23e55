#pragma once

#include <string>
#include <string_view>

namespace quimbel {

// The text a title in the display font "Airfool" shows: as written when the current locale's
// language is Russian, otherwise with its diacritics folded away: each character decomposed
// canonically, its combining diacritical marks dropped and the rest composed again (é becomes
// e, й becomes и; ø, case and everything else stay). Callers localise the title first.
// Callable from any thread.
std::string displayTitle(std::string_view text);

}  // namespace quimbel
