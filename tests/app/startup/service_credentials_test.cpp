/*
 * Tests serviceCredentials, which reads keys in order through a reader function and gives nullopt
 * at the first key that is absent, empty or not text.
 */
#include "startup/service_credentials.hpp"

#include <gtest/gtest.h>

#include "foundation/logger.hpp"

namespace quimbel {
namespace {

TEST(ServiceCredentialsTest, StopsReadingAtTheFirstEmptyValue) {
    const foundation::PropertyListDictionary info{
        {"FirebaseAPIKey", ""}, {"FirebaseBundleID", "pro.velmorin.quimbel"}, {"TikTokAccessToken", "token"},
        {"TikTokAppleAppID", foundation::PropertyListValue(std::int64_t{42})}, {"TikTokAppID", "7"}};
    std::vector<std::string> reads;
    // Wraps infoText and records each key asked for, so the test can see where reading stopped.
    const std::function<std::string(const std::string&)> read = [&](const std::string& key) {
        reads.push_back(key);
        return infoText(info, key);
    };

    EXPECT_EQ(serviceCredentials(read, {"FirebaseAPIKey", "FirebaseBundleID"}), std::nullopt);
    // The first key is empty, so the second is never read.
    EXPECT_EQ(reads, std::vector<std::string>{"FirebaseAPIKey"});

    reads.clear();
    foundation::LogCapture log;
    EXPECT_EQ(serviceCredentials(read, {"TikTokAccessToken", "TikTokAppleAppID", "TikTokAppID"}), std::nullopt)
        << "a value that is not text counts as empty";
    // The number under the second key ends the reading, so the third key is never asked for.
    EXPECT_EQ(reads, (std::vector<std::string>{"TikTokAccessToken", "TikTokAppleAppID"}));

    EXPECT_EQ(serviceCredentials(read, {"AmplitudeAPIKey"}), std::nullopt) << "an absent key counts as empty";
    // All values present: the result lists them in the order of the keys.
    EXPECT_EQ(serviceCredentials(read, {"TikTokAccessToken", "TikTokAppID"}),
              (std::vector<std::string>{"token", "7"}));
    // Only the value of the wrong type is named, with the type it needs; an absent or empty one
    // is the deployment's choice of no service.
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Ignoring the Info value TikTokAppleAppID: it must be text"});
}

}  // namespace
}  // namespace quimbel
