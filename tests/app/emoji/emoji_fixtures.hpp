/*
 * Builds Emoji values for tests with numbered ids, a fixed icon and sound, and translator and sort
 * that callers may override.
 */
#pragma once

#include <string>
#include <vector>

#include <fmt/format.h>

#include "emoji/emoji.hpp"

namespace emoji_test {

// An entry with a recognisable id: the n-th fixture UUID.
inline quimbel::Emoji entry(int n, std::string name, std::vector<std::string> keywords, bool translator = true,
                            std::int64_t sort = 0) {
    // n is zero-padded to 12 digits, so n = 1 gives 00000000-0000-4000-8000-000000000001.
    return quimbel::Emoji{
        .id = *foundation::UUID::parse(fmt::format("00000000-0000-4000-8000-{:012d}", n)),
        .name = std::move(name),
        .keywords = std::move(keywords),
        .icon = "icon",
        .audio = "sound.wav",
        .translator = translator,
        .sort = sort,
    };
}

}  // namespace emoji_test
