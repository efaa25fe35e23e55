#pragma once

// The main screen's surroundings, for the tests that show it: the shipped catalogue, vocabulary,
// pictures and sounds; a microphone from a test source; every permission granted; the
// reminders' settings and a notification centre of the test's own; virtual time.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "concurrency/main_actor.hpp"
#include "foundation/property_list.hpp"
#include "foundation/user_defaults.hpp"
#include "registry/registry.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "screen_test_support.hpp"
#include "simple_translation_fixtures.hpp"
#include "sys/user_notifications.hpp"

namespace quimbel::shell_test {

using simple_translation_test::BasicWorkflowEnvironment;

class MainScreenEnvironment {
public:
    MainScreenEnvironment() {
        env.home.copyResource("registry.json");
        env.home.copyResource("vocabulary.json");
        env.linkShippedResources();
        ::setenv("QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=320x240:rate=15", 1);
        ::setenv("QUIMBEL_CAMERA_BACK", "lavfi:testsrc2=size=320x240:rate=15", 1);
        common::sharedRegistry().registerService<foundation::PropertyListDictionary>(foundation::PropertyListDictionary{
            {"NotificationTitle", "Quimbel"},
            {"NotificationSound", "curious.wav"},
            {"NotificationDelayInterval", 3600.0},
            {"NotificationRescheduleInterval", 7 * 86400.0}});
        sys::UserNotificationCenter::Options options;
        options.storeFile = env.home.home() / "notifications.plist";
        options.desktopDelivery = false;
        options.userTimers = false;
        center = std::make_shared<sys::UserNotificationCenter>(options);
        sys::UserNotificationCenter::setCurrent(center);
        common::sharedRegistry().registerService<PushNotificationScheduler>(scheduler);
        foundation::UserDefaults::standard().set("onboarding_presented", true);
    }
    // The screen's reminder set-up may still run on the scheduler's actor (its coroutine holds
    // the scheduler): the centre goes once it has ended.
    ~MainScreenEnvironment() {
        EXPECT_TRUE(testing::runMainActorUntil([this] { return scheduler.use_count() <= 2; }, std::chrono::seconds(15)));
        sys::UserNotificationCenter::setCurrent(nullptr);
        concurrency::MainActor::shared().runUntilIdle();
        ::unsetenv("QUIMBEL_CAMERA_FRONT");
        ::unsetenv("QUIMBEL_CAMERA_BACK");
    }

    // The "origin" of the last event that carries one.
    std::string lastOrigin() const {
        const auto events = env.events->events();
        for (auto event = events.rbegin(); event != events.rend(); ++event) {
            if (!event->analyticsParams) continue;
            const auto origin = event->analyticsParams->find("origin");
            if (origin != event->analyticsParams->end()) return std::get<std::string>(origin->second);
        }
        return "";
    }
    long count(const std::string& name) const {
        const auto names = env.events->names();
        return std::count(names.begin(), names.end(), name);
    }

    BasicWorkflowEnvironment env;
    std::shared_ptr<sys::UserNotificationCenter> center;
    std::shared_ptr<PushNotificationScheduler> scheduler = std::make_shared<PushNotificationScheduler>();
    testing::LocaleScope locale{"en_US.UTF-8"};
};

}  // namespace quimbel::shell_test
