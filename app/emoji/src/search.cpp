/*
 * Searches the registry's translator entries for words. An entry's rank is how many of the lowered
 * words equal one of its keywords, and entries with any hit are returned best first. When nothing
 * matches, one translator entry is still returned with rank 0, chosen from the SHA-256 of the
 * comma-joined words, so the same words always pick the same entry. With no translator entries the
 * result is empty.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "emoji/emoji_registry.hpp"
#include "emoji/unicode_text.hpp"

namespace quimbel {

namespace {

std::array<std::uint8_t, 32> sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return digest;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ',';
        text += words[i];
    }
    return text;
}

// A word counts when it equals a keyword's composed form exactly; each word in the list counts
// separately, so a repeated word adds to the rank twice.
std::int64_t rankOf(const Emoji& candidate, const std::vector<std::string>& loweredWords) {
    std::vector<std::string> keywords;
    keywords.reserve(candidate.keywords.size());
    for (const auto& keyword : candidate.keywords) keywords.push_back(canonicalText(keyword));
    std::int64_t rank = 0;
    for (const auto& word : loweredWords) {
        if (std::find(keywords.begin(), keywords.end(), word) != keywords.end()) ++rank;
    }
    return rank;
}

}  // namespace

std::size_t fallbackPosition(const std::array<std::uint8_t, 32>& digest, std::size_t candidateCount) {
    std::uint64_t bits = 0;
    // The first eight digest bytes are read little-endian, with byte 0 as the lowest.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | digest[static_cast<std::size_t>(i)];
    // The magnitude of the two's-complement value, in unsigned arithmetic: the most negative
    // value has a magnitude of 2^63, which no signed 64-bit integer holds.
    const bool negative = (bits >> 63) != 0;
    const std::uint64_t magnitude = negative ? ~bits + 1 : bits;
    // candidateCount must be non-zero, which search ensures by returning early. Example: bits
    // 0xFFFFFFFFFFFFFFFE read as signed is -2, its magnitude is 2, and with 5 candidates the
    // position is 2.
    return static_cast<std::size_t>(magnitude % candidateCount);
}

std::vector<SearchResult> EmojiRegistry::search(const std::vector<std::string>& words) const {
    std::vector<const Emoji*> candidates;
    for (const auto& asset : assets) {
        if (asset.translator) candidates.push_back(&asset);
    }
    if (candidates.empty()) return {};

    std::vector<std::string> loweredWords;
    loweredWords.reserve(words.size());
    // Words are lower-cased first and then composed, so they match keywords in composed form.
    for (const auto& word : words) loweredWords.push_back(canonicalText(lowercasedText(word)));

    std::vector<SearchResult> results;
    for (const Emoji* candidate : candidates) {
        if (const std::int64_t rank = rankOf(*candidate, loweredWords); rank > 0) {
            results.push_back({rank, *candidate});
        }
    }
    if (!results.empty()) {
        // The sort is stable, so entries with equal rank keep their catalogue order.
        std::stable_sort(results.begin(), results.end(),
                         [](const SearchResult& a, const SearchResult& b) { return a.rank > b.rank; });
        return results;
    }
    // The digest is taken over the words as given, not lowered, so changing their case can pick a
    // different fallback.
    const std::size_t position = fallbackPosition(sha256(joined(words)), candidates.size());
    return {SearchResult{0, *candidates[position]}};
}

}  // namespace quimbel
