/*
 * Gives Emoji a value equality that treats two texts as equal when their composed Unicode forms
 * match, and a hash that agrees with it because each text is hashed only after canonicalText.
 * Keywords are compared and hashed in order, so the same words in another order count as a
 * different entry.
 */
#include "emoji/emoji.hpp"

#include <string_view>

#include "emoji/unicode_text.hpp"

namespace quimbel {

namespace {

// Mixes one value into the running seed; the shifts make the result depend on the order of the
// calls as well as on the values.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::size_t textHash(std::string_view text) { return std::hash<std::string>{}(canonicalText(text)); }

}  // namespace

bool Emoji::operator==(const Emoji& other) const {
    if (id != other.id || !sameText(name, other.name)) return false;
    if (keywords.size() != other.keywords.size()) return false;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (!sameText(keywords[i], other.keywords[i])) return false;
    }
    return sameText(icon, other.icon) && sameText(audio, other.audio) && translator == other.translator &&
           sort == other.sort;
}

std::size_t Emoji::hashValue() const {
    const auto& bytes = id.bytes();
    std::size_t seed = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    combine(seed, textHash(name));
    combine(seed, keywords.size());
    for (const auto& keyword : keywords) combine(seed, textHash(keyword));
    combine(seed, textHash(icon));
    combine(seed, textHash(audio));
    combine(seed, std::hash<bool>{}(translator));
    combine(seed, std::hash<std::int64_t>{}(sort));
    return seed;
}

}  // namespace quimbel
