#include "graphics/font_registry.hpp"

#include <system_error>

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "text_engine.hpp"

namespace graphics {

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Fonts");
    return logger;
}

PangoFontMap* sharedFontMap = nullptr;
PangoContext* sharedContext = nullptr;

// Text is measured without hinting or rounding, so that sizes do not depend on the pixel
// grid and scale linearly with the font size.
PangoContext* makeContext(PangoFontMap* fontMap) {
    PangoContext* context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

}  // namespace

namespace detail {

std::recursive_mutex& textLock() {
    static std::recursive_mutex mutex;
    return mutex;
}

PangoFontMap* fontMap() {
    FontRegistry::shared();
    return sharedFontMap;
}

PangoContext* textContext() {
    FontRegistry::shared();
    return sharedContext;
}

PangoFontDescription* describe(const Font& font, double size) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, font.family.c_str());
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_font_description_set_weight(description, static_cast<PangoWeight>(font.weight));
    return description;
}

}  // namespace detail

FontRegistry& FontRegistry::shared() {
    // Never destroyed: other threads may still use it while the process exits.
    static FontRegistry& registry = *new FontRegistry();
    return registry;
}

// Runs once, before any other use of the font map, so it needs no lock.
FontRegistry::FontRegistry() {
    // The system's configuration, then the bundle's file on top, read before any font is
    // scanned or matched.
    FcConfig* config = FcInitLoadConfig();
    const std::filesystem::path file = foundation::Bundle::main().resourcePath() / "fonts" / "fonts.conf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        log().error("No font configuration at %s; text uses the system's fonts", file.string());
    } else if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file.c_str()), FcTrue)) {
        log().error("Cannot read the font configuration %s; text uses the system's fonts", file.string());
    } else {
        bundleFonts_ = true;
    }
    FcConfigBuildFonts(config);

    sharedFontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(sharedFontMap), config);
    FcConfigDestroy(config);
    sharedContext = makeContext(sharedFontMap);
}

std::optional<std::filesystem::path> FontRegistry::fileFor(const Font& font) const {
    std::lock_guard lock(detail::textLock());
    PangoFontDescription* description = detail::describe(font, font.size);
    PangoFont* loaded = pango_font_map_load_font(sharedFontMap, sharedContext, description);
    pango_font_description_free(description);
    if (loaded == nullptr) return std::nullopt;
    std::optional<std::filesystem::path> result;
    if (PANGO_IS_FC_FONT(loaded)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(pango_fc_font_get_pattern(PANGO_FC_FONT(loaded)), FC_FILE, 0, &path) ==
            FcResultMatch) {
            result = std::filesystem::path(reinterpret_cast<const char*>(path));
        }
    }
    g_object_unref(loaded);
    return result;
}

}  // namespace graphics
