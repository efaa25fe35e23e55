/*
 * Checks DefaultConfig built from the shipped "ConfigDefaults" and, when present, a remote JSON
 * document named by the QUIMBEL_REMOTE_CONFIG environment variable. createConfig runs the creation
 * coroutine on the shared pool and blocks on its future, so an error thrown during creation
 * surfaces from get(). The fixture clears the variable before and after each test and deletes any
 * document it wrote.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "clients/remote_config.hpp"
#include "concurrency/actor.hpp"
#include "config/default_config.hpp"

namespace {

namespace fs = std::filesystem;

std::shared_ptr<common::DefaultConfig> createConfig(std::optional<std::string> plist) {
    auto creation = common::DefaultConfig::create(std::move(plist));
    // use_future turns the coroutine's result or exception into a std::future; get() blocks and
    // rethrows any exception.
    return asio::co_spawn(concurrency::sharedPool(), std::move(creation), asio::use_future).get();
}

class DefaultConfigTest : public ::testing::Test {
protected:
    // Clearing the variable makes every test that skips useRemoteDocument read the defaults alone.
    void SetUp() override { ::unsetenv("QUIMBEL_REMOTE_CONFIG"); }
    void TearDown() override {
        ::unsetenv("QUIMBEL_REMOTE_CONFIG");
        if (!document_.empty()) fs::remove(document_);
    }

    void useRemoteDocument(const std::string& json) {
        // A per-process file name keeps parallel runs from overwriting each other's document.
        document_ = fs::temp_directory_path() / ("default-config-" + std::to_string(::getpid()) + ".json");
        std::ofstream(document_) << json;
        ::setenv("QUIMBEL_REMOTE_CONFIG", document_.c_str(), 1);
    }

    fs::path document_;
};

TEST_F(DefaultConfigTest, ShippedDefaultsChooseTheAdvancedWorkflowOnThisMachineKind) {
    auto config = createConfig("ConfigDefaults");
    EXPECT_FALSE(config->enforceBasicTranslation());
    EXPECT_EQ(config->supportedAdvancedTranslationDevices(), (std::vector<std::string>{"x86_64", "aarch64"}));
    EXPECT_EQ(config->stableTranslationIOSVersions(), (std::vector<std::int64_t>{12, 13}));
    EXPECT_DOUBLE_EQ(config->basicTranslationUnstableUserRatio(), 0.5);
    EXPECT_TRUE(config->enableMaxVolume());
    EXPECT_NE(config->weekendNotificationText().find('\n'), std::string::npos);
    EXPECT_EQ(config->weekendNotificationText().find("\\n"), std::string::npos);
    // The raw value keeps the text "false", while the accessor above reads it as a switch.
    EXPECT_EQ((*config)["EnforceBasicTranslation"]->stringValue(), "false");
}

TEST_F(DefaultConfigTest, RemoteValuesOverrideTheDefaultsKeyByKey) {
    useRemoteDocument(R"({"EnforceBasicTranslation": true, "FeatureGateVersion": "1.0.0"})");
    auto config = createConfig("ConfigDefaults");
    EXPECT_TRUE(config->enforceBasicTranslation());
    EXPECT_EQ(config->featureGateVersion(), "1.0.0");
    // Keys the remote document leaves out keep their default values.
    EXPECT_EQ(config->stableTranslationIOSVersions(), (std::vector<std::int64_t>{12, 13}));
}

TEST_F(DefaultConfigTest, AFailedFirstFetchThrowsTheClientsError) {
    useRemoteDocument("not json");
    // An unparseable document makes creation throw rather than fall back to the defaults.
    EXPECT_THROW(createConfig("ConfigDefaults"), clients::RemoteConfigError);
}

}  // namespace
