#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "capture/ffmpeg.hpp"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using media::capture::FramePtr;

// A picture of one grey in `format`, `width` × `height`.
FramePtr greyFrame(AVPixelFormat format, int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    const bool yuv = format == AV_PIX_FMT_YUV420P;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = yuv && plane > 0 ? (height + 1) / 2 : height;
        const std::uint8_t value = yuv && plane > 0 ? 128 : (yuv ? 126 : 128);
        std::memset(frame->data[plane], value, static_cast<std::size_t>(frame->linesize[plane]) * rows);
    }
    return frame;
}

// The conversion fills the caller's rows and nothing after them: libswscale's vector code writes
// whole blocks past the end of rows of some widths, which once ran over the end of a 1080 × 1080
// player picture and broke the heap.
TEST(BgraConversionTest, WritesEveryPixelAndNothingPastTheLastRow) {
    struct Case {
        AVPixelFormat format;
        int width;
        int height;
    };
    for (const Case& test : {Case{AV_PIX_FMT_YUV420P, 1080, 16}, Case{AV_PIX_FMT_YUV420P, 720, 16},
                             Case{AV_PIX_FMT_YUV420P, 173, 97}, Case{AV_PIX_FMT_YUV420P, 1282, 10},
                             Case{AV_PIX_FMT_RGB24, 1080, 16}, Case{AV_PIX_FMT_RGB24, 173, 97}}) {
        SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(test.format) << " " << test.width << "x" << test.height);
        const FramePtr frame = greyFrame(test.format, test.width, test.height);
        media::capture::ScalerPtr scaler;
        SwsContext* converter = media::capture::bgraConverter(scaler, *frame);
        ASSERT_NE(converter, nullptr);

        constexpr std::uint8_t kUntouched = 0x5a;
        constexpr std::size_t kGuard = 256;
        const int stride = test.width * 4;  // rows without room to spare, as cairo makes them
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * test.height + kGuard, kUntouched);
        media::capture::convertToBGRA(converter, *frame, pixels.data(), stride);

        int wrongPixels = 0;
        for (std::size_t at = 0; at + kGuard < pixels.size(); at += 4) {
            const bool grey = std::abs(pixels[at] - 128) < 8 && std::abs(pixels[at + 1] - 128) < 8 &&
                              std::abs(pixels[at + 2] - 128) < 8 && pixels[at + 3] == 255;
            if (!grey) ++wrongPixels;
        }
        EXPECT_EQ(wrongPixels, 0);
        std::size_t touched = 0;
        for (std::size_t at = pixels.size() - kGuard; at < pixels.size(); ++at) touched += pixels[at] != kUntouched;
        EXPECT_EQ(touched, 0u) << "bytes written past the last row";
    }
}

}  // namespace
