// The capture session's live picture as a frame source, with a lavfi graph for the camera.
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"
#include "media/capture_preview_frames.hpp"
#include "media/capture_session.hpp"
#include "camera_fixtures.hpp"

namespace {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& done, std::chrono::steady_clock::duration timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

using media::testing::sessionWithCamera;

TEST(CapturePreviewFramesTest, EachNewPictureBecomesOneBitmapAndObserversHearOfItOnTheReadingThread) {
    auto session = sessionWithCamera("color=c=red:size=64x48:rate=15");
    media::CapturePreviewFrames frames(session);
    EXPECT_EQ(frames.currentFrame(), nullptr) << "nothing before the session runs";

    std::atomic<int> told{0};
    std::atomic<bool> toldOnThisThread{false};
    const auto testThread = std::this_thread::get_id();
    auto observation = frames.observeFrames([&] {
        ++told;
        if (std::this_thread::get_id() == testThread) toldOnThisThread = true;
    });
    session->startRunning();
    ASSERT_TRUE(waitUntil([&] { return frames.currentFrame() != nullptr; }));
    EXPECT_GT(told, 0);
    EXPECT_FALSE(toldOnThisThread);

    // Two draws of one picture share its bitmap. The camera may deliver between them: look for
    // a moment in which the session kept the same picture throughout.
    std::shared_ptr<const graphics::Bitmap> first;
    ASSERT_TRUE(waitUntil([&] {
        auto before = session->latestVideoFrame();
        first = frames.currentFrame();
        auto again = frames.currentFrame();
        return before == session->latestVideoFrame() && again == first;
    }));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), 64);
    EXPECT_EQ(first->height(), 48);
    const auto colour = first->pixel(32, 24);
    EXPECT_GT(colour.red, 0.9);
    EXPECT_LT(colour.green, 0.1);
    EXPECT_LT(colour.blue, 0.1);
    EXPECT_DOUBLE_EQ(colour.alpha, 1.0);

    // A new picture gives a new bitmap.
    const auto shown = session->latestVideoFrame();
    ASSERT_TRUE(waitUntil([&] { return session->latestVideoFrame() != shown; }));
    EXPECT_NE(frames.currentFrame(), first);

    // An ended observation hears nothing more (one call may have been on its way).
    observation.cancel();
    std::this_thread::sleep_for(150ms);
    const int afterCancel = told;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(told, afterCancel);

    // Stopping takes the picture away, and says so, so that a preview redraws without it.
    std::atomic<bool> toldOfTheStop{false};
    auto watching = frames.observeFrames([&] {
        if (std::this_thread::get_id() == testThread) toldOfTheStop = true;
    });
    session->stopRunning();
    EXPECT_EQ(frames.currentFrame(), nullptr) << "a stopped session shows nothing";
    EXPECT_TRUE(toldOfTheStop);
}

}  // namespace
