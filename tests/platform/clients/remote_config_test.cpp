/*
 * Tests RemoteConfig, which reads defaults from a property list in a temporary main bundle and
 * remote JSON documents from the configured source or the QUIMBEL_REMOTE_CONFIG variable. On
 * activation, remote values shadow defaults, and a failed fetch reports an error code while
 * keeping the values activated before it. Each test gets its own directory as the main bundle. The
 * fetch helper blocks on the completion callback's exception_ptr, where null means success.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "clients/remote_config.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"

namespace {

namespace fs = std::filesystem;
using clients::RemoteConfig;
using clients::RemoteConfigError;
using clients::RemoteConfigValue;

class RemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep directories of parallel runs and tests apart.
        // Unsetting the variable keeps a value from the shell from feeding a remote document.
        directory_ = fs::temp_directory_path() / ("remote-config-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(directory_);
        foundation::Bundle::setMain(directory_);
        ::unsetenv("QUIMBEL_REMOTE_CONFIG");
    }
    void TearDown() override {
        // Points the main bundle back at the real resources when QUIMBEL_RESOURCES is set.
        // Otherwise it keeps pointing at the directory removed below.
        if (const char* resources = std::getenv("QUIMBEL_RESOURCES")) foundation::Bundle::setMain(resources);
        fs::remove_all(directory_);
    }

    fs::path write(const std::string& name, const std::string& contents) {
        const fs::path file = directory_ / name;
        // Binary mode writes the bytes as given, including the single Latin-1 byte one case relies
        // on.
        std::ofstream(file, std::ios::binary) << contents;
        return file;
    }

    // One key of each property-list kind. Shadowed is there to be replaced by a remote value.
    void writeDefaults() {
        using namespace std::chrono;
        foundation::PropertyListDictionary defaults{
            {"Text", "plain"},
            {"Flag", true},
            {"Off", false},
            {"Count", std::int64_t{42}},
            {"Ratio", 0.25},
            {"Whole", 2.0},
            {"Since", foundation::Date(sys_days(year(2024) / 1 / 2) + hours(3) + minutes(4) + seconds(5))},
            {"Bytes", foundation::Data{0x00, 0xFF}},
            {"List", foundation::PropertyListArray{"a", "b"}},
            {"Shadowed", "default"},
        };
        foundation::writePropertyList(directory_ / "Defaults.plist", foundation::PropertyListValue(defaults));
    }

    // Blocks until the completion runs, which may happen on another thread; the promise outlives
    // it because get() waits.
    static std::exception_ptr fetch(RemoteConfig& config) {
        std::promise<std::exception_ptr> done;
        auto finished = done.get_future();
        config.fetchAndActivate([&done](std::exception_ptr error) { done.set_value(error); });
        return finished.get();
    }

    // Non-RemoteConfigError exceptions map to -1, which matches no expected code.
    static int errorCode(std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const RemoteConfigError& failure) {
            return failure.code();
        } catch (...) {
            return -1;
        }
    }

    fs::path directory_;
};

TEST_F(RemoteConfigTest, DefaultsOfEveryKindReadAsText) {
    writeDefaults();
    RemoteConfig config({});
    config.setDefaults("Defaults");
    ASSERT_EQ(fetch(config), nullptr);

    struct Expected {
        const char* key;
        const char* text;
    };
    // Booleans read as true/false, the integer as 42, the real as 0.25, and the date as ISO 8601
    // UTC to the second.
    const Expected expected[] = {
        {"Text", "plain"}, {"Flag", "true"},  {"Off", "false"},
        {"Count", "42"},   {"Ratio", "0.25"}, {"Since", "2024-01-02T03:04:05Z"},
    };
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(config.configValue(key).stringValue(), text);
        EXPECT_EQ(config.configValue(key).source(), RemoteConfigValue::Source::defaultValue);
    }
    EXPECT_TRUE(config.configValue("Flag").boolValue());
    EXPECT_FALSE(config.configValue("Off").boolValue());
    EXPECT_EQ(config.configValue("Count").intValue(), 42);
    EXPECT_EQ(config.configValue("Whole").doubleValue(), 2.0);
    EXPECT_EQ(config.configValue("Bytes").dataValue(), (foundation::Data{0x00, 0xFF}));
    // An array gives no value: its source is none, exactly as for a key that is not there.
    EXPECT_EQ(config.configValue("List").source(), RemoteConfigValue::Source::none);
    EXPECT_EQ(config.configValue("Unknown").source(), RemoteConfigValue::Source::none);
}

TEST_F(RemoteConfigTest, MissingDefaultsAreLoggedAndLeaveEveryKeyEmpty) {
    // 100 000 nested arrays, far beyond the 512-level limit. The missing file logs the plain
    // message, while the deep one adds the nesting reason. In both cases the fetch itself still
    // succeeds.
    std::string deep = "<plist version=\"1.0\"><dict><key>Text</key>";
    for (int i = 0; i < 100'000; ++i) deep += "<array>";
    write("Deep.plist", deep);
    for (const auto& [name, message] : {std::pair<std::string, std::string>{"Nowhere", ""},
                                        {"Deep", ": values nested deeper than 512 levels"}}) {
        SCOPED_TRACE(name);
        foundation::LogCapture capture;
        RemoteConfig config({});
        config.setDefaults(name);
        ASSERT_EQ(fetch(config), nullptr);
        EXPECT_TRUE(capture.contains("Could not read the configuration defaults " + name + ".plist" + message))
            << testing::PrintToString(capture.messages());
        EXPECT_EQ(config.configValue("Text").source(), RemoteConfigValue::Source::none);
    }
}

TEST_F(RemoteConfigTest, ActivatedRemoteValuesComeBeforeTheDefaults) {
    writeDefaults();
    // Mixes a shadowing string, numbers, a boolean, a null, a nested object and an integer too big
    // for 64 bits.
    const fs::path document = write("remote.json", R"({
        "Shadowed": "remote", "Count": 7, "Ratio": 0.5, "Flag": false, "Text": null,
        "Nested": {"a": [1, 2]}, "Big": 12345678901234567890
    })");
    ::setenv("QUIMBEL_REMOTE_CONFIG", document.c_str(), 1);
    RemoteConfig config({});
    config.setDefaults("Defaults");
    ASSERT_EQ(fetch(config), nullptr);

    EXPECT_EQ(config.configValue("Shadowed").stringValue(), "remote");
    EXPECT_EQ(config.configValue("Shadowed").source(), RemoteConfigValue::Source::remote);
    EXPECT_EQ(config.configValue("Count").intValue(), 7);
    EXPECT_EQ(config.configValue("Ratio").stringValue(), "0.5");
    EXPECT_EQ(config.configValue("Flag").stringValue(), "false");
    // A remote null does not shadow the default, so "plain" still shows.
    EXPECT_EQ(config.configValue("Text").stringValue(), "plain");  // null: the default shows
    // Nested values read back as compact JSON text, with the whitespace gone.
    EXPECT_EQ(config.configValue("Nested").stringValue(), R"({"a":[1,2]})");
    // The oversized integer keeps its digits exactly instead of being rounded through a double.
    EXPECT_EQ(config.configValue("Big").stringValue(), "12345678901234567890");
}

TEST_F(RemoteConfigTest, SourcesAreFilesFileAddressesOrNothing) {
    const fs::path document = write("remote.json", R"({"Key": "value"})");
    RemoteConfig fromPath({.source = document.string()});
    ASSERT_EQ(fetch(fromPath), nullptr);
    EXPECT_EQ(fromPath.configValue("Key").stringValue(), "value");

    RemoteConfig fromFileURL({.source = "file://" + document.string()});
    ASSERT_EQ(fetch(fromFileURL), nullptr);
    EXPECT_EQ(fromFileURL.configValue("Key").stringValue(), "value");

    // With no source, activation succeeds and leaves only the defaults.
    ::setenv("QUIMBEL_REMOTE_CONFIG", document.c_str(), 1);
    // With no source option, the variable names the document.
    RemoteConfig fromEnvironment({});
    ASSERT_EQ(fetch(fromEnvironment), nullptr);
    EXPECT_EQ(fromEnvironment.configValue("Key").stringValue(), "value");
    ::setenv("QUIMBEL_REMOTE_CONFIG", "", 1);
    // An empty variable activates no remote values: unlike a failed fetch, it drops the "Key"
    // activated before.
    ASSERT_EQ(fetch(fromEnvironment), nullptr);
    EXPECT_EQ(fromEnvironment.configValue("Key").source(), RemoteConfigValue::Source::none);
}

TEST_F(RemoteConfigTest, AFailedFetchThrowsAndKeepsTheActivatedValues) {
    const fs::path good = write("good.json", R"({"Key": "kept"})");
    struct Case {
        std::string source;
        int code;
    };
    const fs::path fifo = directory_ / "fifo.json";
    // A FIFO with no writer would block a plain read. The 10 s wait below checks that the fetch
    // returns anyway.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Both 100 000 and 512 levels are invalid. The fifo, the string of 1<<20 (1 048 576) bytes, a
    // missing file, a directory and an ftp address are unreadable sources, so size is refused
    // before parsing. Truncated JSON, a top-level array and the non-UTF-8 byte 0xE9 are invalid
    // documents.
    const Case failures[] = {
        {write("deep.json", R"({"Key": )" + std::string(100'000, '[') + std::string(100'000, ']') + "}").string(),
         RemoteConfigError::invalidDocument},
        {write("deeper.json", R"({"Key": )" + std::string(512, '[') + std::string(512, ']') + "}").string(),
         RemoteConfigError::invalidDocument},
        {fifo.string(), RemoteConfigError::unreadableSource},
        {write("large.json", R"({"Key": ")" + std::string(1 << 20, 'x') + R"("})").string(),
         RemoteConfigError::unreadableSource},
        {write("broken.json", R"({"Key": )").string(), RemoteConfigError::invalidDocument},
        {write("list.json", R"(["Key"])").string(), RemoteConfigError::invalidDocument},
        {write("latin1.json", "{\"Key\": \"caf\xE9\"}").string(), RemoteConfigError::invalidDocument},
        {(directory_ / "missing.json").string(), RemoteConfigError::unreadableSource},
        {directory_.string(), RemoteConfigError::unreadableSource},
        {"ftp://example.com/config.json", RemoteConfigError::unreadableSource},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.source);
        ::setenv("QUIMBEL_REMOTE_CONFIG", good.c_str(), 1);
        RemoteConfig config({});
        ASSERT_EQ(fetch(config), nullptr);
        ::setenv("QUIMBEL_REMOTE_CONFIG", failure.source.c_str(), 1);
        std::promise<std::exception_ptr> done;
        auto finished = done.get_future();
        config.fetchAndActivate([&done](std::exception_ptr error) { done.set_value(error); });
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the fetch waits";
        EXPECT_EQ(errorCode(finished.get()), failure.code);
        EXPECT_EQ(config.configValue("Key").stringValue(), "kept");
    }

    // Values nested up to the limit are kept, as their JSON text.
    const std::string deepest = std::string(511, '[') + std::string(511, ']');
    ::setenv("QUIMBEL_REMOTE_CONFIG", write("deepest.json", R"({"Key": )" + deepest + "}").c_str(), 1);
    // The object counts as one level: 511 arrays inside it make 512 levels and are accepted, while
    // 512 arrays make 513 and fail above.
    RemoteConfig config({});
    ASSERT_EQ(fetch(config), nullptr);
    // The accepted value reads back as its compact JSON text, equal to the bracket string.
    EXPECT_EQ(config.configValue("Key").stringValue(), deepest);
}

}  // namespace
