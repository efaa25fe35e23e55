// The vocabulary decoder on any text: phrases or its error; the weighted choice then works on
// whatever probabilities the phrases carry.

#include <cstdint>
#include <string_view>

#include "ostrev/phrase.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    try {
        const auto phrases = ostrev::decodePhrases(json);
        for (double r : {0.0, 0.5, 0.999}) {
            if (auto index = ostrev::weightedPhraseIndex(phrases, r); index && *index >= phrases.size()) {
                __builtin_trap();
            }
        }
    } catch (const ostrev::PhraseDecodingError&) {
    }
    return 0;
}
