#pragma once

// Helpers shared by the tests of the app program: a temporary data folder and bundle, a
// configuration with chosen values, and a main actor driven until something has happened.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "clients/remote_config.hpp"
#include "concurrency/main_actor.hpp"
#include "config/config.hpp"
#include "config/default_config.hpp"
#include "foundation/bundle.hpp"
#include "foundation/property_list.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"
#include "sys/permissions.hpp"

namespace quimbel::testing {

// Configuration values as the remote configuration would hold them (text read five ways).
class FakeConfig final : public common::Config {
public:
    explicit FakeConfig(std::map<std::string, std::string> values = {}) : values_(std::move(values)) {}

    std::unique_ptr<const common::ConfigValue> operator[](std::string_view key) const override {
        auto found = values_.find(std::string(key));
        if (found == values_.end()) return common::makeConfigValue(clients::RemoteConfigValue());
        foundation::Data bytes(found->second.begin(), found->second.end());
        return common::makeConfigValue(clients::RemoteConfigValue(bytes, clients::RemoteConfigValue::Source::remote));
    }

private:
    std::map<std::string, std::string> values_;
};

inline void registerConfig(std::map<std::string, std::string> values) {
    common::sharedRegistry().registerService<common::Config>(std::make_shared<FakeConfig>(std::move(values)));
}

// A fresh data folder (QUIMBEL_HOME) with its own user defaults and permission store, and a
// bundle folder beside it whose Info.plist the test writes. Both go when the test ends.
class TemporaryAppHome {
public:
    explicit TemporaryAppHome(sys::PermissionPolicy permissions = sys::PermissionPolicy::deny) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("quimbel-") + test->test_suite_name() + "-" + test->name() + "-" +
                           std::to_string(::getpid());
        std::replace(name.begin(), name.end(), '/', '_');
        root_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(bundle());
        ::setenv("QUIMBEL_HOME", home().c_str(), 1);
        foundation::UserDefaults::resetStandard(home() / "preferences.plist");
        sys::PermissionStore::setShared(
            sys::PermissionStore(home() / "permissions.plist", sys::PermissionPolicies(permissions)));
        writeInfo({});
    }
    ~TemporaryAppHome() {
        foundation::Bundle::setMain(shippedResources());
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path home() const { return root_ / "home"; }
    std::filesystem::path bundle() const { return root_ / "bundle"; }

    // Writes the bundle's Info.plist and makes the bundle the main one.
    void writeInfo(const foundation::PropertyListDictionary& info) const {
        foundation::writePropertyList(bundle() / "Info.plist", info);
        foundation::Bundle::setMain(bundle());
    }
    // Copies a file of the shipped resources into the bundle.
    void copyResource(const std::string& name) const {
        std::filesystem::copy_file(shippedResources() / name, bundle() / name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static std::filesystem::path shippedResources() { return std::getenv("QUIMBEL_RESOURCES"); }

private:
    std::filesystem::path root_;
};

// Runs the main actor until `done` answers true; false when `timeout` passes first.
inline bool runMainActorUntil(const std::function<bool()>& done,
                              std::chrono::steady_clock::duration timeout = std::chrono::seconds(20)) {
    return concurrency::MainActor::shared().runUntil(done, timeout);
}

// Runs the main actor for a while (to see that nothing more happens).
inline void runMainActorFor(std::chrono::steady_clock::duration duration) {
    runMainActorUntil([] { return false; }, duration);
}

}  // namespace quimbel::testing
