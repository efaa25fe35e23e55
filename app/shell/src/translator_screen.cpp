#include "shell/translator_screen.hpp"

#include "translator/simple_translation_view.hpp"

namespace quimbel {

ui::View translatorScreen(ApplicationMode mode, ui::Binding<Overlays> overlays, bool locked) {
    switch (mode) {
        case ApplicationMode::basic:
            return SimpleTranslationView(std::move(overlays), locked);
        case ApplicationMode::advanced:
            // The advanced workflow's screen is not part of the program yet: the basic one stands in.
            return SimpleTranslationView(std::move(overlays), locked);
    }
    return SimpleTranslationView(std::move(overlays), locked);
}

}  // namespace quimbel
