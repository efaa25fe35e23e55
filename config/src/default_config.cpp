/*
 * Bridges the shared remote-configuration client to the Config interface. ClientValue owns one
 * client value and forwards each typed read to it, and DefaultConfig asks the client for a key on
 * every subscript. create sets the defaults, then suspends on a checked continuation until the
 * client's fetch-and-activate completion resumes it, normally or by throwing.
 */
#include "config/default_config.hpp"

#include "concurrency/continuation.hpp"

namespace common {

namespace {

class ClientValue final : public ConfigValue {
public:
    explicit ClientValue(clients::RemoteConfigValue value) : value_(std::move(value)) {}
    bool boolValue() const override { return value_.boolValue(); }
    std::string stringValue() const override { return value_.stringValue(); }
    std::int64_t intValue() const override { return value_.intValue(); }
    double doubleValue() const override { return value_.doubleValue(); }
    foundation::Data dataValue() const override { return value_.dataValue(); }

private:
    // Held by value, so the wrapper outlives the lookup that produced it.
    clients::RemoteConfigValue value_;
};

}  // namespace

std::unique_ptr<const ConfigValue> makeConfigValue(clients::RemoteConfigValue value) {
    return std::make_unique<ClientValue>(std::move(value));
}

asio::awaitable<std::shared_ptr<DefaultConfig>> DefaultConfig::create(std::optional<std::string> plist) {
    clients::RemoteConfig& client = clients::RemoteConfig::shared();
    if (plist) client.setDefaults(*plist);

    // The client's completion resumes the waiting coroutine: the error is rethrown from the
    // co_await below when one is given, and otherwise the coroutine continues.
    auto fetch = [&client](concurrency::CheckedContinuation<void> continuation) {
        client.fetchAndActivate([continuation](std::exception_ptr error) {
            if (error) {
                continuation.resumeThrowing(error);
            } else {
                continuation.resume();
            }
        });
    };
    auto fetched = concurrency::withCheckedContinuation<void>(std::move(fetch));
    co_await std::move(fetched);
    // Reached only after a successful fetch; the config keeps a reference to the shared client
    // rather than its own copy.
    co_return std::shared_ptr<DefaultConfig>(new DefaultConfig(client));
}

std::shared_ptr<DefaultConfig> DefaultConfig::withoutFetching() {
    return std::shared_ptr<DefaultConfig>(new DefaultConfig(clients::RemoteConfig::shared()));
}

// Every lookup asks the client anew and wraps the answer; nothing is cached in this object.
std::unique_ptr<const ConfigValue> DefaultConfig::operator[](std::string_view key) const {
    return makeConfigValue(config_.configValue(key));
}

}  // namespace common
