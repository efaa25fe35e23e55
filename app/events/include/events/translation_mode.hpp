#pragma once

namespace quimbel {

// The direction of a translation: `human`, the user speaks and cat sounds answer; `pet`, the
// app answers the cat with a phrase.
enum class TranslationMode { human, pet };

}  // namespace quimbel
