// Drawing only what changed: a picture kept up to date the way the window keeps its own
// (Screen::drawChanges on the same bitmap at every frame) is the picture a full drawing gives,
// frame after frame; a screen at rest draws nothing, and an animation redraws its own area at its
// own rate.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/bundle.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "test_models.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "ui_test_support.hpp"

namespace ui {
namespace {

using namespace std::chrono_literals;
using testing::Controls;
using testing::ViewTester;
namespace fs = std::filesystem;

constexpr double scale = 2;
constexpr double frameSeconds = 1.0 / 60;

const graphics::Color purple = graphics::Color::rgb255(116, 44, 239);
const graphics::Color blue = graphics::Color::rgb255(40, 60, 220);

// A bitmap that only drawChanges() draws on, as the window's picture.
class KeptPicture {
public:
    explicit KeptPicture(Screen& screen)
        : screen_(screen),
          bitmap_(static_cast<int>(screen.metrics().size.width * scale),
                  static_cast<int>(screen.metrics().size.height * scale)) {}

    // The pixel rectangles drawn.
    std::vector<Rect> update() {
        graphics::Canvas canvas(bitmap_);
        canvas.scale(scale, scale);
        return screen_.drawChanges(canvas);
    }
    const graphics::Bitmap& bitmap() const { return bitmap_; }

private:
    Screen& screen_;
    graphics::Bitmap bitmap_;
};

::testing::AssertionResult samePixels(const graphics::Bitmap& actual, const graphics::Bitmap& expected) {
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(actual.data() + static_cast<std::ptrdiff_t>(y) * actual.stride());
        const auto* b =
            reinterpret_cast<const std::uint32_t*>(expected.data() + static_cast<std::ptrdiff_t>(y) * expected.stride());
        for (int x = 0; x < actual.width(); ++x) {
            if (a[x] == b[x]) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ from a full drawing, the first at (" << firstX
                                         << ", " << firstY << ")";
}

// The kept picture against a full drawing of the screen as it is now.
::testing::AssertionResult asDrawnInFull(ViewTester& tester, const KeptPicture& picture) {
    return samePixels(picture.bitmap(), tester.render(scale));
}

// Whether every pixel rectangle lies inside `area` (points).
::testing::AssertionResult allWithin(const std::vector<Rect>& rects, const Rect& area) {
    const Rect pixels(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale);
    for (const Rect& rect : rects) {
        if (rect.minX() < pixels.minX() || rect.minY() < pixels.minY() || rect.maxX() > pixels.maxX() ||
            rect.maxY() > pixels.maxY()) {
            return ::testing::AssertionFailure() << "drew " << ::testing::PrintToString(rect) << ", outside "
                                                 << ::testing::PrintToString(pixels);
        }
    }
    return ::testing::AssertionSuccess();
}

// A screen of the app's kind with nothing that moves by itself: a gradient, a title, a card with
// a soft shadow, a picture and a label that a model sets.
struct StillScreen {
    ObservedObject<Controls> controls;
    View body() const {
        // Read, and shown nowhere: a change of it recomputes the screen to the same picture.
        (void)controls->generation.get();
        return ZStack({LinearGradient({{purple, 0}, {blue, 1}}, UnitPoint::top(), UnitPoint::bottom()).ignoresSafeArea(),
                       VStack({Text("Translator").font(Font::custom("Airfool", 24)).foregroundStyle(graphics::Color::white()),
                               RoundedRectangle(27).fill(graphics::Color::white()).frame(240, 160)
                                   .shadow(graphics::Color::black(0.3), 12, 0, 6),
                               Image("mic_button"),
                               Text(controls->label.get()).foregroundStyle(graphics::Color::white()).id("label")})});
    }
};

TEST(Redrawing, AStillScreenDrawsNothingAndAChangeRedrawsOnlyItsArea) {
    auto controls = std::make_shared<Controls>();
    ViewTester tester(StillScreen{controls});
    KeptPicture picture(tester.screen());
    const auto first = picture.update();
    ASSERT_EQ(first.size(), 1u) << "the first drawing is the whole screen";
    EXPECT_EQ(first.front(), Rect(0, 0, 393 * scale, 852 * scale));

    for (int frame = 0; frame < 30; ++frame) {
        tester.advance(frameSeconds);
        EXPECT_FALSE(tester.screen().nextFrameTime()) << "at rest nothing asks for a frame";
        EXPECT_TRUE(picture.update().empty());
    }

    // A recomputation that leaves the picture as it was.
    const auto updates = tester.screen().updateCount();
    controls->generation = 1;
    tester.settle();
    ASSERT_GT(tester.screen().updateCount(), updates);
    EXPECT_TRUE(picture.update().empty());

    controls->label = "a longer label";
    tester.settle();
    const auto drawn = picture.update();
    ASSERT_FALSE(drawn.empty());
    const Rect label = tester.findID("label").frame();
    EXPECT_TRUE(allWithin(drawn, Rect(0, label.minY() - 20, 393, label.height() + 40)));
    EXPECT_TRUE(asDrawnInFull(tester, picture));
}

// The microphone button of the translator's idle screen: it pulses for ever once shown.
struct Pulse {
    State<bool> active{false};
    View body() const {
        const auto active = this->active;
        return ZStack({LinearGradient({{purple, 0}, {blue, 1}}, UnitPoint::top(), UnitPoint::bottom()).ignoresSafeArea(),
                       VStack({Text("Translator").font(Font::custom("Airfool", 24)).foregroundStyle(graphics::Color::white()),
                               Spacer(),
                               Image("mic_button")
                                   .scaleEffect(*active ? 1.2 : 1.0)
                                   .animation(Animation::easeInOut(1).repeatForever(true), *active)
                                   .onAppear([active] { active.set(!active.get()); })
                                   .id("microphone"),
                               Spacer()})});
    }
};

TEST(Redrawing, APulseRedrawsOnlyItsOwnRectangleAtEveryFrame) {
    ViewTester tester(Pulse{});
    KeptPicture picture(tester.screen());
    picture.update();
    const Rect button = tester.findID("microphone").frame();
    // Scaled by 1.2 about its centre at most, with a little room for the edges' antialiasing.
    const Rect reach = button.insetBy(-button.width() * 0.1 - 2, -button.height() * 0.1 - 2);
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        tester.advance(1.0 / 30);
        const auto due = tester.screen().nextFrameTime();
        ASSERT_TRUE(due) << "the pulse goes on for ever";
        EXPECT_LE(*due, tester.clock().now()) << "a smooth change asks for every frame";
        const auto drawn = picture.update();
        EXPECT_FALSE(drawn.empty());
        EXPECT_TRUE(allWithin(drawn, reach));
        EXPECT_TRUE(asDrawnInFull(tester, picture));
    }
}

// What a scene shows: cards that come and go with transitions, a cover that slides in, a list
// that scrolls.
struct Scene {
    ObservedObject<Controls> controls;
    View body() const {
        const auto controls = this->controls;
        const bool shown = controls->shown.get();
        std::vector<View> rows;
        for (int row = 0; row < 30; ++row) {
            rows.push_back(Text("Row " + std::to_string(row)).frame({.maxWidth = infinity}).padding(12)
                               .background(RoundedRectangle(8).fill(row % 2 ? purple : blue)));
        }
        const auto cover = GeometryReader([](const GeometryProxy& proxy) {
            return ZStack({Color(blue).frame(proxy.size.width, proxy.size.height),
                           Text("processing…").foregroundStyle(graphics::Color::white())});
        });
        const bool covering = controls->generation.get() == 1;
        const Binding<bool> covered([covering] { return covering; }, [](bool) {});
        return ZStack({Color(graphics::Color::rgb255(250, 240, 220)).ignoresSafeArea(),
                       VStack({If(shown, RoundedRectangle(20).fill(purple).frame(200, 120)
                                             .shadow(graphics::Color::black(0.4), 16, 0, 8)
                                             .transition(Transition::opacity().combined(Transition::scale())),
                                  Circle().fill(blue).frame(60, 60).transition(Transition::move(Edge::leading))),
                               Text(controls->label.get()).offset(controls->x.get(), 0),
                               ScrollView(VStack(rows)).frame(300, 300).clipped().id("list")})})
            .fullScreenCover(covered, View(cover).ignoresSafeArea());
    }
};

TEST(Redrawing, EveryFrameOfTransitionsAndScrollsIsTheFullDrawing) {
    struct Step {
        const char* name;
        std::function<void(Controls&, ViewTester&)> change;
    };
    const std::vector<Step> steps{
        {"a card leaves and a disc comes", [](Controls& c, ViewTester&) { withDefaultAnimation([&] { c.shown = false; }); }},
        {"the card comes back", [](Controls& c, ViewTester&) { withDefaultAnimation([&] { c.shown = true; }); }},
        {"a text moves", [](Controls& c, ViewTester&) { withAnimation(Animation::spring(), [&] { c.x = 60; }); }},
        {"a text changes", [](Controls& c, ViewTester&) { c.label = "translated"; }},
        {"the list scrolls",
         [](Controls&, ViewTester& t) { t.screen().scrollWheel(t.findID("list").visualCenter(), 0, 150); }},
        {"a cover slides in", [](Controls& c, ViewTester&) { withDefaultAnimation([&] { c.generation = 1; }); }},
        {"the cover slides out", [](Controls& c, ViewTester&) { withDefaultAnimation([&] { c.generation = 2; }); }},
    };
    auto controls = std::make_shared<Controls>();
    ViewTester tester(Scene{controls});
    KeptPicture picture(tester.screen());
    picture.update();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(*controls, tester);
        tester.settle();
        for (int frame = 0; frame < 30; ++frame) {
            SCOPED_TRACE(frame);
            picture.update();
            ASSERT_TRUE(asDrawnInFull(tester, picture));
            tester.advance(frameSeconds);
        }
    }
}

// A Lottie animation of ten frames a second: a box that slides across.
const char* const tenFramesASecond = R"({"v":"5.5.2","fr":10,"ip":0,"op":10,"w":100,"h":100,"nm":"slide","ddd":0,
  "assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ao":0,"ip":0,"op":10,"st":0,"bm":0,
  "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]},
  "p":{"a":1,"k":[{"t":0,"s":[25,50,0],"e":[75,50,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":9,"s":[75,50,0]}]}},
  "shapes":[{"ty":"gr","nm":"g","it":[{"ty":"rc","nm":"r","d":1,"s":{"a":0,"k":[50,100]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
  {"ty":"fl","nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1},
  {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]}]})";

TEST(Redrawing, AVectorAnimationRedrawsAtItsOwnFrameRate) {
    std::random_device random;
    const fs::path bundle = fs::temp_directory_path() / ("quimbel-redraw-bundle-" + std::to_string(random()));
    fs::create_directories(bundle);
    std::ofstream(bundle / "slide.json") << tenFramesASecond;
    const fs::path resources = foundation::Bundle::main().resourcePath();
    foundation::Bundle::setMain(bundle);
    {
        ViewTester tester(VStack({Text("Waveform"), LottieView("slide.json").frame(100, 100)}));
        KeptPicture picture(tester.screen());
        picture.update();
        int drawings = 0;
        for (int frame = 0; frame < 60; ++frame) {
            tester.advance(frameSeconds);
            const auto due = tester.screen().nextFrameTime();
            ASSERT_TRUE(due);
            const bool newFrameDue = *due <= tester.clock().now();
            const bool drew = !picture.update().empty();
            EXPECT_EQ(drew, newFrameDue) << "frame " << frame;
            drawings += drew;
            EXPECT_TRUE(asDrawnInFull(tester, picture));
        }
        // A second of a looping animation of ten frames a second (its first and last frames
        // may share the loop's turn).
        EXPECT_GE(drawings, 8);
        EXPECT_LE(drawings, 11);
    }
    foundation::Bundle::setMain(resources);
    fs::remove_all(bundle);
}

}  // namespace
}  // namespace ui
