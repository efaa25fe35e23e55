/*
 * Loads images from PNG and SVG files and produces bitmaps of them at any requested scale. An
 * Image wraps a shared Source. BitmapSource holds one decoded bitmap, with its scale taken from an
 * "@Nx" file-name suffix, and resamples it on request. SvgSource renders its document once per
 * pixel size and keeps its latest four renderings under a lock. named() resolves a resource name
 * in a bundle and caches the outcome per bundle and name, failures included; file-level failures
 * are logged and then rethrown.
 */
#include "graphics/image.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <librsvg/rsvg.h>

#include "foundation/logger.hpp"
#include "graphics/error.hpp"

namespace graphics {

namespace {

const foundation::Logger& log() {
    static const foundation::Logger logger("Platform", "Image");
    return logger;
}

// "name@2x" → 2; no suffix → 1.
double scaleFromFileName(const std::filesystem::path& path) {
    const std::string stem = path.stem().string();
    const std::size_t length = stem.size();
    // Accepts only a single digit from 1 to 9 between '@' and a final 'x'. So "icon@2x" gives 2,
    // while "icon@0x" and "icon@10x" give 1.
    if (length >= 3 && stem[length - 3] == '@' && stem[length - 1] == 'x' &&
        std::isdigit(static_cast<unsigned char>(stem[length - 2])) && stem[length - 2] != '0') {
        return stem[length - 2] - '0';
    }
    return 1;
}

bool hasExtension(const std::filesystem::path& path, const char* extension) {
    std::string actual = path.extension().string();
    // Lower-cases the extension, dot included, so ".PNG" matches. Callers must therefore pass the
    // dotted lower-case form.
    std::transform(actual.begin(), actual.end(), actual.begin(), [](unsigned char c) { return std::tolower(c); });
    return actual == extension;
}

// Rounds to the nearest pixel but never below one, so a tiny image at a small scale still gets a
// 1×1 bitmap.
int pixelsFor(double points, double scale) {
    return std::max(1, static_cast<int>(std::lround(points * scale)));
}

}  // namespace

class Image::Source {
public:
    virtual ~Source() = default;
    virtual Size size() const = 0;
    virtual double scale() const = 0;
    virtual bool isVector() const = 0;
    virtual std::shared_ptr<const Bitmap> bitmap(double scale) const = 0;
};

namespace {

class BitmapSource final : public Image::Source {
public:
    BitmapSource(std::shared_ptr<const Bitmap> bitmap, double scale) : bitmap_(std::move(bitmap)), scale_(scale) {}

    // Size in points is pixels divided by the file's scale: a 64×64 "@2x" bitmap is 32×32 points.
    Size size() const override { return {bitmap_->width() / scale_, bitmap_->height() / scale_}; }
    double scale() const override { return scale_; }
    bool isVector() const override { return false; }

    std::shared_ptr<const Bitmap> bitmap(double scale) const override {
        const Size points = size();
        const int width = pixelsFor(points.width, scale);
        const int height = pixelsFor(points.height, scale);
        // At the bitmap's own pixel size, the stored bitmap is shared as is. Otherwise a new one
        // is drawn: that 32-point image asked for at scale 3 becomes 96×96.
        if (width == bitmap_->width() && height == bitmap_->height()) return bitmap_;
        auto resampled = std::make_shared<Bitmap>(width, height);
        cairo_t* context = cairo_create(resampled->surface());
        cairo_scale(context, static_cast<double>(width) / bitmap_->width(),
                    static_cast<double>(height) / bitmap_->height());
        cairo_set_source_surface(context, bitmap_->surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(context), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(context), CAIRO_EXTEND_PAD);
        // SOURCE writes the resampled pixels instead of blending them, and PAD stops filtered edge
        // pixels from fading into transparency.
        cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
        cairo_paint(context);
        cairo_destroy(context);
        return resampled;
    }

private:
    std::shared_ptr<const Bitmap> bitmap_;
    double scale_;
};

// An SVG document, rendered at each scale asked for; the latest few renderings are kept.
class SvgSource final : public Image::Source {
public:
    SvgSource(RsvgHandle* handle, Size size) : handle_(handle), size_(size) {}
    ~SvgSource() override { g_object_unref(handle_); }

    Size size() const override { return size_; }
    double scale() const override { return 1; }
    bool isVector() const override { return true; }

