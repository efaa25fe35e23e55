// The camera view and the movie view with a real capture session (a lavfi graph for the camera)
// and a real player (a movie made with the ffmpeg command line).
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/path.hpp"
#include "main_loop.hpp"
#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"
#include "media/capture_session.hpp"
#include "media/player.hpp"
#include "movie_fixtures.hpp"
#include "screen_test_support.hpp"
#include "ui/color.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/testing.hpp"
#include "views/media_views.hpp"
#include "camera_fixtures.hpp"

namespace quimbel {
namespace {

using concurrency::testing::runMainUntil;
using graphics::Color;
using graphics::Point;

// The camera's picture, 320 × 120: a green band 40 wide at each side, red left of the middle and
// blue right of it. Filling a frame narrower than 8 : 3 crops the green bands away. When asked,
// the right half turns yellow after a second.
std::string cameraGraph(bool turnsYellow = false) {
    std::string graph =
        "color=c=red:size=320x120:rate=15,"
        "drawbox=x=160:y=0:w=160:h=120:color=blue:t=fill,"
        "drawbox=x=0:y=0:w=40:h=120:color=lime:t=fill,"
        "drawbox=x=280:y=0:w=40:h=120:color=lime:t=fill";
    if (turnsYellow) graph += ",drawbox=x=160:y=0:w=120:h=120:color=yellow:t=fill:enable='gte(t,1)'";
    return graph;
}

using media::testing::sessionWithCamera;

bool isColour(Color actual, Color expected) { return testing::colorNear(actual, expected, 0.15); }
const Color kRed = Color::rgb255(255, 0, 0);
const Color kBlue = Color::rgb255(0, 0, 255);
const Color kGreen = Color::rgb255(0, 255, 0);
const Color kYellow = Color::rgb255(255, 255, 0);
const Color kBlack = Color::black();
// Behind the movie view: what shows where the view draws nothing.
const Color kBackdrop = Color::rgb255(255, 0, 255);

ui::View overBackdrop(ui::View content) { return ui::ZStack({ui::Color(kBackdrop), std::move(content)}); }

ui::ScreenMetrics frameOf(double width, double height) { return {{width, height}, {0, 0, 0, 0}}; }

// The colours at points of a rendered screen, for a readable failure message.
struct Probe {
    Point point;
    Color expected;
};

void expectColours(const graphics::Bitmap& picture, const std::vector<Probe>& probes) {
    for (const auto& probe : probes) {
        const auto actual = testing::pixelAt(picture, probe.point, 1);
        EXPECT_TRUE(isColour(actual, probe.expected))
            << "at (" << probe.point.x << ", " << probe.point.y << "): " << actual.red << " " << actual.green << " "
            << actual.blue << " " << actual.alpha;
    }
}

// The four corners of a frame, a few points in.
std::vector<Probe> corners(double width, double height, Color left, Color right) {
    return {{{2, 2}, left}, {{2, height - 3}, left}, {{width - 3, 2}, right}, {{width - 3, height - 3}, right}};
}

class LiveVideoFeedViewTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& session : sessions) session->stopRunning();
    }
    std::shared_ptr<media::CaptureSession> makeSession(const std::string& graph) {
        return sessions.emplace_back(sessionWithCamera(graph));
    }
    std::vector<std::shared_ptr<media::CaptureSession>> sessions;
};

TEST_F(LiveVideoFeedViewTest, ThePictureCoversFramesOfAnotherAspectCroppedAndCentred) {
    struct Case {
        double width;
        double height;
    };
    // Square (the translation screen's) and upright: both narrower than the camera's picture.
    for (const Case frame : {Case{100, 100}, Case{60, 120}}) {
        SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height));
        auto session = makeSession(cameraGraph());
        ui::testing::ViewTester tester(LiveVideoFeedView(session), frameOf(frame.width, frame.height));
        session->startRunning();
        ASSERT_TRUE(runMainUntil([&] { return session->latestVideoFrame() != nullptr; }));

        auto picture = tester.render();
        // The picture's middle lies in the middle of the frame; its green sides are cut off.
        expectColours(picture, corners(frame.width, frame.height, kRed, kBlue));
        expectColours(picture, {{{frame.width / 2 - 4, frame.height / 2}, kRed},
                                {{frame.width / 2 + 4, frame.height / 2}, kBlue}});
        session->stopRunning();
    }
}

TEST_F(LiveVideoFeedViewTest, BlackUntilTheFirstPictureThenEachNewPictureIsDrawnAndTheViewNeverDrivesTheSession) {
    auto session = makeSession(cameraGraph(true));
    auto tester = std::make_unique<ui::testing::ViewTester>(LiveVideoFeedView(session), frameOf(100, 100));
    expectColours(tester->render(), corners(100, 100, kBlack, kBlack));
    expectColours(tester->render(), {{{50, 50}, kBlack}});
    EXPECT_FALSE(session->isRunning()) << "the view does not start the session";

    session->startRunning();
    // A new picture arriving on the reading thread asks the screen to draw again.
    ASSERT_TRUE(runMainUntil([&] { return tester->screen().needsDisplay(); }));
    ASSERT_TRUE(runMainUntil([&] { return session->latestVideoFrame() != nullptr; }));
    expectColours(tester->render(), corners(100, 100, kRed, kBlue));

    // After a second the camera's right half turns yellow, and the drawing follows.
    ASSERT_TRUE(runMainUntil([&] {
        if (!tester->screen().needsDisplay()) return false;
        return isColour(testing::pixelAt(tester->render(), {97, 50}, 1), kYellow);
    }));
    expectColours(tester->render(), corners(100, 100, kRed, kYellow));

    tester.reset();
    EXPECT_TRUE(session->isRunning()) << "a view that goes does not stop the session";
    session->stopRunning();
    ui::testing::ViewTester stopped(LiveVideoFeedView(session), frameOf(100, 100));
    expectColours(stopped.render(), corners(100, 100, kBlack, kBlack));
}

