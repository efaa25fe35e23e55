#include "foundation/json_reading.hpp"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "test_support.hpp"

namespace {

using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;
using ::testing::ElementsAre;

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
        {"malformed before it is too deep", "[x" + nestedArrays(600), "not valid JSON"},
        {"cut short", "{\"a\": [1, 2", "not valid JSON"},
        {"not UTF-8", "\"caf\xe9\"", "not valid JSON"},
        {"a number beyond a double", "[1e999]", "not valid JSON"},
        {"text after the value", "{} {}", "not valid JSON"},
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

// The document is the one the JSON library reads from the same text, value for value.
TEST(JSONReading, BuildsTheSameDocumentAsTheLibrary) {
    const char* const texts[] = {
        R"({"EnforceBasicTranslation": true, "x": [{}, [], {"a": [1, -2, 3.5, 18446744073709551615]}],
            "text": "caf\u00e9 \"quoted\"\n", "none": null, "off": false, "nested": {"b": {"c": [[["deep"]]]}}})",
        R"({"twice": 1, "other": [], "twice": {"last": "wins"}})",
        R"([{"text": "Meow", "probability": 0.5}, {"text": "", "probability": 0}])",
        R"("only a string")",
        "-0.0",
        "[]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto document = foundation::parseJSON(text);
        EXPECT_EQ(document, nlohmann::json::parse(text));
        EXPECT_EQ(document.dump(), nlohmann::json::parse(text).dump());
    }
}

// The processor time this thread spends on the fastest of a few parses of `text`.
std::chrono::nanoseconds fastestParse(const std::string& text) {
    auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    auto fastest = std::chrono::nanoseconds::max();
    for (int run = 0; run < 5; ++run) {
        const auto start = threadTime();
        const auto document = foundation::parseJSON(text);
        fastest = std::min(fastest, threadTime() - start);
        EXPECT_TRUE(document.is_object());
    }
    return fastest;
}

std::string documentWithObjects(std::size_t count) {
    std::string text = R"({"EnforceBasicTranslation": true, "x": [{})";
    for (std::size_t i = 1; i < count; ++i) text += ",{}";
    return text + "]}";
}

// A list of many small objects is read in time linear in its length: four times the objects
// take about four times as long, and under eight times under any load (a parser that rescans the
// list whenever one of them ends takes sixteen times as long, and minutes for a 1 MiB document).
TEST(JSONReading, FourTimesTheObjectsTakeAboutFourTimesAsLong) {
    const auto shorter = fastestParse(documentWithObjects(10'000));
    const auto longer = fastestParse(documentWithObjects(40'000));
    EXPECT_LT(longer.count(), 8 * shorter.count())
        << "10,000 objects: " << shorter.count() << " ns, 40,000 objects: " << longer.count() << " ns";
}

// Files of the bundle are read up to the document limit; a larger one, or one that is no
// regular file, is an error line that names it, and gives no text.
TEST(JSONReading, ReadsDocumentFilesUpToTheLimit) {
    TemporaryDirectory folder;
    const auto atLimit = folder / "at_limit.json";
    const auto overLimit = folder / "over_limit.json";
    const auto fifo = folder / "fifo.json";
    const std::string document = R"({"assets": []})";
    const std::string padded = document + std::string(foundation::kMaximumJSONDocumentBytes - document.size(), ' ');
    writeFile(atLimit, padded);
    writeFile(overLimit, padded + " ");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    foundation::LogCapture log;
    EXPECT_EQ(foundation::readJSONDocumentFile(atLimit), padded);
    EXPECT_EQ(foundation::readJSONDocumentFile(overLimit), std::nullopt);
    EXPECT_EQ(foundation::readJSONDocumentFile(fifo), std::nullopt);
    EXPECT_THAT(log.messages(), ElementsAre("Ignoring the document " + overLimit.string() + ": larger than 1048576 bytes",
                                            "Ignoring the document " + fifo.string() + ": not a regular file"));
}

}  // namespace
