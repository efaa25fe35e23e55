// Drawing one frame of a result movie's overlay: a 1080 × 1080 layer tree with a hero image,
// a watermark and a two-line subtitle, rendered at 30 frames per second of movie time. The
// target is under 5 ms per frame (median) on one core.

#include <benchmark/benchmark.h>

#include <memory>

#include "foundation/bundle.hpp"
#include "graphics/canvas.hpp"
#include "graphics/image.hpp"
#include "graphics/layer.hpp"
#include "graphics/renderer.hpp"
#include "graphics/text.hpp"

namespace {

using namespace graphics;

// Both the overlay's side in points and the rendered bitmap's side in pixels.
constexpr double side = 1080;

// An ellipse filled with a linear gradient gives the hero and watermark layers image contents
// without reading files.
std::shared_ptr<Bitmap> gradientBitmap(int width, int height) {
    auto bitmap = std::make_shared<Bitmap>(width, height);
    Canvas canvas(*bitmap);
    canvas.fill(Path::ellipse({0, 0, static_cast<double>(width), static_cast<double>(height)}),
                LinearGradient{{{Color::rgb255(254, 72, 114), 0}, {Color::rgb255(82, 96, 250), 1}}});
    return bitmap;
}

std::shared_ptr<Layer> overlayTree() {
    auto overlay = std::make_shared<Layer>();
    overlay->setFrame({0, 0, side, side});
    // Flipped geometry, together with the renderer's bottom-left origin, decides where the frames
    // below land in the bitmap.
    overlay->setGeometryFlipped(true);

    auto hero = std::make_shared<Layer>();
    hero->setFrame({270, 270, 540, 540});
    hero->setContents(Image(gradientBitmap(600, 600)));
    overlay->addSublayer(hero);

    auto watermark = std::make_shared<Layer>();
    watermark->setFrame({side - 240, 40, 200, 50});
    watermark->setContents(Image(gradientBitmap(400, 100)));
    watermark->setOpacity(0.8);
    overlay->addSublayer(watermark);

    TextStyle style;
    style.font = Font::system(72);
    const std::string text = "The cat says it is time for dinner right now";
    // The height of two lines in this style, so the subtitle box holds two lines whatever the
    // text.
    const double box = boundingRect("A\nB", style, {1000, 1000}).height();
    // Wrapped at `side - 64`, the subtitle layer's width, so its height is the text's real height
    // when wrapped.
    const Rect measured = boundingRect(text, style, {side - 64, 1000});

    auto container = std::make_shared<Layer>();
    container->setFrame({16, side - box - 16, side - 32, box});
    container->setMasksToBounds(true);
    overlay->addSublayer(container);
    auto subtitle = std::make_shared<Layer>();
    subtitle->setFrame({16, -16, side - 64, box});
    subtitle->setMasksToBounds(true);
    // Opacity 0 only before the animation applies; the keyframes below set the value shown.
    subtitle->setOpacity(0);
    container->addSublayer(subtitle);
    auto textLayer = std::make_shared<TextLayer>();
    textLayer->setString(text);
    textLayer->setFont(style.font);
    textLayer->setWrapped(true);
    textLayer->setAlignment(TextAlignment::center);
    // Centered across the container's width (`side - 32`) and set against the bottom of the box: y
    // is `box` minus the text's height.
    textLayer->setFrame({(side - 32 - measured.width()) / 2, box - measured.height(), measured.width(),
                         measured.height()});
    textLayer->display();
    subtitle->addSublayer(textLayer);

    // Discrete keyframes: opacity 1 up to 99 % of the 1000 s duration, then 0, held afterwards by
    // the forwards fill and because the animation is not removed. Rendered times reach 1000 s only
    // after 30000 frames, so the benchmark draws the subtitle while it is visible.
    KeyframeAnimation visibility;
    visibility.keyPath = "opacity";
    visibility.values = {1.0, 0.0};
    visibility.keyTimes = {0, 0.99, 1};
    visibility.calculationMode = CalculationMode::discrete;
    visibility.beginTime = 0;
    visibility.duration = 1000;
    visibility.fillMode = FillMode::forwards;
    visibility.isRemovedOnCompletion = false;
    subtitle->addAnimation(visibility);
    return overlay;
}

void BM_RenderOverlayFrame(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    const std::shared_ptr<Layer> overlay = overlayTree();
    const LayerRenderer renderer({side, side}, GeometryOrigin::bottomLeft);
    Bitmap frame(static_cast<int>(side), static_cast<int>(side));
    long index = 0;
    for (auto _ : state) {
        // Clearing to black before each frame means every frame is drawn onto the same starting
        // picture.
        frame.fill(Color::black());
        Canvas canvas(frame);
        // Movie time advances one thirtieth of a second per frame: frame 45 is rendered at 1.5 s.
        renderer.render(*overlay, canvas, static_cast<double>(index++) / 30);
        benchmark::DoNotOptimize(frame.data());
    }
}
// Ten repetitions, reporting only their aggregates; the median is the figure to compare with the 5
// ms target.
BENCHMARK(BM_RenderOverlayFrame)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
