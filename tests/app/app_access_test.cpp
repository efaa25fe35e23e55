/*
 * Checks that AppAccess reports locked only when the bundle's short version string is text equal,
 * character for character, to the configured FeatureGateVersion.
 */
#include "app/app_access.hpp"

#include <gtest/gtest.h>

#include "app_test_support.hpp"

namespace quimbel {
namespace {

struct GateCase {
    const char* name;
    std::optional<foundation::PropertyListValue> version;
    std::string featureGateVersion;
    bool locked;
};

class WordingGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(WordingGateTest, LocksExactlyTheConfiguredVersion) {
    const auto& c = GetParam();
    // Gives each case its own data folder and bundle, removed when the case ends.
    testing::TemporaryAppHome home;
    foundation::PropertyListDictionary info;
    if (c.version) info["CFBundleShortVersionString"] = *c.version;
    home.writeInfo(info);
    testing::registerConfig({{"FeatureGateVersion", c.featureGateVersion}});
    // Registered only after the Info.plist and configuration are in place.
    common::sharedRegistry().registerService<AppAccess>(AppAccess{});

    EXPECT_EQ(AppAccess::locked(), c.locked);
}

// A trailing blank, a shorter version, a missing version with an empty gate and a version that is
// an integer all leave access unlocked.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordingGateTest,
    ::testing::Values(GateCase{"SameVersion", "1.0.0", "1.0.0", true},
                      GateCase{"OtherVersion", "1.0.0", "1.0.1", false},
                      GateCase{"TrailingBlank", "1.0.0", "1.0.0 ", false},
                      GateCase{"ShorterVersion", "1.0.0", "1.0", false},
                      GateCase{"NoVersionWithEmptyGate", std::nullopt, "", false},
                      GateCase{"VersionThatIsNotText", foundation::PropertyListValue(std::int64_t{1}), "1", false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbel
