/*
 * Gives each translation direction its log text; human reads "human-pet".
 */
#include "events/translation_mode.hpp"

namespace quimbel {

std::string_view description(TranslationMode mode) {
    return mode == TranslationMode::human ? "human-pet" : "pet-human";
}

}  // namespace quimbel
