/*
 * Checks parseDeviceAddress. It splits a text at its first colon into a format and a url, and it
 * turns "none" into NoDevice. Anything else becomes a DeviceAddressError whose message quotes the
 * text, says what is wrong and lists the accepted forms.
 */
#include "media/device_address.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace media {
namespace {

// Only the first colon separates: "alsa:hw:1,0" keeps "hw:1,0" as its url, and a file path may
// itself hold a colon.
TEST(DeviceAddress, ParsesFormatAndUrlAtTheFirstColon) {
    struct Case {
        const char* text;
        DeviceFormat format;
        const char* url;
    };
    const Case cases[] = {
        {"v4l2:/dev/video0", DeviceFormat::v4l2, "/dev/video0"},
        {"pulse:default", DeviceFormat::pulse, "default"},
        {"alsa:hw:1,0", DeviceFormat::alsa, "hw:1,0"},
        {"lavfi:testsrc2=size=1280x720:rate=30", DeviceFormat::lavfi, "testsrc2=size=1280x720:rate=30"},
        {"file:/srv/media/speech.wav", DeviceFormat::file, "/srv/media/speech.wav"},
        {"file:/tmp/a:b.wav", DeviceFormat::file, "/tmp/a:b.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The result is compared as a whole variant, so both the alternative and its contents must
        // match.
        EXPECT_EQ(parseDeviceAddress(c.text), ParsedDevice(DeviceAddress{c.format, c.url}));
    }
    EXPECT_EQ(parseDeviceAddress("none"), ParsedDevice(NoDevice{}));
    EXPECT_EQ(deviceFormatName(DeviceFormat::lavfi), "lavfi");
}

// Formats and "none" are matched by case: "V4L2" is an unknown format, and "None" has no colon, so
// it counts as having no format.
TEST(DeviceAddress, ExplainsWhatIsWrong) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"", "is empty"},
        {"/dev/video0", "has no format"},
        {":/dev/video0", "has no format before the colon"},
        {"dshow:video=cam", "has an unknown format"},
        {"V4L2:/dev/video0", "has an unknown format"},
        {"None", "has no format"},
        {"pulse:", "has no url after the colon"},
        {"file:speech.wav", "names a file by a relative path"},
        // A file url can never turn into another of FFmpeg's protocols.
        {"file:http://example.com/speech.wav", "names a file by a relative path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto parsed = parseDeviceAddress(c.text);
        ASSERT_TRUE(std::holds_alternative<DeviceAddressError>(parsed));
        const std::string& message = std::get<DeviceAddressError>(parsed).message;
        // Each message begins with Device, the quoted text and the reason.
        EXPECT_THAT(message, testing::StartsWith("Device \"" + std::string(c.text) + "\" " + c.reason));
    }
    EXPECT_THAT(std::get<DeviceAddressError>(parseDeviceAddress("dshow:video=cam")).message,
                testing::EndsWith("expected \"none\" or format:url with format v4l2, pulse, alsa, lavfi or file"));
    using namespace std::string_view_literals;
    // The string_view literal keeps the NUL byte inside the text, so the parser sees a path with a
    // NUL in it and must reject it.
    EXPECT_TRUE(std::holds_alternative<DeviceAddressError>(parseDeviceAddress("file:/a\0b"sv)));
}

}  // namespace
}  // namespace media