    std::shared_ptr<const Bitmap> bitmap(double scale) const override {
        const int width = pixelsFor(size_.width, scale);
        const int height = pixelsFor(size_.height, scale);
        // The cache is keyed by pixel size, so two scales that round to the same size share one
        // rendering.
        const std::pair<int, int> key{width, height};
        // The lock is held through rendering as well, so concurrent callers never touch the
        // renderings list at the same time.
        std::lock_guard lock(mutex_);
        for (const auto& [cachedKey, cached] : renderings_) {
            if (cachedKey == key) return cached;
        }
        auto rendered = std::make_shared<Bitmap>(width, height);
        cairo_t* context = cairo_create(rendered->surface());
        const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        GError* error = nullptr;
        // A failed render is logged, and the blank bitmap is still cached and returned.
        if (!rsvg_handle_render_document(handle_, context, &viewport, &error)) {
            log().error("Cannot render an SVG image: %s", error != nullptr ? error->message : "unknown error");
            if (error != nullptr) g_error_free(error);
        }
        cairo_destroy(context);
        rendered->markDirty();
        constexpr std::size_t keptRenderings = 4;
        // Eviction follows insertion order: with four kept, the earliest stored is dropped. A
        // cache hit does not move its entry.
        if (renderings_.size() == keptRenderings) renderings_.erase(renderings_.begin());
        renderings_.emplace_back(key, rendered);
        return rendered;
    }

private:
    RsvgHandle* handle_;
    Size size_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::pair<int, int>, std::shared_ptr<const Bitmap>>> renderings_;
};

std::shared_ptr<const Image::Source> loadSvg(const std::filesystem::path& path) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(path.c_str(), &error);
    if (handle == nullptr) {
        std::string reason = error != nullptr ? error->message : "unknown error";
        if (error != nullptr) g_error_free(error);
        throw GraphicsError(GraphicsError::unreadableFile, "Cannot read the SVG image " + path.string() + ": " + reason);
    }
    double width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        // No absolute width and height: the view box gives the size.
        gboolean hasWidth, hasHeight, hasViewBox;
        RsvgLength intrinsicWidth, intrinsicHeight;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &intrinsicWidth, &hasHeight, &intrinsicHeight,
                                             &hasViewBox, &viewBox);
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    // The negated test also rejects NaN. A document with neither a size nor a view box is still at
    // 0 here, so it fails, and its handle is released before the throw.
    if (!(width > 0 && height > 0)) {
        g_object_unref(handle);
        throw GraphicsError(GraphicsError::unreadableFile, "The SVG image " + path.string() + " has no size");
    }
    return std::make_shared<SvgSource>(handle, Size{width, height});
}

}  // namespace

Image::Image(std::shared_ptr<const Bitmap> bitmap, double scale) {
    // A missing bitmap, or a scale that is zero, negative or NaN, is rejected before any source is
    // built.
    if (!bitmap) throw std::invalid_argument("an image needs a bitmap");
    if (!(scale > 0)) throw std::invalid_argument("an image needs a positive scale");
    source_ = std::make_shared<BitmapSource>(std::move(bitmap), scale);
}

Image::Image(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

Image Image::fromFile(const std::filesystem::path& path) {
    try {
        std::error_code error;
        // The error-code overload keeps a failing filesystem query from throwing. Any path that is
        // not a regular file is reported as not found.
        if (!std::filesystem::is_regular_file(path, error)) {
            throw GraphicsError(GraphicsError::fileNotFound, "No image file at " + path.string());
        }
        if (hasExtension(path, ".svg")) return Image(loadSvg(path));
        // Any file not ending in ".svg" is decoded as PNG, and its scale comes from the file name.
        auto bitmap = std::make_shared<const Bitmap>(Bitmap::readPNG(path));
        return Image(std::move(bitmap), scaleFromFileName(path));
    } catch (const GraphicsError& error) {
        log().error("%s", error.localizedDescription());
        throw;
    }
}

std::optional<Image> Image::named(std::string_view name, const foundation::Bundle& bundle) {
    static std::mutex mutex;
    // Never destroyed: other threads may still use it while the process exits.
    static std::map<std::string, std::optional<Image>>& cache = *new std::map<std::string, std::optional<Image>>();

    // The newline separates bundle path and name in the key, so the same name in two bundles gets
    // two entries.
    const std::string key = bundle.resourcePath().string() + '\n' + std::string(name);
    std::lock_guard lock(mutex);
    // Hits are returned by copy while the lock is held. Because empty results are cached too, a
    // missing image is looked up and logged only once.
    if (auto found = cache.find(key); found != cache.end()) return found->second;

    std::optional<foundation::URL> url;
    const std::filesystem::path asFileName(name);
    // A name that already carries a ".png" or ".svg" extension is looked up as given. The
    // candidates below are tried only if that lookup fails.
    if (hasExtension(asFileName, ".png") || hasExtension(asFileName, ".svg")) url = bundle.url(name);
    const std::pair<std::string, const char*> candidates[] = {
        {std::string(name), "svg"},
        {std::string(name) + "@3x", "png"},
        {std::string(name) + "@2x", "png"},
        {std::string(name), "png"},
    };
    // Candidates are tried in order (SVG, then @3x, @2x and plain PNG), and the first URL found
    // stops the search.
    for (const auto& [candidate, extension] : candidates) {
        if (url) break;
        url = bundle.url(candidate, extension);
    }

    std::optional<Image> image;
    if (!url) {
        log().error("No image named %s in %s", std::string(name), bundle.resourcePath().string());
    } else {
        try {
            image = fromFile(url->path());
        } catch (const GraphicsError&) {
            // fromFile has logged why.
        }
    }
    cache.emplace(key, image);
    return image;
}

Size Image::size() const { return source_->size(); }
double Image::scale() const { return source_->scale(); }
bool Image::isVector() const { return source_->isVector(); }

std::shared_ptr<const Bitmap> Image::bitmap(double scale) const {
    // The negated test rejects zero, negative and NaN scales before any source sees them.
    if (!(scale > 0)) throw std::invalid_argument("a bitmap needs a positive scale");
    return source_->bitmap(scale);
}

}  // namespace graphics
