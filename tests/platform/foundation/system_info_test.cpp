/*
 * Checks how SystemInfo turns os-release text into a major version, and how its test overrides
 * work. The override test first replaces both values, then only the version. It then resets, so
 * later tests in the same process see the real machine and version again.
 */
#include "foundation/system_info.hpp"

#include <gtest/gtest.h>

namespace {

using foundation::SystemInfo;

TEST(SystemInfo, OsMajorVersionIsTheLeadingNumberOfVersionId) {
    // Each case pairs os-release text with the expected result, which is the number leading
    // VERSION_ID's value after any quotes. For example, "22.04" gives 22 and '3.18.4' gives 3. A
    // missing, empty or non-numeric value gives nullopt, and so does a key that only ends in
    // VERSION_ID.
    const std::pair<const char*, std::optional<long>> cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", 12},
        {"NAME=Ubuntu\nVERSION_ID=\"22.04\"", 22},
        {"VERSION_ID='3.18.4'\n", 3},
        {"VERSION_ID=17\n", 17},
        {"NAME=Arch Linux\nBUILD_ID=rolling\n", std::nullopt},
        {"VERSION_ID=\n", std::nullopt},
        {"VERSION_ID=\"rolling\"\n", std::nullopt},
        {"OLD_VERSION_ID=5\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, major] : cases) EXPECT_EQ(SystemInfo::osReleaseMajorVersion(text), major) << text;
}

TEST(SystemInfo, TestsReplaceMachineAndVersion) {
    // The length argument keeps the trailing 0xff byte, so the machine name must round-trip as raw
    // bytes.
    const std::string machine("iPhone15,2\xff", 11);  // bytes, not necessarily UTF-8
    SystemInfo::overrideForTesting(machine, 16);
    EXPECT_EQ(SystemInfo::machine(), machine);
    EXPECT_EQ(SystemInfo::osMajorVersion(), 16);

    // A nullopt machine drops the earlier machine override, while the version becomes 17.
    SystemInfo::overrideForTesting(std::nullopt, 17);  // only the version
    EXPECT_NE(SystemInfo::machine(), machine);
    EXPECT_EQ(SystemInfo::osMajorVersion(), 17);

    SystemInfo::resetForTesting();
    EXPECT_FALSE(SystemInfo::machine().empty());
    EXPECT_GT(SystemInfo::osMajorVersion(), 0);
}

}  // namespace
