// Layout and drawing of a screen of about 500 views (texts, images, shapes, shadows) at scale 2,
// as the window does for a frame after a change. The target is under 8 ms per frame (median) on
// one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/bundle.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "graphics/image.hpp"
#include "ui/screen.hpp"
#include "ui/ui.hpp"
#include "ui/view_node.hpp"

namespace {

using namespace ui;

// A small picture made here: a disc on a square, 40 × 40 points at 2 pixels per point.
graphics::Image makePicture() {
    // 80 × 80 pixels at 2 pixels per point make the 40 × 40 point picture, and the image keeps the
    // bitmap through the shared pointer.
    auto bitmap = std::make_shared<graphics::Bitmap>(80, 80);
    graphics::Canvas canvas(*bitmap);
    // The square is filled first, so the disc drawn next lies over it.
    canvas.fill(graphics::Path::rect({0, 0, 80, 80}), graphics::Color::rgb255(204, 206, 255));
    // The ellipse's box is inset 10 pixels on every side, so the 60-pixel disc sits centred in the
    // square.
    canvas.fill(graphics::Path::ellipse({10, 10, 60, 60}), graphics::Color::rgb255(254, 92, 128));
    return graphics::Image(bitmap, 2);
}

View row(int index, const graphics::Image& picture) {
    // Every fourth row (0, 4, 8, …) draws its shadow with a blur of 4, and the rest draw it with a
    // blur of 0.
    const bool blurred = index % 4 == 0;
    return HStack({Image(picture).resizable().frame(36, 36),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                          {Text("Cat sound " + std::to_string(index)).font(Font::custom("MakiSans-Regular", 15)),
                           Text("meow, purr, trill").font(Font::system(11)).foregroundStyle(graphics::Color::rgb255(90, 90, 96))}),
                   Spacer(),
                   RoundedRectangle(8, graphics::CornerStyle::continuous)
                       .fill(graphics::Color::rgb255(82, 96, 250))
                       .frame(44, 14)
                       .shadow(graphics::Color::black(0.2), blurred ? 4 : 0, 0, 2),
                   Circle().fill(graphics::Color::rgb255(254, 72, 114)).frame(12, 12)})
        .padding(Edges::horizontal(), 12)
        .frame(std::nullopt, 15);
}

View screenOfViews(const graphics::Image& picture) {
    std::vector<View> rows;
    // The 30 rows, each made of several views, make up most of the screen's views.
    for (int index = 0; index < 30; ++index) rows.push_back(row(index, picture));
    return ZStack({LinearGradient({{graphics::Color::rgb255(254, 72, 114), 0.1}, {graphics::Color::rgb255(82, 96, 250), 1}},
                                  UnitPoint::topLeading(), UnitPoint::bottomTrailing())
                       .ignoresSafeArea(),
                   VStack({.spacing = 0}, rows)});
}

// Counts the node itself plus all of its descendants, recursively, so a node with no children
// counts as 1.
int countNodes(const ViewNode& node) {
    int count = 1;
    for (const auto& child : node.children()) count += countNodes(child);
    return count;
}

void BM_LayoutAndRenderScreen(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    const auto picture = makePicture();
    Screen screen(screenOfViews(picture));
    const double scale = 2;
    // 393 × 852 points at scale 2 give a 786 × 1704 pixel bitmap, which every iteration draws into
    // again.
    graphics::Bitmap bitmap(static_cast<int>(393 * scale), static_cast<int>(852 * scale));
    for (auto _ : state) {
        // Marking the layout as needed makes each update redo the whole layout, as after a change.
        screen.setNeedsLayout();
        screen.update();
        // A canvas is made over the same bitmap for each frame, and the scale is set on it every
        // time.
        graphics::Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        screen.draw(canvas);
        // Keeps the compiler from removing drawing whose pixels are never read.
        benchmark::DoNotOptimize(bitmap.data());
    }
    // The views are counted after the loop, so the recursive walk is not part of the time.
    state.counters["views"] = countNodes(screen.root());
}

// The two halves of a frame on their own.
void BM_LayoutScreen(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    Screen screen(screenOfViews(makePicture()));
    for (auto _ : state) {
        screen.setNeedsLayout();
        screen.update();
    }
}

void BM_RenderScreen(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    Screen screen(screenOfViews(makePicture()));
    const double scale = 2;
    graphics::Bitmap bitmap(static_cast<int>(393 * scale), static_cast<int>(852 * scale));
    // The loop calls neither setNeedsLayout nor update, so only drawing is timed.
    for (auto _ : state) {
        graphics::Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        screen.draw(canvas);
        benchmark::DoNotOptimize(bitmap.data());
    }
}

}  // namespace

BENCHMARK(BM_LayoutScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);
// Ten repetitions with only the aggregates reported give the spread and the median across the
// runs.
BENCHMARK(BM_LayoutAndRenderScreen)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