TEST_F(LiveVideoFeedViewTest, ANewSessionHandedToTheViewTakesOver) {
    auto first = makeSession(cameraGraph());
    auto second = makeSession("color=c=yellow:size=160x120:rate=15");
    first->startRunning();
    second->startRunning();
    ASSERT_TRUE(runMainUntil([&] { return first->latestVideoFrame() && second->latestVideoFrame(); }));

    ui::testing::ViewTester tester(LiveVideoFeedView(first), frameOf(100, 100));
    expectColours(tester.render(), corners(100, 100, kRed, kBlue));
    tester.screen().setRoot(LiveVideoFeedView(second));
    expectColours(tester.render(), corners(100, 100, kYellow, kYellow));
}

// The movie: 160 × 120 (4 : 3), red on the left and green on the right for half a second, then
// all blue; one second long, without sound.
class AVPlayerViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        folder = std::make_unique<media::testing::TemporaryDirectory>();
        media::testing::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    "color=c=red:s=160x120:r=25:d=1,"
                                    "drawbox=x=80:y=0:w=80:h=120:color=lime:t=fill,"
                                    "drawbox=x=0:y=0:w=160:h=120:color=blue:t=fill:enable='gte(t,0.5)'",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                    (*folder / "movie.mp4").string()});
    }
    static void TearDownTestSuite() { folder.reset(); }

    static foundation::URL movie() { return foundation::URL::fileURL(*folder / "movie.mp4"); }

    static inline std::unique_ptr<media::testing::TemporaryDirectory> folder;
};

TEST_F(AVPlayerViewTest, ThePictureFitsWholeLeavingTheBandsUndrawnAndShowsThePlayedMovie) {
    struct Case {
        const char* name;
        double width;
        double height;
        std::vector<Point> bands;  // outside the fitted picture: the backdrop shows
        Point left;                // in the picture's left half
        Point right;               // in its right half
    };
    const Case cases[] = {
        // 133⅓ × 100 between bands 33⅓ wide at the sides.
        {"wide", 200, 100, {{5, 50}, {30, 5}, {170, 95}, {195, 50}}, {40, 50}, {160, 50}},
        // 100 × 75 between bands 62½ high above and below.
        {"tall", 100, 200, {{50, 5}, {5, 60}, {95, 140}, {50, 195}}, {5, 100}, {95, 100}},
    };
    for (const Case& frame : cases) {
        SCOPED_TRACE(frame.name);
        auto player = std::make_shared<media::Player>(movie());
        ui::testing::ViewTester tester(overBackdrop(AVPlayerView(player)), frameOf(frame.width, frame.height));
        ASSERT_TRUE(runMainUntil([&] { return player->frameSource()->currentFrame() != nullptr; }));

        std::vector<Probe> probes;
        for (const Point band : frame.bands) probes.push_back({band, kBackdrop});
        auto before = probes;
        before.push_back({frame.left, kRed});
        before.push_back({frame.right, kGreen});
        expectColours(tester.render(), before);
        EXPECT_EQ(player->rate(), 0.0f) << "the view does not play";

        player->play();
        ASSERT_TRUE(runMainUntil([&] {
            return isColour(testing::pixelAt(tester.render(), frame.left, 1), kBlue);
        }));
        auto after = probes;
        after.push_back({frame.right, kBlue});
        expectColours(tester.render(), after);
    }
}

TEST_F(AVPlayerViewTest, WithoutAPictureNothingIsDrawn) {
    auto player = std::make_shared<media::Player>();
    ui::testing::ViewTester tester(overBackdrop(AVPlayerView(player)), frameOf(100, 100));
    expectColours(tester.render(), corners(100, 100, kBackdrop, kBackdrop));
    expectColours(tester.render(), {{{50, 50}, kBackdrop}});
}

// Pictures to look at: both views as the translation screen shows them, a square clipped to a
// rounded rectangle over black.
TEST_F(AVPlayerViewTest, RendersBothViewsForALook) {
    auto session = sessionWithCamera("testsrc2=size=640x360:rate=15");
    auto player = std::make_shared<media::Player>(movie());
    session->startRunning();
    ASSERT_TRUE(runMainUntil([&] {
        return session->latestVideoFrame() != nullptr && player->frameSource()->currentFrame() != nullptr;
    }));

    auto screenOf = [](ui::View content) {
        return ui::ZStack({ui::Color::black(),
                           content.frame(300, 300).clipShape(ui::RoundedRectangle(27, graphics::CornerStyle::continuous))});
    };
    ui::testing::ViewTester live(screenOf(LiveVideoFeedView(session)), frameOf(340, 340));
    live.writePNG(testing::screensOutput() / "live_video_feed.png", 2);
    ui::testing::ViewTester movieView(screenOf(AVPlayerView(player)), frameOf(340, 340));
    movieView.writePNG(testing::screensOutput() / "player_view.png", 2);
    session->stopRunning();
    EXPECT_TRUE(std::filesystem::exists(testing::screensOutput() / "player_view.png"));
}

}  // namespace
}  // namespace quimbel
