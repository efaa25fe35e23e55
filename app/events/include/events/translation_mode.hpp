#pragma once

#include <string_view>

namespace quimbel {

// The direction of a translation: `human`, the user speaks and cat sounds answer; `pet`, the
// app answers the cat with a phrase.
enum class TranslationMode { human, pet };

// The text form of a direction, for log lines: "human-pet" for human, "pet-human" for pet.
// Analytics events name the direction in their own words (modeText).
std::string_view description(TranslationMode mode);

}  // namespace quimbel
