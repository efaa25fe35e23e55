// The advanced screen's character pane in each state, with a running lavfi camera and a real
// movie player; its measured widths; rendered for a person to look at.
#include "translator/translation_character_view.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "calvane/movie_composer.hpp"
#include "camera_fixtures.hpp"
#include "concurrency/observable.hpp"
#include "movie_fixtures.hpp"
#include "screen_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {
namespace {

using State = AdvancedTranslationState;
using ui::testing::rectNear;
using ui::testing::ViewTester;

// Long enough that, at the caption's width and font, it wraps to more than 48 points of height, so
// the recording test can check that only the lowest lines show.
const std::string longTranscript =
    "hello kitty how was your day did you catch the red dot again or did you sleep on the keyboard all afternoon "
    "while I was away at work and what do you want for dinner tonight";
// The transcript is shown as it was heard, in whatever script.
const std::string longRussianTranscript =
    "привет котик как прошёл твой день ты опять ловил красную точку или спал на клавиатуре весь день "
    "пока меня не было дома и что ты хочешь на ужин сегодня";

// The host reads every binding from this model, and the view writes its measured sizes back into
// `sizes`, where the tests read them. `session` starts as a fresh, stopped capture session, so the
// fixture's destructor always has one to stop. `player` starts null, and the ready test depends on
// that.
struct PaneModel : concurrency::ObservableObject {
    concurrency::Published<State> state{*this, State::idle()};
    concurrency::Published<TranslationMode> mode{*this, TranslationMode::human};
    concurrency::Published<calvane::UISizes> sizes{
        *this, calvane::UISizes(calvane::MovieComposer::defaultHeroSize, calvane::MovieComposer::defaultFrameSize)};
    concurrency::Published<bool> cameraOn{*this, false};
    std::shared_ptr<media::CaptureSession> session = std::make_shared<media::CaptureSession>();
    std::shared_ptr<media::Player> player;
};

// The pane at the top of a column `width` wide, over the translator's background, as the
// screen lays it out.
struct PaneHost {
    ui::ObservedObject<PaneModel> model;
    // The column width used in the layout. The default of 393 gives the square `kSquare`; a
    // narrower width shrinks the square.
    double width = 393;

    // The bindings capture a weak pointer so that the view tree does not keep the model alive.
    // They call `lock()` without a check, so the model must outlive the tester. The player, camera
    // flag and session are read once, so a change to them needs a new `ViewTester`.
    ui::View body() const {
        const auto shared = model.get();
        std::weak_ptr<PaneModel> weak = shared;
        const auto pane = TranslationCharacterView{
            ui::Binding<TranslationMode>::readOnly([weak] { return weak.lock()->mode.get(); }),
            ui::Binding<State>::readOnly([weak] { return weak.lock()->state.get(); }),
            ui::Binding<calvane::UISizes>([weak] { return weak.lock()->sizes.get(); },
                                          [weak](calvane::UISizes sizes) { weak.lock()->sizes = sizes; }),
            shared->player,
            shared->cameraOn.get(),
            shared->session,
        };
        // The Spacer under the pane pushes it to the top of the safe area. The frame fixes only
        // the width, so the pane's height comes from its own square.
        return ui::ZStack({ui::View(TranslationBackgroundView{}),
                           ui::VStack({ui::View(pane).id("pane"), ui::Spacer()}).frame(width, std::nullopt)});
    }
};

// The pane's square: 42 in from each side and 8 apart from the spacers, at the top of the safe area.
constexpr double kSide = 393 - 2 * 42 - 2 * 8;
// Worked: kSide = 393 − 84 − 16 = 293, and x = 42 + 8 = 50. The y of 59 is the safe-area top where
// the pane itself starts.
const ui::Rect kSquare{50, 59, kSide, kSide};

std::vector<ui::ViewNode> shapes(const ViewTester& tester) {
    // Returns the pane's Shape nodes in tree order. The tests index them as card base, white
    // border and frame, so a change in drawing order moves these indexes.
    return tester.findID("pane").findAll([](const ui::ViewNode& node) { return node.kind() == "Shape"; });
}

bool hasAncestor(ui::ViewNode node, const std::string& kind) {
    // The walk starts at the parent, so the node's own kind never counts. It stops at the root,
    // where `parent()` is empty.
    for (node = node.parent(); node; node = node.parent())
        if (node.kind() == kind) return true;
    return false;
}

class TranslationCharacterViewTest : public ::testing::Test {
protected:
    // A fixed locale keeps the measured text and fonts the same from one run to the next.
    TranslationCharacterViewTest() : locale_("en_US.UTF-8") {}
    // Stops whichever session the test left in the model, so a camera that a test started does not
    // outlive that test.
    ~TranslationCharacterViewTest() override { model->session->stopRunning(); }

