// The emoji catalogue decoder on any text: a catalogue or its error.

#include <cstdint>
#include <string_view>

#include "emoji/emoji_registry.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    try {
        (void)quimbel::EmojiRegistry::decode(json);
    } catch (const quimbel::EmojiCatalogueError&) {
    }
    return 0;
}
