/*
 * Tests the JSON key-name conversion both ways, encoding and decoding whole documents, and ISO
 * 8601 dates.
 */
#include "startup/json_coding.hpp"

#include <chrono>

#include <gtest/gtest.h>

namespace quimbel {
namespace {

TEST(JSONCodingTest, ConvertsMemberNamesBothWays) {
    // A run of capitals is kept together as one word ("myURLValue" gives "my_url_value"), and a
    // digit stays with the letters in front of it ("mp4File" gives "mp4_file").
    const std::vector<std::pair<std::string, std::string>> names{
        {"userID", "user_id"},       {"myURLValue", "my_url_value"}, {"launchCount", "launch_count"},
        {"count", "count"},          {"mp4File", "mp4_file"},        {"URL", "url"}};
    for (const auto& [camel, snake] : names) EXPECT_EQ(snakeCase(camel), snake) << camel;

    // Leading and trailing underscores are kept, a double underscore in the middle joins like a
    // single one, and a name of only underscores is left unchanged.
    const std::vector<std::pair<std::string, std::string>> decoded{
        {"user_id", "userId"}, {"_private_key", "_privateKey"}, {"trailing_", "trailing_"}, {"a__b", "aB"}, {"__", "__"}};
    for (const auto& [snake, camel] : decoded) EXPECT_EQ(camelCaseFromSnakeCase(snake), camel) << snake;

    const auto document = nlohmann::json::parse(R"({"launchCount": 2, "items": [{"emojiName": "happy"}]})");
    // Keys are renamed at every level, including inside arrays, and the output is compact with
    // keys in sorted order.
    EXPECT_EQ(JSONEncoder().encode(document), R"({"items":[{"emoji_name":"happy"}],"launch_count":2})");
    EXPECT_EQ(JSONDecoder().decode(R"({"launch_count": 2, "items": [{"emoji_name": "happy"}]})"),
              nlohmann::json::parse(R"({"launchCount": 2, "items": [{"emojiName": "happy"}]})"));
}

TEST(JSONCodingTest, ReadsAndWritesISO8601Dates) {
    using namespace std::chrono;
    const foundation::Date date = sys_days(year(2024) / 3 / 30) + hours(10) + minutes(30);
    EXPECT_EQ(JSONEncoder::encodeDate(date), "2024-03-30T10:30:00Z");
    EXPECT_EQ(JSONDecoder::decodeDate("2024-03-30T10:30:00Z"), date);
    // A +01:00 offset is the same moment as 10:30Z, so the decoder turns offsets into one instant.
    EXPECT_EQ(JSONDecoder::decodeDate("2024-03-30T11:30:00+01:00"), date);
    // Each string breaks one rule: no time, a day that does not exist, no zone, a one-digit offset
    // hour, a space instead of T, hour 24, or a signed year. Each must give nullopt.
    for (const char* bad : {"2024-03-30", "2024-02-30T10:30:00Z", "2024-03-30T10:30:00", "2024-03-30T10:30:00+1:00",
                            "2024-03-30 10:30:00Z", "2024-03-30T24:00:00Z", "+024-03-30T10:30:00Z"}) {
        EXPECT_EQ(JSONDecoder::decodeDate(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace quimbel
