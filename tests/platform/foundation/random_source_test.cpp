/*
 * Tests for RandomSource and UUID. A scripted source replays fixed 64-bit draws, so uniform,
 * unitDouble and UUID generation can be checked against exact numbers, while the system source is
 * checked for filling all 64 bits. SharedRandomSourceTest installs a scripted source as the shared
 * one and puts the system source back in TearDown.
 */
#include "foundation/random_source.hpp"
#include "foundation/uuid.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;

// "XXXXXXXX-XXXX-4XXX-[89AB]XXX-XXXXXXXXXXXX" with upper-case hexadecimal digits.
bool isCanonicalVersionFour(const std::string& text) {
    // '_' stands for any upper-case hexadecimal digit and 'V' for one of 8, 9, A or B; every other
    // character must match exactly.
    const std::string shape = "________-____-4___-V___-____________";
    if (text.size() != shape.size()) return false;
    for (std::size_t index = 0; index < shape.size(); ++index) {
        char c = text[index];
        bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        bool variant = c == '8' || c == '9' || c == 'A' || c == 'B';
        bool fits = shape[index] == '_' ? hex : shape[index] == 'V' ? variant : c == shape[index];
        if (!fits) return false;
    }
    return true;
}

// Hands out the given draws in order and counts them.
class ScriptedRandomSource final : public foundation::RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<std::uint64_t> draws) : draws_(std::move(draws)) {}
    std::uint64_t next() override {
        // Throwing when the script runs out fails any case whose code draws more often than
        // expected.
        if (used_ >= draws_.size()) throw std::logic_error("script exhausted");
        return draws_[used_++];
    }
    std::size_t used() const { return used_; }

private:
    std::vector<std::uint64_t> draws_;
    std::size_t used_ = 0;
};

// Installs a scripted source as the shared one for one test.
class SharedRandomSourceTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedRandomSource> install(std::vector<std::uint64_t> draws) {
        auto source = std::make_shared<ScriptedRandomSource>(std::move(draws));
        foundation::RandomSource::setShared(source);
        return source;
    }
    // Passing nullptr puts the system source back, so a scripted source never reaches later tests.
    void TearDown() override { foundation::RandomSource::setShared(nullptr); }
};

struct UniformCase {
    std::uint64_t upper;
    std::vector<std::uint64_t> draws;
    std::uint64_t result;
    std::size_t drawsUsed;
};

TEST(RandomSource, UniformRedrawsWhatWouldBiasTheResult) {
    // The range is 0 to upper inclusive, and each result equals the accepted draw modulo upper +
    // 1, so for upper 9 the draw 123 gives 3. For upper kHalf, 2^64 mod (2^63 + 1) is 2^63 - 1, so
    // draws from 2^63 + 1 upward are redrawn: kHalf + 1 and kMax are, 7 is not.
    const UniformCase cases[] = {
        // 2^64 = 1 (mod 3): only the very last draw is redrawn.
        {2, {kMax, 5}, 2, 2},
        {2, {kMax - 1}, 2, 1},
        // For 2^63 + 1 outcomes almost half of all draws would fall into an incomplete cycle.
        {kHalf, {kHalf + 1, kMax, 7}, 7, 3},
        {kHalf, {kHalf}, kHalf, 1},
        {9, {123}, 3, 1},
        // Extremes: one outcome needs no draw; all 2^64 outcomes take the draw as it is.
        {0, {}, 0, 0},
        {kMax, {kMax}, kMax, 1},
    };
    for (const auto& item : cases) {
        ScriptedRandomSource source(item.draws);
        EXPECT_EQ(source.uniform(item.upper), item.result) << "upper " << item.upper;
        EXPECT_EQ(source.used(), item.drawsUsed) << "upper " << item.upper;
    }
}

TEST(RandomSource, UnitDoubleUsesTheTop53BitsAndStaysBelowOne) {
    // The result is the top 53 bits times 2^-53. kMax gives (2^53 - 1) / 2^53, 1 << 11 leaves
    // exactly 1 in the top 53 bits, and kHalf leaves 2^52.
    ScriptedRandomSource source({0, kMax, std::uint64_t{1} << 11, kHalf});
    EXPECT_EQ(source.unitDouble(), 0.0);
    EXPECT_EQ(source.unitDouble(), 1.0 - 0x1p-53);
    EXPECT_EQ(source.unitDouble(), 0x1p-53);
    EXPECT_EQ(source.unitDouble(), 0.5);
}

TEST(RandomSource, SystemSourceFillsAllSixtyFourBits) {
    foundation::SystemRandomSource source;
    std::uint64_t anySet = 0;
    std::uint64_t allSet = kMax;
    for (int draw = 0; draw < 64; ++draw) {
        auto value = source.next();
        anySet |= value;
        allSet &= value;
    }
    EXPECT_EQ(anySet, kMax);  // a bit never set in 64 draws has a chance of 2^-64
    EXPECT_EQ(allSet, 0u);
}

TEST_F(SharedRandomSourceTest, SharedSourceFollowsTheInstalledOne) {
    // The reference stays usable and follows whichever source is installed when it is called.
    auto& shared = foundation::RandomSource::shared();  // taken before the replacement
    auto scripted = install({41, 42});
    EXPECT_EQ(shared.next(), 41u);
    EXPECT_EQ(foundation::RandomSource::shared().next(), 42u);
    foundation::RandomSource::setShared(nullptr);
    EXPECT_NE(shared.next(), shared.next());  // the system source again
    EXPECT_EQ(scripted->used(), 2u);
}

TEST_F(SharedRandomSourceTest, UuidIsVersionFourInUpperCaseCanonicalText) {
    // Each UUID takes two draws whose bytes appear lowest first, so 0x0123456789ABCDEF gives EF CD
    // AB 89 67 45 23 01. The seventh byte's top four bits become 4, turning 23 into 43, and the
    // ninth byte's top two bits become binary 10, turning 10 into 90.
    install({0, 0, kMax, kMax, 0x0123456789ABCDEF, 0xFEDCBA9876543210});
    EXPECT_EQ(foundation::UUID().uuidString(), "00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(foundation::UUID().uuidString(), "FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF");
    EXPECT_EQ(foundation::UUID().uuidString(), "EFCDAB89-6745-4301-9032-547698BADCFE");

    foundation::RandomSource::setShared(nullptr);
    foundation::UUID first;
    foundation::UUID second;
    EXPECT_TRUE(isCanonicalVersionFour(first.uuidString())) << first.uuidString();
    // Lower-case text fails, since generated strings are upper case.
    EXPECT_FALSE(isCanonicalVersionFour("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    EXPECT_NE(first, second);
}

TEST(Uuid, ParsesEitherCaseAndRefusesOtherText) {
    auto parsed = foundation::UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(foundation::UUID::parse(parsed->uuidString()), parsed);

    // Each refused text breaks one rule: hyphens missing, a digit short or extra, a hyphen moved,
    // a non-hexadecimal digit, braces, or spaces for hyphens.
    for (const char* text : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                             "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",
                             "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "{621E1F8-C36C-495A-93FC-0C247A3E6E5}",
                             "E621E1F8 C36C 495A 93FC 0C247A3E6E5F"}) {
        EXPECT_FALSE(foundation::UUID::parse(text)) << text;
    }
}

}  // namespace
