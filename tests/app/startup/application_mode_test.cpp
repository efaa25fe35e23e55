/*
 * Tests ApplicationMode::current against a table of cases. Each case sets the configuration, the
 * reported machine and OS version and a random source that always returns one fixed draw, then
 * checks both the mode chosen and the exact log lines. The cases show the rules: a forced basic
 * setting ends the choice at once. If both machine and OS are trusted the mode is advanced, if
 * neither is it is basic, and if only one is, the draw is compared with
 * BasicTranslationUnstableUserRatio.
 */
#include "startup/application_mode.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "foundation/logger.hpp"
#include "foundation/random_source.hpp"
#include "foundation/system_info.hpp"

namespace quimbel {
namespace {

// The draw scale for the ratio cases: with ratio 1, draw 2^53 − 1 gives basic and draw 2^53 gives
// advanced, and with ratio 0.5, draw 2^53 / 2 gives advanced, so a draw that lands exactly on the
// ratio's point counts as advanced.
constexpr std::uint64_t kTwoToThe53 = std::uint64_t{1} << 53;

// Hands out one chosen draw, again and again.
class FixedRandomSource final : public foundation::RandomSource {
public:
    explicit FixedRandomSource(std::uint64_t value) : value_(value) {}
    // Returns the same value on every call, so the outcome does not depend on how many draws the
    // code takes.
    std::uint64_t next() override { return value_; }

private:
    std::uint64_t value_;
};

struct ModeCase {
    const char* name;
    // Configuration keys and values as text, passed to registerConfig.
    std::map<std::string, std::string> config;
    std::string machine;
    // Compared as text with the entries of StableTranslationIOSVersions; 12 and 13 count as
    // trusted in these cases.
    long osVersion;
    std::uint64_t draw;
    ApplicationMode expected;
    // The exact messages in the ApplicationMode category, in order; one missing or extra line
    // fails the case.
    std::vector<std::string> log;
};

class ApplicationModeTest : public ::testing::TestWithParam<ModeCase> {
protected:
    // Puts back the real system info and random source, because both are shared by the whole
    // process.
    void TearDown() override {
        foundation::SystemInfo::resetForTesting();
        foundation::RandomSource::setShared(nullptr);
    }
};

TEST_P(ApplicationModeTest, ChoosesTheWorkflowAndLogsEachStep) {
    const auto& c = GetParam();
    testing::registerConfig(c.config);
    foundation::SystemInfo::overrideForTesting(c.machine, c.osVersion);
    foundation::RandomSource::setShared(std::make_shared<FixedRandomSource>(c.draw));
    // Created before current() runs, so it catches every line the choice writes.
    foundation::LogCapture capture;

    EXPECT_EQ(ApplicationMode::current(), c.expected);
    EXPECT_EQ(capture.messages("ApplicationMode"), c.log);
}

// Semicolon-separated lists: arm64 and x86_64 are the trusted machines and 12 and 13 the trusted
// OS versions.
const std::map<std::string, std::string> trusted{{"SupportedAdvancedTranslationDevices", "arm64;x86_64"},
                                                 {"StableTranslationIOSVersions", "12;13"}};

// Copies the base map and then lets each key in more replace or add an entry, so one case can
// change a single setting.
std::map<std::string, std::string> with(std::map<std::string, std::string> values,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [key, value] : more) values[key] = value;
    return values;
}

// The lambda names each generated test after the case's name field, so a failure points at its
// row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationModeTest,
    ::testing::Values(
        ModeCase{"ForcedBasicReadsNothingElse", with(trusted, {{"EnforceBasicTranslation", "true"}}), "x86_64", 12, 0,
                 ApplicationMode::basic, {"Using forced basic workflow"}},
        ModeCase{"DeviceAndOSTrusted", trusted, "x86_64", 12, 0, ApplicationMode::advanced,
                 {"Device: x86_64, weight: reliable", "OS: 12, weight: reliable", "Using advanced workflow"}},
        ModeCase{"NeitherTrusted", trusted, "riscv64", 11, 0, ApplicationMode::basic,
                 {"Device: riscv64, weight: unreliable", "OS: 11, weight: unreliable", "Using basic workflow"}},
        ModeCase{"ModelMatchesOnlyInItsExactCase", trusted, "X86_64", 11, 0, ApplicationMode::basic,
                 {"Device: X86_64, weight: unreliable", "OS: 11, weight: unreliable", "Using basic workflow"}},
        ModeCase{"ModelThatIsNotUTF8IsUnrecognized", with(trusted, {{"BasicTranslationUnstableUserRatio", "0"}}),
                 "x86\xff", 12, 0, ApplicationMode::advanced,
                 {"Device: unrecognized, weight: unreliable", "OS: 12, weight: reliable",
                  "Using advanced workflow per fraction"}},
        ModeCase{"OneTrustedWithRatioZeroNeverGivesBasic", with(trusted, {{"BasicTranslationUnstableUserRatio", "0"}}),
                 "x86_64", 11, 0, ApplicationMode::advanced,
                 {"Device: x86_64, weight: reliable", "OS: 11, weight: unreliable",
                  "Using advanced workflow per fraction"}},
        ModeCase{"OneTrustedWithRatioAboveOneAlwaysGivesBasic",
                 with(trusted, {{"BasicTranslationUnstableUserRatio", "1.5"}}), "x86_64", 11, kTwoToThe53,
                 ApplicationMode::basic,
                 {"Device: x86_64, weight: reliable", "OS: 11, weight: unreliable", "Using basic workflow per fraction"}},
        ModeCase{"RatioOneGivesBasicBelowTheTopDraw", with(trusted, {{"BasicTranslationUnstableUserRatio", "1"}}),
                 "riscv64", 13, kTwoToThe53 - 1, ApplicationMode::basic,
                 {"Device: riscv64, weight: unreliable", "OS: 13, weight: reliable", "Using basic workflow per fraction"}},
        ModeCase{"RatioOneGivesAdvancedOnTheTopDraw", with(trusted, {{"BasicTranslationUnstableUserRatio", "1"}}),
                 "riscv64", 13, kTwoToThe53, ApplicationMode::advanced,
                 {"Device: riscv64, weight: unreliable", "OS: 13, weight: reliable",
                  "Using advanced workflow per fraction"}},
        ModeCase{"HalfRatioSplitsTheDraws", with(trusted, {{"BasicTranslationUnstableUserRatio", "0.5"}}), "riscv64",
                 13, kTwoToThe53 / 2, ApplicationMode::advanced,
                 {"Device: riscv64, weight: unreliable", "OS: 13, weight: reliable",
                  "Using advanced workflow per fraction"}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quimbel
