#include "foundation/json_reading.hpp"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string nestedArrays(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string nestedObjects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "0" + std::string(levels, '}');
}

// Text from outside is parsed as far as the nesting limit; deeper text is refused like text that
// is not JSON, before anything walks it.
TEST(JSONReading, RefusesMalformedAndTooDeeplyNestedText) {
    struct Case {
        const char* name;
        std::string text;
        const char* problem;  // nullptr: parsed
    };
    const Case cases[] = {
        {"512 nested arrays", nestedArrays(512), nullptr},
        {"511 arrays in an object", "{\"a\": " + nestedArrays(511) + "}", nullptr},
        {"513 nested arrays", nestedArrays(513), "nested deeper than 512 levels"},
        {"100,000 nested objects", nestedObjects(100'000), "nested deeper than 512 levels"},
        {"100,000 nested arrays cut short", std::string(100'000, '['), "nested deeper than 512 levels"},
        {"cut short", "{\"a\": [1, 2", "not valid JSON"},
        {"not UTF-8", "\"caf\xe9\"", "not valid JSON"},
        {"empty", "", "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto document = foundation::parseJSON(c.text);
            EXPECT_EQ(c.problem, nullptr) << "parsed";
            EXPECT_FALSE(document.dump().empty());
        } catch (const foundation::JSONReadingError& error) {
            ASSERT_NE(c.problem, nullptr) << error.what();
            EXPECT_TRUE(error.localizedDescription().starts_with(c.problem)) << error.what();
        }
    }
}

}  // namespace
