// A picture shows in the colour it was made of wherever it is shown: the players and the camera
// preview read a picture's colour matrix and range as the export's compositor does.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/url.hpp"
#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"
#include "media/capture_preview_frames.hpp"
#include "media/capture_session.hpp"
#include "media/player.hpp"
#include "playback_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
using playback_test::runTool;
using playback_test::waitUntil;

// The clip's one colour, as the camera saw it.
const graphics::Color madeOf = graphics::Color::rgb255(200, 60, 40);

::testing::AssertionResult sameColour(const graphics::Color& shown, const graphics::Color& expected) {
    constexpr double tolerance = 3.0 / 255;
    if (std::abs(shown.red - expected.red) <= tolerance && std::abs(shown.green - expected.green) <= tolerance &&
        std::abs(shown.blue - expected.blue) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "shown (" << shown.red * 255 << ", " << shown.green * 255 << ", "
                                         << shown.blue * 255 << ")";
}

class PictureColourTest : public ::testing::Test {
protected:
    PictureColourTest() { fs::create_directories(folder); }
    ~PictureColourTest() override { fs::remove_all(folder); }

    // One second of one colour in full-range BT.709, as HD cameras and phones record, stored
    // without loss (so only the reading of the samples can change the colour).
    fs::path hdFullRangeClip() const {
        const fs::path clip = folder / "bt709-full.mp4";
        runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xC83C28:s=64x48:r=25:d=1,format=rgb24",
                 "-vf", "scale=out_color_matrix=bt709:out_range=full,format=yuv444p", "-color_range", "pc",
                 "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-c:v", "libx264", "-qp",
                 "0", clip.string()});
        return clip;
    }

    const fs::path folder = fs::temp_directory_path() / ("quimbel-colour-" + std::to_string(::getpid()));
};

TEST_F(PictureColourTest, AnHdFullRangeClipShowsItsColourInThePlayerAndTheCameraPreview) {
    const fs::path clip = hdFullRangeClip();

    media::Player player(foundation::URL::fileURL(clip));
    ASSERT_TRUE(waitUntil([&] { return player.frameSource()->currentFrame() != nullptr; }));
    EXPECT_TRUE(sameColour(player.frameSource()->currentFrame()->pixel(32, 24), madeOf)) << "the player";

    auto camera = media::CaptureDevice::open({media::DeviceFormat::file, clip.string()}, media::MediaType::video,
                                             media::CaptureDevicePosition::front);
    ASSERT_NE(camera, nullptr);
    auto session = std::make_shared<media::CaptureSession>();
    session->addInput(media::CaptureDeviceInput::make(camera));
    media::CapturePreviewFrames preview(session);
    session->startRunning();
    ASSERT_TRUE(waitUntil([&] { return preview.currentFrame() != nullptr; }));
    EXPECT_TRUE(sameColour(preview.currentFrame()->pixel(32, 24), madeOf)) << "the camera preview";
    session->stopRunning();
}

}  // namespace
