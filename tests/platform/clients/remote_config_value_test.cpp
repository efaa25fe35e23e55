/*
 * Checks how a RemoteConfigValue built from raw bytes reads as text, boolean, 64-bit integer and
 * double, using a table of texts and their expected readings. Bytes that are not valid UTF-8 read
 * as empty text, while the raw bytes stay available through dataValue. A default-constructed value
 * has no source and no bytes.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "clients/remote_config.hpp"

namespace {

using clients::RemoteConfigValue;

// Wraps the text's bytes, unchanged, as a value from the remote source, so each reading starts
// from exactly the bytes the table lists.
RemoteConfigValue valueOf(const std::string& text) {
    return RemoteConfigValue(foundation::Data(text.begin(), text.end()), RemoteConfigValue::Source::remote);
}

struct Reading {
    std::string text;
    bool boolean;
    std::int64_t integer;
    double real;
};

// Integer readings saturate at these bounds: texts beyond the int64 range expect these limits
// rather than a wrapped value.
constexpr auto int64Max = std::numeric_limits<std::int64_t>::max();
constexpr auto int64Min = std::numeric_limits<std::int64_t>::min();

TEST(RemoteConfigValueTest, ReadsTextAsBooleanIntegerAndDouble) {
    // The rows fix the parsing rules. Leading whitespace and a sign are skipped, and reading stops
    // where a decimal number cannot continue ("1,5" gives 1, "2e" gives 2). The integer truncates
    // toward zero ("-3.99" gives -3). Hex, "nan" and "inf" read as 0. Numeric text is true only
    // when its integer reading is non-zero, so "0.25abc" and ".5" are false.
    const Reading readings[] = {
        {"true", true, 0, 0.0},
        {"YES", true, 0, 0.0},
        {"t", true, 0, 0.0},
        {"1", true, 1, 1.0},
        {"false", false, 0, 0.0},
        {"no", false, 0, 0.0},
        {"0", false, 0, 0.0},
        {"", false, 0, 0.0},
        {"  -007", true, -7, -7.0},
        {"\t+0005x", true, 5, 5.0},
        {"000", false, 0, 0.0},
        {"0.25abc", false, 0, 0.25},
        {"-3.99", true, -3, -3.99},
        {"+12.9e1 units", true, 129, 129.0},
        {"2e", true, 2, 2.0},
        {".5", false, 0, 0.5},
        {"abc", false, 0, 0.0},
        {"0x1F", false, 0, 0.0},
        {"nan", false, 0, 0.0},
        {"inf", false, 0, 0.0},
        {"1,5", true, 1, 1.0},
        {"1e999", true, int64Max, std::numeric_limits<double>::max()},
        {"-1e999", true, int64Min, -std::numeric_limits<double>::max()},
        {"9007199254740993", true, 9007199254740993, 9007199254740992.0},
        {"9223372036854775808", true, int64Max, 9223372036854775808.0},
        {"-9223372036854775808", true, int64Min, -9223372036854775808.0},
        {"-99999999999999999999", true, int64Min, -1e20},
    };
    for (const auto& reading : readings) {
        SCOPED_TRACE("text: \"" + reading.text + "\"");
        const RemoteConfigValue value = valueOf(reading.text);
        // The text round-trips byte for byte, with whitespace and trailing characters kept.
        EXPECT_EQ(value.stringValue(), reading.text);
        EXPECT_EQ(value.boolValue(), reading.boolean);
        EXPECT_EQ(value.intValue(), reading.integer);
        // EXPECT_DOUBLE_EQ allows a few units in the last place. "9007199254740993" lies above
        // 2^53, so its double is the nearest representable neighbour, while its integer stays
        // exact.
        EXPECT_DOUBLE_EQ(value.doubleValue(), reading.real);
    }
}

// Invalid UTF-8 gives empty text, so the boolean and integer readings fall back to false and 0.
TEST(RemoteConfigValueTest, BytesThatAreNotUTF8ReadAsEmptyText) {
    const foundation::Data invalid[] = {
        {0xFF, '1'},                 // not a lead byte
        {'1', 0xC3},                 // cut short
        {0xC0, 0xB1},                // overlong "1"
        {0xED, 0xA0, 0x80},          // a surrogate
        {0xF4, 0x90, 0x80, 0x80},    // beyond U+10FFFF
    };
    for (const auto& bytes : invalid) {
        const RemoteConfigValue value(bytes, RemoteConfigValue::Source::remote);
        EXPECT_EQ(value.stringValue(), "");
        EXPECT_FALSE(value.boolValue());
        EXPECT_EQ(value.intValue(), 0);
        EXPECT_EQ(value.dataValue(), bytes);
    }
    EXPECT_EQ(valueOf("caf\xC3\xA9 \xF0\x9F\x90\xB1").stringValue(), "caf\xC3\xA9 \xF0\x9F\x90\xB1");
}

// A default-constructed value has source none, and its readings are false and 0.
TEST(RemoteConfigValueTest, AKeyKnownNowhereHasNoBytes) {
    const RemoteConfigValue value;
    EXPECT_EQ(value.source(), RemoteConfigValue::Source::none);
    EXPECT_TRUE(value.dataValue().empty());
    EXPECT_FALSE(value.boolValue());
    EXPECT_EQ(value.doubleValue(), 0.0);
}

}  // namespace
