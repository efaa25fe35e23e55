/*
 * Chooses the translator screen by workflow: the advanced screen for the advanced mode, the simple
 * screen for any other, each given the overlay binding and the lock flag.
 */
#include "shell/translator_screen.hpp"

#include "translator/advanced_translation_view.hpp"
#include "translator/simple_translation_view.hpp"

namespace quimbel {

ui::View translatorScreen(ApplicationMode mode, ui::Binding<Overlays> overlays, bool locked) {
    if (mode == ApplicationMode::advanced) {
        // The advanced screen takes the lock flag as a field set after construction rather than as
        // an argument.
        AdvancedTranslationView screen(std::move(overlays));
        screen.locked = locked;
        return screen;
    }
    return SimpleTranslationView(std::move(overlays), locked);
}

}  // namespace quimbel
