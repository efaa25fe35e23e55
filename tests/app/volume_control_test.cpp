/*
 * Checks that VolumeControl raises the output to the requested level only while EnableMaxVolume
 * reads as true. The off spellings and a missing key leave the level at 0.25. Once the switch is
 * on, every call raises the level again, even after it was lowered in between.
 */
#include "app/device_volume.hpp"

#include <gtest/gtest.h>

#include "app_test_support.hpp"

namespace quimbel {
namespace {

TEST(VolumeControlTest, RaisesTheAppsVolumeOnlyWhileTheSwitchIsOn) {
    media::OutputVolume output(false);
    output.setVolume(0.25f);
    VolumeControl control(output);

    for (const char* off : {"false", "NO", "0"}) {
        testing::registerConfig({{"EnableMaxVolume", off}});
        control.setVolume(1.0f);
        EXPECT_FLOAT_EQ(output.volume(), 0.25f) << off;
    }
    testing::registerConfig({});
    control.setVolume(1.0f);
    EXPECT_FLOAT_EQ(output.volume(), 0.25f) << "absent";

    testing::registerConfig({{"EnableMaxVolume", "YES"}});
    control.setVolume(1.0f);
    EXPECT_FLOAT_EQ(output.volume(), 1.0f);
    output.setVolume(0.5f);  // the user turned it down between two sounds
    control.setVolume(1.0f);
    EXPECT_FLOAT_EQ(output.volume(), 1.0f);
}

}  // namespace
}  // namespace quimbel
