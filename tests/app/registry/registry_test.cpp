/*
 * Checks common::typeName and the Registry built on it. The registry files each service under the
 * printed name of the type it is registered as. An object service comes back as the same shared
 * pointer each time; a value service comes back as a copy. Registering again replaces the entry.
 * Resolving a type nobody registered, or a different type whose printed name is the same, ends the
 * process with a message naming the type, and the death tests check those messages.
 */
#include "registry/registry.hpp"

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Registers, under its own anonymous-namespace Probe, a value whose type prints as
// {anonymous}::Probe, exactly as this file's Probe does.
void registerOtherProbe(common::Registry& registry);

namespace probes {

class DeviceVolume {
public:
    virtual ~DeviceVolume() = default;
    virtual float level() const = 0;
};

class VolumeControl : public DeviceVolume {
public:
    explicit VolumeControl(float level) : level_(level) {}
    float level() const override { return level_; }

private:
    float level_;
};

struct AppAccess {
    std::string version;
};

}  // namespace probes

namespace {

// Holds an int where the Probe of other_probe.cpp holds a string, so resolving this type from that
// entry must stop rather than read the wrong type.
struct Probe {
    int number = 0;
};

using common::Registry;
using probes::AppAccess;
using probes::DeviceVolume;
using probes::VolumeControl;

TEST(TypeNameTest, NamesAreQualifiedAndComplete) {
    EXPECT_EQ(common::typeName<int>(), "int");
    EXPECT_EQ(common::typeName<probes::DeviceVolume>(), "probes::DeviceVolume");
    // Array types keep their bound and are printed with a space before it.
    EXPECT_EQ(common::typeName<int[3]>(), "int [3]");
    using Dictionary = std::map<std::string, int>;
    // Only the prefix is pinned, so the spelling of map's defaulted template arguments is left
    // open.
    EXPECT_TRUE(common::typeName<Dictionary>().starts_with("std::map<")) << common::typeName<Dictionary>();
    // The interface and its implementation get different keys; the death test below depends on
    // this.
    EXPECT_NE(common::typeName<probes::DeviceVolume>(), common::typeName<probes::VolumeControl>());
}

TEST(RegistryTest, ObjectServiceIsTheOneObjectFiledUnderItsInterface) {
    Registry registry;
    auto control = std::make_shared<VolumeControl>(0.5f);
    registry.registerService<DeviceVolume>(control);

    auto first = registry.resolve<DeviceVolume>();
    auto second = registry.resolve<DeviceVolume>();
    EXPECT_EQ(first.get(), control.get());
    // Both lookups return the same shared pointer, so there is one object and not one per resolve.
    EXPECT_EQ(first, second);
    EXPECT_FLOAT_EQ(first->level(), 0.5f);
}

TEST(RegistryTest, ValueServiceIsHandedOutAsCopies) {
    Registry registry;
    registry.registerService<AppAccess>(AppAccess{"1.0.0"});

    // For a value service, resolve returns a copy, so changing it leaves the filed value
    // untouched.
    AppAccess copy = registry.resolve<AppAccess>();
    copy.version = "changed";
    EXPECT_EQ(registry.resolve<AppAccess>().version, "1.0.0");
}

TEST(RegistryTest, RegisteringAgainReplacesTheEntry) {
    Registry registry;
    auto first = std::make_shared<VolumeControl>(0.1f);
    std::weak_ptr<VolumeControl> firstAlive = first;
    registry.registerService<DeviceVolume>(std::move(first));
    registry.registerService<DeviceVolume>(std::make_shared<VolumeControl>(0.9f));
    registry.registerService<AppAccess>(AppAccess{"1"});
    registry.registerService<AppAccess>(AppAccess{"2"});

    EXPECT_FLOAT_EQ(registry.resolve<DeviceVolume>()->level(), 0.9f);
    // Since first was moved in, the registry held the only reference, and replacing the entry
    // destroyed the old object.
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(registry.resolve<AppAccess>().version, "2");
}

TEST(RegistryTest, SharedRegistryIsOneInstanceForEveryThread) {
    // sharedRegistry is one process-wide instance, so this registration stays there for any later
    // test in the same process.
    common::sharedRegistry().registerService<AppAccess>(AppAccess{"shared"});
    std::vector<std::string> seen(4);
    std::vector<std::thread> readers;
    for (auto& slot : seen) {
        // Four threads resolve at the same time; each writes only its own slot, so seen needs no
        // lock.
        readers.emplace_back([&slot] { slot = common::sharedRegistry().resolve<AppAccess>().version; });
    }
    for (auto& reader : readers) reader.join();
    for (const auto& version : seen) EXPECT_EQ(version, "shared");
}

using RegistryDeathTest = ::testing::Test;

TEST_F(RegistryDeathTest, ResolvingAMissingServiceStopsNamingTheType) {
    Registry registry;
    // EXPECT_DEATH runs the statement in a child process and matches what it writes to stderr
    // against the pattern.
    EXPECT_DEATH(registry.resolve<AppAccess>(), "no service is registered as probes::AppAccess");
}

TEST_F(RegistryDeathTest, ServiceFiledUnderAnInterfaceIsNotFoundAsItsClass) {
    Registry registry;
    registry.registerService<DeviceVolume>(std::make_shared<VolumeControl>(1.0f));
    EXPECT_DEATH(registry.resolve<VolumeControl>(), "no service is registered as probes::VolumeControl");
}

TEST_F(RegistryDeathTest, EntryHoldingAnotherTypeOfTheSameNameStops) {
    // Types in anonymous namespaces of two files print alike: the key matches, the value does not.
    Registry registry;
    registerOtherProbe(registry);
    // The braces are escaped because the death-test pattern is a regular expression.
    EXPECT_DEATH(registry.resolve<Probe>(), "registered as \\{anonymous\\}::Probe is not a");
}

}  // namespace
