/*
 * Renders small view trees through ViewTester into bitmaps and checks chosen pixels against
 * expected colours. This covers drawing, clipping, transitions, scroll indicators, Lottie
 * animations and video frames by what actually lands on screen. Layout points become pixel
 * positions by multiplying by the render scale, and colours are compared with a small per-channel
 * tolerance. Two tests also write PNGs to an output folder for a person to inspect. TestFrames is
 * a video source that a test can feed bitmaps from any thread; the video tests run the main actor
 * before rendering so that the delivered frame is used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "foundation/bundle.hpp"
#include "graphics/bitmap.hpp"
#include "concurrency/main_actor.hpp"
#include "test_models.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace ui {
namespace {

using testing::ViewTester;
namespace fs = std::filesystem;

// Pictures for a person to look at.
fs::path output() {
    // The folder is created on every call, and create_directories does nothing when it already
    // exists, so writing a PNG into it never meets a missing directory.
    const fs::path folder = QUIMBEL_UI_OUTPUT;
    fs::create_directories(folder);
    return folder;
}
const graphics::Color red = graphics::Color::rgb255(255, 0, 0);
const graphics::Color blue = graphics::Color::rgb255(0, 0, 255);
const graphics::Color green = graphics::Color::rgb255(0, 255, 0);

// Each of the four channels must differ by less than 0.03, so antialiased or blended pixels still
// count as the intended colour where exact equality would fail.
bool near(const graphics::Color& a, const graphics::Color& b) {
    return std::abs(a.red - b.red) < 0.03 && std::abs(a.green - b.green) < 0.03 && std::abs(a.blue - b.blue) < 0.03 &&
           std::abs(a.alpha - b.alpha) < 0.03;
}

// The pixel at a point of the screen in a bitmap rendered at `scale`.
graphics::Color at(const graphics::Bitmap& bitmap, Point point, double scale) {
    // Coordinates are truncated after scaling: at scale 2 the point (2, 2) reads pixel (4, 4), and
    // (2.3, 2.7) reads (4, 5).
    return bitmap.pixel(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
}

TEST(Rendering, DrawsShapesClipsAndTextWhereTheLayoutPutsThem) {
    ViewTester tester(ZStack({Color(red).ignoresSafeArea(),
                              RoundedRectangle(40, graphics::CornerStyle::continuous).fill(blue).frame(200, 200).id("square"),
                              Color(green).frame(100, 100).clipShape(Circle()).offset(0, 250).id("disc"),
                              Text("Quimbel").font(Font::custom("Airfool", 30)).foregroundStyle(graphics::Color::white())
                                  .offset(0, -250).id("title")}));
    // At scale 2 each layout point covers two by two pixels, so every lookup below goes through
    // at() with this same scale.
    const double scale = 2;
    const auto bitmap = tester.render(scale);
    bitmap.writePNG(output() / "shapes.png");

    // The safe area does not stop the background.
    EXPECT_TRUE(near(at(bitmap, {2, 2}, scale), red));
    const Rect square = tester.findID("square").frame();
    EXPECT_TRUE(near(at(bitmap, square.center(), scale), blue));
    // Rounded away at the corner.
    EXPECT_TRUE(near(at(bitmap, {square.minX() + 3, square.minY() + 3}, scale), red));

    // The disc is read through its Color child, and visualFrame is used so that the position
    // checked includes the offset; the next line expects its middle exactly 250 points below the
    // square's.
    const Rect disc = tester.findID("disc").findKind("Color").visualFrame();
    EXPECT_NEAR(disc.midY(), square.midY() + 250, 0.01);
    EXPECT_TRUE(near(at(bitmap, disc.center(), scale), green));
    // The Color fills a 100 by 100 square, but the circular clip leaves the point 4 in from its
    // corner outside the circle, so the red background shows there.
    EXPECT_TRUE(near(at(bitmap, {disc.minX() + 4, disc.minY() + 4}, scale), red));

    // Some of the title's pixels are white.
    const Rect title = tester.findText("Quimbel").visualFrame();
    // Steps of half a point at scale 2 visit each pixel of the title's visual frame once; more
    // than 20 white ones shows that text was drawn, without demanding any particular glyph shape.
    int white = 0;
    for (double x = title.minX(); x < title.maxX(); x += 0.5) {
        for (double y = title.minY(); y < title.maxY(); y += 0.5) white += near(at(bitmap, {x, y}, scale), graphics::Color::white());
    }
    EXPECT_GT(white, 20);
}

// A scroll view's indicator, at the top of its trailing edge: shown a moment after each move,
// or, when asked, all the time its content is longer than the view (and never when it fits).
TEST(Rendering, TheScrollIndicatorShowsWhileMovingOrWhileThereIsMoreToScroll) {
    // Each case pairs a content height and a visibility setting with whether the sampled pixel
    // should be non-white before any move and right after one; the view is 300 tall, so 1000
    // overflows and 100 fits.
    struct Case {
        const char* name;
        double contentHeight;
        ScrollIndicatorVisibility visibility;
        bool shownAtFirst;
        bool shownAfterAMove;
    };
    const Case cases[] = {
        {"while moving", 1000, ScrollIndicatorVisibility::whileMoving, false, true},
        {"while scrollable", 1000, ScrollIndicatorVisibility::whileScrollable, true, true},
        {"content that fits", 100, ScrollIndicatorVisibility::whileScrollable, false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ViewTester tester(ZStack({Color::white().ignoresSafeArea(),
                                  ScrollView(Color::clear().frame(200, test.contentHeight),
                                             {.indicatorVisibility = test.visibility})
                                      .frame(200, 300)
                                      .id("scroll")}));
        const Rect area = tester.findID("scroll").frame();
        // The sample point is 4.5 points in from the trailing edge and 10 below the top. The
        // background is white, so any other colour there means the indicator is showing.
        const Point indicator{area.maxX() - 4.5, area.minY() + 10};
        // Each call renders afresh at scale 2, so the result reflects the clock as last advanced.
        const auto shown = [&] { return !near(at(tester.render(2), indicator, 2), graphics::Color::white()); };
        EXPECT_EQ(shown(), test.shownAtFirst) << "at first";
        // Two seconds pass with no input: a whileMoving indicator must still be hidden and a
        // whileScrollable one over long content must still be shown.
        tester.advance(2);
        EXPECT_EQ(shown(), test.shownAtFirst) << "later, unmoved";
        // A scroll-wheel event at the view's centre is the move; right after it both overflowing
        // cases show the indicator, while content that fits still shows none.
        tester.screen().scrollWheel(area.center(), 0, 1);
        EXPECT_EQ(shown(), test.shownAfterAMove) << "after a move";
        // After two more seconds each case must look as it did at first, so the indicator shown by
        // the move has gone again where it was not shown before.
        tester.advance(2);
        EXPECT_EQ(shown(), test.shownAtFirst) << "a while after the move";
    }
}

TEST(Rendering, AnimationsPlayAndWhatIsMissingDrawsNothing) {
    // A bundle of one Lottie animation: a red half-width box that slides from left to right.
    std::random_device random;
    // A random suffix keeps test runs that share the temp directory from writing into each other's
    // bundle.
    const fs::path bundle = fs::temp_directory_path() / ("quimbel-ui-bundle-" + std::to_string(random()));
    fs::create_directories(bundle);
    std::ofstream(bundle / "slide.json") << R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":100,"h":100,"nm":"slide","ddd":0,
      "assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ao":0,"ip":0,"op":30,"st":0,"bm":0,
      "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]},
      "p":{"a":1,"k":[{"t":0,"s":[25,50,0],"e":[75,50,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":29,"s":[75,50,0]}]}},
      "shapes":[{"ty":"gr","nm":"g","it":[{"ty":"rc","nm":"r","d":1,"s":{"a":0,"k":[50,100]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
      {"ty":"fl","nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1},
      {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]}]})";
    // The old resource path is kept so the main bundle can be put back after the test; in between,
    // resources are looked up in the temp folder holding slide.json.
    const fs::path resources = foundation::Bundle::main().resourcePath();
    foundation::Bundle::setMain(bundle);
    {
        // The tester lives in an inner scope so it is destroyed before the main bundle is restored
        // and the folder removed. "slide" is named without its extension for the paused view, and
        // paused(0) holds it at frame 0.
        ViewTester tester(VStack({LottieView("slide.json").frame(100, 100).id("looping"),
                                  LottieView("slide", LottiePlayback::paused(0)).frame(100, 100).id("paused"),
                                  LottieView("missing.json").frame(100, 100).id("missing"),
                                  Image("missing_picture").resizable().frame(100, 100).id("no picture")}));
        // Renders at scale 1 and samples a point at mid-height, 15 points in from either the
        // frame's left edge or its middle, so it tells whether the red box covers the left or the
        // right half.
        auto redShare = [&](const std::string& id, bool rightHalf) {
            const auto bitmap = tester.render(1);
            const Rect frame = tester.findID(id).frame();
            const double left = rightHalf ? frame.midX() + 5 : frame.minX() + 5;
            return near(at(bitmap, {left + 10, frame.midY()}, 1), red);
        };
        // At time zero the looping box is on the left, and the screen reports that it is still
        // animating.
        EXPECT_TRUE(redShare("looping", false));
        EXPECT_TRUE(tester.screen().isAnimating());
        // 0.95 seconds later the looping box has moved to the right half, while the paused one
        // stays on the left.
        tester.advance(0.95);
        EXPECT_TRUE(redShare("looping", true));
        EXPECT_TRUE(redShare("paused", false));
        EXPECT_FALSE(redShare("paused", true));

        // Nothing is drawn for what is missing: the screen stays white there.
        const auto bitmap = tester.render(1);
        for (const char* id : {"missing", "no picture"}) {
            const Rect frame = tester.findID(id).frame();
            EXPECT_TRUE(near(at(bitmap, frame.center(), 1), graphics::Color::white())) << id;
        }
    }
    foundation::Bundle::setMain(resources);
    fs::remove_all(bundle);
}

// A view that grows from nothing when it is inserted, over a square that is always there.
struct GrowingOverSquare {
    // Reading controls->shown in body ties this view to that value, so setting it recomputes the
    // view and inserts or removes the blue square.
    ObservedObject<testing::Controls> controls;
    View body() const {
        // Red is drawn first and green last, so green being visible proves that drawing went on
        // after the blue square.
        return ZStack({Color(red).frame(50, 50).offset(0, 200),
                       If(controls->shown.get(), Color(blue).frame(100, 100).transition(Transition::scale())),
                       Color(green).frame(50, 50).offset(0, -200)});
    }
};

// A view shrunk to nothing (the first frame of a scale transition, a scale effect of 0) draws
// nothing, and what is drawn after it still shows.
TEST(Rendering, AViewShrunkToNothingLeavesTheRestOfThePictureDrawn) {
    // The square starts absent, so that setting shown inside withDefaultAnimation inserts it with
    // its scale transition.
    auto controls = std::make_shared<testing::Controls>();
    controls->shown = false;
    ViewTester growing(GrowingOverSquare{controls});
    withDefaultAnimation([&] { controls->shown = true; });
    // settle applies the change; the render below is expected to catch the transition at its first
    // frame, scaled to nothing.
    growing.settle();
    // scaleEffect(0) reaches the same empty drawing without any transition, so both trees must
    // give the same picture.
    ViewTester scaled(ZStack({Color(red).frame(50, 50).offset(0, 200), Color(blue).frame(100, 100).scaleEffect(0),
                              Color(green).frame(50, 50).offset(0, -200)}));
    for (ViewTester* tester : {&growing, &scaled}) {
        const auto bitmap = tester->render(1);
        // The point (196.5, 426) is where both ZStacks are expected to centre; the red and green
        // squares sit 200 points below and above it.
        const Point centre{393 / 2.0, 852 / 2.0};
        EXPECT_TRUE(near(at(bitmap, centre, 1), graphics::Color::white())) << "nothing where the shrunk view is";
        EXPECT_TRUE(near(at(bitmap, {centre.x, centre.y + 200}, 1), red));
        EXPECT_TRUE(near(at(bitmap, {centre.x, centre.y - 200}, 1), green)) << "drawn after the shrunk view";
    }
}

// Pictures delivered by a test, from any thread.
class TestFrames final : public FrameSource {
public:
    std::shared_ptr<const graphics::Bitmap> currentFrame() const override {
        std::lock_guard lock(mutex_);
        return frame_;
    }
    // Only one observer is kept, and a second call replaces the first. The returned Cancellable
    // clears it; because it captures this, it must not run after this TestFrames is gone.
    concurrency::Cancellable observeFrames(std::function<void()> onNewFrame) override {
        std::lock_guard lock(mutex_);
        observer_ = std::move(onNewFrame);
        return concurrency::Cancellable([this] {
            std::lock_guard lock(mutex_);
            observer_ = nullptr;
        });
    }
    // Records the pixel size the view reports; the tests read it back through drawnAt().
    void drawnAtPixelSize(int width, int height) override {
        std::lock_guard lock(mutex_);
        drawnAt_ = {static_cast<double>(width), static_cast<double>(height)};
    }
    Size drawnAt() const {
        std::lock_guard lock(mutex_);
        return drawnAt_;
    }
    // The observer is copied under the lock and called after the lock is released, so an observer
    // that calls currentFrame does not try to take the same non-recursive mutex twice.
    void deliver(std::shared_ptr<const graphics::Bitmap> frame) {
        std::function<void()> notify;
        {
            std::lock_guard lock(mutex_);
            frame_ = std::move(frame);
            notify = observer_;
        }
        if (notify) notify();
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const graphics::Bitmap> frame_;
    std::function<void()> observer_;
    // Stays at its default value until drawnAtPixelSize is first called.
    Size drawnAt_;
};

// A source hears the size in pixels its picture is drawn at, so that it can make its pictures
// that size: fitted or filling, at the screen's scale.
TEST(Rendering, VideoTellsItsSourceThePixelSizeItsPictureIsDrawnAt) {
    auto fitted = std::make_shared<TestFrames>();
    auto filling = std::make_shared<TestFrames>();
    ViewTester tester(VStack({VideoView(fitted, ContentMode::fit).frame(100, 100),
                              VideoView(filling, ContentMode::fill).frame(100, 100)}));
    // The 640 by 320 picture is 2:1. Fitted into 100 by 100 it is 100 by 50 points, or 200 by 100
    // pixels at scale 2. Filling, it is 200 by 100 points, or 400 by 200 pixels, though the part
    // outside the frame is not shown.
    auto picture = std::make_shared<graphics::Bitmap>(640, 320);
    fitted->deliver(picture);
    filling->deliver(picture);
    // deliver only notifies; running the main actor until idle lets the views take the new frame
    // before the render that reports the size.
    concurrency::MainActor::shared().runUntilIdle();
    tester.render(2);
    EXPECT_EQ(fitted->drawnAt(), (Size{200, 100}));
    EXPECT_EQ(filling->drawnAt(), (Size{400, 200}));
}

TEST(Rendering, VideoFitsOrFillsItsFrameAndRedrawsForNewPictures) {
    auto frames = std::make_shared<TestFrames>();
    ViewTester tester(VStack({VideoView(frames, ContentMode::fit).frame(100, 100).id("fit"),
                              VideoView(frames, ContentMode::fill).frame(100, 100).id("fill")}));
    // After a first render nothing is pending; this is the baseline for seeing that a new picture
    // asks for a redraw.
    tester.render(1);
    EXPECT_FALSE(tester.screen().needsDisplay());

    // A picture twice as wide as high: red on the left, blue on the right.
    auto picture = std::make_shared<graphics::Bitmap>(200, 100);
    {
        graphics::Canvas canvas(*picture);
        canvas.fill(graphics::Path::rect({0, 0, 100, 100}), red);
        canvas.fill(graphics::Path::rect({100, 0, 100, 100}), blue);
    }
    // Delivery runs on another thread and is joined; the redraw request appears only after the
    // main actor has run the work the notification queued.
    std::thread camera([&] { frames->deliver(picture); });
    camera.join();
    concurrency::MainActor::shared().runUntilIdle();
    EXPECT_TRUE(tester.screen().needsDisplay());

    const auto bitmap = tester.render(1);
    const Rect fit = tester.findID("fit").frame();
    const Rect fill = tester.findID("fill").frame();
    // Fitted: whole, in a band across the middle, with nothing above it.
    EXPECT_TRUE(near(at(bitmap, {fit.minX() + 50, fit.minY() + 5}, 1), graphics::Color::white()));
    EXPECT_TRUE(near(at(bitmap, {fit.minX() + 10, fit.midY()}, 1), red));
    EXPECT_TRUE(near(at(bitmap, {fit.maxX() - 10, fit.midY()}, 1), blue));
    // Filling: the middle of the picture covers the whole frame, and nothing spills out.
    EXPECT_TRUE(near(at(bitmap, {fill.minX() + 25, fill.minY() + 5}, 1), red));
    // Filling scales by max(100/200, 100/100) = 1, so the picture stays 200 by 100 and is centred
    // with 50 points cut from each side; the frame's left half shows red and its right half blue.
    EXPECT_TRUE(near(at(bitmap, {fill.maxX() - 25, fill.maxY() - 5}, 1), blue));
    // Ten points left of the fill frame lies outside it, and white there means the cut-off sides
    // were not drawn.
    EXPECT_TRUE(near(at(bitmap, {fill.minX() - 10, fill.midY()}, 1), graphics::Color::white()));
}

// A screen in the app's manner, rendered for a person to look at: a bar with items, a grid of
// shadowed cards, a progress arc, an alert over it all.
TEST(Rendering, AScreenOfTheAppsKindForAPersonToJudge) {
    std::vector<View> cards;
    const std::vector<std::string> names{"Happy", "Hungry", "Sleepy", "Grumpy", "Curious", "Playful", "Purring"};
    // Seven cards in three fixed 101-point columns make rows of three, three and one.
    for (const auto& name : names) {
        // Each card is a bottom-aligned ZStack: a clipped label card with a white stroke, and a
        // pink circle raised 50 points from its bottom-aligned place.
        cards.push_back(ZStack(Alignment::bottom,
                               {VStack({.spacing = 0},
                                       {Color::rgb255(204, 206, 255).frame(101, 66),
                                        Text(name)
                                            .font(Font::custom("MakiSans-Regular", 15))
                                            .foregroundStyle(graphics::Color::rgb255(29, 26, 32))
                                            .lineLimit(1)
                                            .minimumScaleFactor(0.8)
                                            .frame(101, 36)
                                            .background(Color::white())})
                                    .clipShape(RoundedRectangle(10, graphics::CornerStyle::continuous))
                                    .overlay(RoundedRectangle(10, graphics::CornerStyle::continuous)
                                                 .stroke(graphics::Color::white(), 3)),
                                Circle().fill(graphics::Color::rgb255(254, 92, 128)).frame(60, 60).offset(0, -50)}));
    }
    // A width of 4 and round caps, used for the progress arc below.
    graphics::StrokeStyle arc;
    arc.lineWidth = 4;
    arc.cap = graphics::LineCap::round;
    const View root =
        NavigationStack(
            ZStack({LinearGradient({{graphics::Color::rgb255(254, 72, 114), 0.1}, {graphics::Color::rgb255(82, 96, 250), 1}},
                                   UnitPoint::topLeading(), UnitPoint::bottomTrailing())
                        .ignoresSafeArea(),
                    ScrollView(VStack({LazyVGrid({GridItem::fixed(101, 16), GridItem::fixed(101, 16), GridItem::fixed(101)},
                                                 cards, {.spacing = 36})
                                           .compositingGroup()
                                           .shadow(graphics::Color::rgb255(12, 12, 13, 0.4), 32, 0, 16)
                                           .padding(EdgeInsets{40, 0, 40, 0}),
                                       Shape([](const Rect& rect) {
                                           graphics::Path path;
                                           // The arc starts at -90 degrees and sweeps 0.65 of a
                                           // turn, 234 degrees, ending at 144 degrees; its radius
                                           // is half the frame's width, 40 in the 80 by 80 frame.
                                           path.addArc(rect.center(), rect.width() / 2, graphics::degreesToRadians(-90),
                                                       graphics::degreesToRadians(-90 + 0.65 * 360),
                                                       graphics::ArcDirection::increasingAngle);
                                           return path;
                                       })
                                           .stroke(graphics::Color::rgb255(254, 72, 114), arc)
                                           .frame(80, 80)}))
                        .clipped()})
                .toolbar({ToolbarItem{ToolbarPlacement::principal,
                                      Text("Sound")
                                          .font(Font::custom("Airfool", 24, FontWeight::bold))
                                          .tracking(2)
                                          .foregroundStyle(graphics::Color::white())},
                          ToolbarItem{ToolbarPlacement::trailing, Circle().fill(graphics::Color::white()).frame(32, 32)}})
                .toolbarBackground(Visibility::hidden))
            .alert("Allow Camera access", Binding<bool>::constant(true),
                   {AlertButton{"Don’t Allow", nullptr}, AlertButton{"Allow", nullptr, AlertButtonRole::cancel}},
                   "Allow access to Camera in Settings to continue using the app");
    ViewTester tester(root);
    // The clock moves on half a second before the render, so the picture shows the screen after
    // that time rather than its first frame.
    tester.advance(0.5);
    const auto bitmap = tester.render(2);
    bitmap.writePNG(output() / "app-screen.png");
    // The alert's card is drawn over the middle of the screen.
    EXPECT_TRUE(tester.findText("Allow"));
    const Rect allow = tester.findText("Allow").visualFrame();
    // The pixel 4 points left of the button's text must have a red channel above 0.8; this is the
    // test's sign that the alert's card is drawn there.
    EXPECT_GT(at(bitmap, {allow.minX() - 4, allow.midY()}, 2).red, 0.8);
}

}  // namespace
}  // namespace ui
