#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emoji/emoji.hpp"
#include "foundation/error.hpp"

namespace quimbel {

// Why a catalogue document could not be decoded.
class EmojiCatalogueError : public foundation::Error {
public:
    explicit EmojiCatalogueError(std::string description);
};

// One hit of the keyword search: how many words matched, and the entry.
struct SearchResult {
    std::int64_t rank = 0;
    Emoji asset;
    bool operator==(const SearchResult&) const = default;
};

// The emoji catalogue, the resource "registry.json".
struct EmojiRegistry {
    std::vector<Emoji> assets;  // in the order of the file

    // Decodes a catalogue document: an object whose "assets" is an array of entries, each with
    // "id" (a UUID text in either letter case), "name", "keywords" (an array of texts, possibly
    // empty), "icon", "audio" (texts), "translator" (true or false) and "sort" (an integer within
    // the 64-bit range, written as an integer). Other keys are ignored. Any missing, null or
    // mistyped value fails the whole document: no partial catalogue results.
    static EmojiRegistry decode(std::string_view json);

    // The entries that fit the words, for the translator. Only entries with `translator` set
    // take part. Each scores one point per word that, lower-cased, equals one of its keywords;
    // every entry that scores is returned, highest first, ties in catalogue order. When none
    // scores, exactly one entry is picked from the SHA-256 digest of the words joined with ","
    // (rank 0), so the same words always give the same sound. Empty only when no entry may
    // answer in the translator.
    std::vector<SearchResult> search(const std::vector<std::string>& words) const;
};

// The position the fallback picks among `candidateCount` entries for a SHA-256 digest: its
// first eight bytes read as a little-endian two's-complement integer, whose magnitude is
// divided by the count.
std::size_t fallbackPosition(const std::array<std::uint8_t, 32>& digest, std::size_t candidateCount);

}  // namespace quimbel