    void render(ViewTester& tester, const std::string& name) {
        // Written at scale 2 as character_view_<name>.png, for a person to look at. The tests do
        // not check this file.
        tester.writePNG(testing::screensOutput() / ("character_view_" + name + ".png"), 2);
    }

    testing::LocaleScope locale_;
    std::shared_ptr<PaneModel> model = std::make_shared<PaneModel>();
};

TEST_F(TranslationCharacterViewTest, IdleCardWithTheAvatarMeasuredIntoTheSizes) {
    for (const auto mode : {TranslationMode::human, TranslationMode::pet}) {
        const bool human = mode == TranslationMode::human;
        SCOPED_TRACE(human ? "human" : "pet");
        model->mode = mode;
        // Resetting the sizes to (1, 1) before each mode makes sure the 156 and 290 read below
        // were written by this rendering.
        model->sizes = calvane::UISizes(1, 1);
        ViewTester tester(PaneHost{model});
        render(tester, human ? "idle_camera_off_human" : "idle_camera_off_pet");

        // The pane spans the full 393 column and is exactly as tall as the square, 293.
        EXPECT_TRUE(rectNear(tester.findID("pane").frame(), {0, 59, 393, kSide}));
        // Card base 5.67 taller than the square, the white border, the frame 1.5 in.
        const auto drawn = shapes(tester);
        ASSERT_EQ(drawn.size(), 3u);
        // The card base is 293 × 298.67, sharing the square's top-left corner at (50, 59).
        EXPECT_TRUE(rectNear(drawn[0].frame(), {kSquare.minX(), kSquare.minY(), kSide, kSide + 5.67}));
        EXPECT_TRUE(rectNear(drawn[1].frame(), kSquare));
        // The frame is 290 × 290 at (51.5, 60.5). That 290 is the width the view publishes as
        // `sizes.frame`.
        EXPECT_TRUE(rectNear(drawn[2].frame(), kSquare.insetBy(1.5, 1.5)));

        const auto avatar = tester.findImage(human ? "avatar_human" : "avatar_pet");
        ASSERT_TRUE(avatar);
        EXPECT_FALSE(tester.findImage(human ? "avatar_pet" : "avatar_human"));
        // Centred on the square's middle (196.5, 205.5), the 156 avatar's corner lands at (118.5,
        // 127.5).
        EXPECT_TRUE(rectNear(avatar.frame(), {kSquare.midX() - 78, kSquare.midY() - 78, 156, 156}));
        EXPECT_EQ(hasAncestor(avatar, "clipShape"), human) << "the person is round, the cat is not";

        // What the composer lays the movie out by: the avatar's and the frame's widths.
        EXPECT_DOUBLE_EQ(model->sizes.get().hero, 156);
        // 293 − 3 = 290: the square less the 1.5 inset on each side.
        EXPECT_DOUBLE_EQ(model->sizes.get().frame, kSide - 3);
    }
}

TEST_F(TranslationCharacterViewTest, ErrorShowsAnEmptySquareAndProcessingTheEmptyCard) {
    model->state = State::error(AppError::recognition());
    ViewTester tester(PaneHost{model});
    render(tester, "error");
    EXPECT_TRUE(rectNear(tester.findID("pane").frame(), {0, 59, 393, kSide}));
    // In the error state the whole card goes away, but the pane keeps its full 393 × 293 place.
    EXPECT_TRUE(shapes(tester).empty());
    EXPECT_FALSE(tester.findID("pane").findKind("Image"));

    model->state = State::processing();
    // The same tester is kept, so `settle()` is needed to rebuild the tree after the state
    // changes.
    tester.settle();
    render(tester, "processing");
    EXPECT_EQ(shapes(tester).size(), 3u);
    EXPECT_FALSE(tester.findID("pane").findKind("Image"));
    // Processing draws the three card shapes but neither an avatar nor a caption.
    EXPECT_FALSE(tester.findID("pane").findKind("Text"));
}

TEST_F(TranslationCharacterViewTest, RecordingShowsTheLowestLinesOfTheTranscript) {
    // The caption is as wide as the 290 frame, less the subtitle indent on both sides.
    // `captionArea` is a square of that side, centred on `kSquare`.
    const double caption = kSide - 3 - 2 * calvane::MovieComposer::subtitleIndent;
    const ui::Rect captionArea{kSquare.midX() - caption / 2, kSquare.midY() - caption / 2, caption, caption};
    // Three cases: a short text that fits, and two long texts, one in Latin and one in Cyrillic,
    // that overflow the band.
    for (const std::string& transcript : {std::string("hello kitty"), longTranscript, longRussianTranscript}) {
        SCOPED_TRACE(transcript.substr(0, 11));
        model->state = State::recording(transcript);
        ViewTester tester(PaneHost{model});
        const auto text = tester.findText(transcript);
        ASSERT_TRUE(text);
        EXPECT_LE(text.frame().width(), caption + 0.01);
        // The text's bottom is pinned to the caption area's bottom, so a long text grows upward
        // and its lowest lines stay in view.
        EXPECT_NEAR(text.frame().maxY(), captionArea.maxY(), 0.01) << "at the bottom of the caption area";
        EXPECT_NEAR(text.frame().midX(), captionArea.midX(), 0.01);
        EXPECT_EQ(text.textStyle().font, graphics::Font::system(22));
        EXPECT_TRUE(tester.findImage("avatar_human")) << "the avatar stays under the caption";
        const auto mask = tester.findID("pane").findKind("mask");
        // The mask is present in every recording case; it hides the part of a tall text above the
        // band.
        ASSERT_TRUE(mask);
        if (transcript != "hello kitty") {
            // Only the long transcripts are taller than the 48-point band, which is what makes the
            // mask cut them.
            EXPECT_GT(text.frame().height(), 48) << "taller than the band that shows";
            render(tester, transcript == longTranscript ? "recording_long_transcript" : "recording_long_transcript_ru");
        }
    }
    // Before the first transcript, and in pet mode: no caption.
    model->state = State::recording();
    // `recording()` with no transcript renders no Text anywhere in the pane.
    ViewTester silent(PaneHost{model});
    EXPECT_FALSE(silent.findID("pane").findKind("Text"));
}

TEST_F(TranslationCharacterViewTest, AWidthThatIsNotPositiveLeavesTheSizesAlone) {
    model->sizes = calvane::UISizes(111, 222);
    // 100 points leave nothing for the square between the two spacers: the frame's width of 0
    // is not written, the avatar's fixed 156 is.
    ViewTester tester(PaneHost{model, 100});
    EXPECT_DOUBLE_EQ(model->sizes.get().frame, 222);
    EXPECT_DOUBLE_EQ(model->sizes.get().hero, 156);
}

TEST_F(TranslationCharacterViewTest, SwitchingTheModeSwapsTheAvatarsWithTheirTransition) {
    ViewTester tester(PaneHost{model});
    // The mode is written inside a default animation, so the avatar swap runs as a transition
    // rather than a jump.
    ui::withDefaultAnimation([&] { model->mode = TranslationMode::pet; });
    tester.settle();
    // At 0.1 s both avatars are in the tree. The human one is marked as removing, and the pet one
    // is still faded (opacity below 1) and smaller than 156.
    tester.advance(0.1);
    const auto leaving = tester.findID("avatar-human");
    const auto arriving = tester.findID("avatar-pet");
    ASSERT_TRUE(leaving && arriving);
    EXPECT_TRUE(leaving.isRemoving());
    EXPECT_LT(arriving.findImage("avatar_pet").opacity(), 1);
    EXPECT_LT(arriving.findImage("avatar_pet").visualFrame().width(), 156);
    // After one more second the transition is over: the human avatar is gone and the pet one sits
    // at its full 156 square.
    tester.advance(1);
    EXPECT_FALSE(tester.findImage("avatar_human"));
    EXPECT_TRUE(rectNear(tester.findImage("avatar_pet").visualFrame(), {kSquare.midX() - 78, kSquare.midY() - 78, 156, 156}));
}

TEST_F(TranslationCharacterViewTest, TheCameraReplacesTheAvatarWhileIdleOrRecording) {
    // A lavfi `testsrc2` source at 320×240 and 15 fps gives the session a real camera that
    // produces frames.
    model->session = media::testing::sessionWithCamera("testsrc2=size=320x240:rate=15");
    model->cameraOn = true;
    model->session->startRunning();
    ViewTester tester(PaneHost{model});
    // Waits until the first frame has arrived, so that the camera view has a picture before the
    // layout is checked and the pixel is read.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return model->session->latestVideoFrame() != nullptr; }));
    tester.settle();
    render(tester, "idle_camera_on");
    const auto camera = tester.findID("camera");
    ASSERT_TRUE(camera);
    EXPECT_TRUE(rectNear(camera.frame(), kSquare.insetBy(1.5, 1.5)));
    // While the camera is on, the avatar image is replaced by the camera view, so the pane
    // contains no Image at all.
    EXPECT_FALSE(tester.findID("pane").findKind("Image"));
    // The picture shows in the frame, clipped to its rounded corners over black.
    const auto picture = tester.render(1);
    // The pixel at the square's centre is not black, which shows the camera picture is drawn there
    // and not just the black behind it.
    EXPECT_FALSE(testing::colorNear(testing::pixelAt(picture, {kSquare.midX(), kSquare.midY()}, 1),
                                    graphics::Color::black()));

    // Recording keeps the camera and lays the transcript's caption over it.
    model->state = State::recording(longTranscript);
    tester.settle();
    render(tester, "recording_camera_on_long_transcript");
    EXPECT_TRUE(tester.findID("camera"));
    EXPECT_TRUE(tester.findText(longTranscript));
}

TEST_F(TranslationCharacterViewTest, ReadyShowsTheResultMovieWhenThereIsAPlayer) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    media::testing::TemporaryDirectory folder;
    // A 320 × 320 one-second movie whose quadrants have different colours. Only `result.ui` is
    // used; the share URL names a file that is never created.
    media::testing::makeQuadrantMovie(folder / "result.mp4", 320, 320, 1, false);
    const AdvancedTranslationResult result{foundation::URL::fileURL(folder / "result.mp4"),
                                           foundation::URL::fileURL(folder / "share.mp4"), "hello", 1};
    model->state = State::ready(result);

    ViewTester withoutPlayer(PaneHost{model});
    EXPECT_FALSE(withoutPlayer.findID("result"));
    // Without a player, the ready state falls back to the three card shapes and shows no "result"
    // view.
    EXPECT_EQ(shapes(withoutPlayer).size(), 3u);

    model->player = std::make_shared<media::Player>(result.ui);
    ViewTester tester(PaneHost{model});
    // Waits until the player has decoded its first frame, so the render below shows the movie.
    ASSERT_TRUE(testing::runMainActorUntil([&] { return model->player->frameSource()->currentFrame() != nullptr; }));
    tester.settle();
    render(tester, "ready");
    const auto movie = tester.findID("result");
    ASSERT_TRUE(movie);
    EXPECT_TRUE(rectNear(movie.frame(), kSquare.insetBy(1.5, 1.5)));
    // The movie's top-left quadrant is red.
    EXPECT_TRUE(testing::colorNear(testing::pixelAt(tester.render(1), {kSquare.minX() + 60, kSquare.minY() + 60}, 1),
                                   graphics::Color::rgb255(255, 0, 0), 0.15));
}

}  // namespace
}  // namespace quimbel
