#pragma once

#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "clients/remote_config.hpp"
#include "config/config.hpp"

namespace common {

// A value of the remote-configuration client as a configuration value, read by the client's
// own rules.
std::unique_ptr<const ConfigValue> makeConfigValue(clients::RemoteConfigValue value);

// The configuration service over the remote-configuration client: its activated remote
// values, else the defaults from the bundle.
class DefaultConfig final : public Config {
public:
    // Sets the client's defaults from "<plist>.plist" in the main bundle (when a name is
    // given), then fetches and activates the remote values and waits for that. A failed fetch
    // throws the client's error (clients::RemoteConfigError) and makes no configuration.
    static asio::awaitable<std::shared_ptr<DefaultConfig>> create(std::optional<std::string> plist);
    // The configuration service over the client as it stands, without fetching: the values
    // activated before, else the defaults. What start-up keeps when the first fetch fails.
    static std::shared_ptr<DefaultConfig> withoutFetching();

    std::unique_ptr<const ConfigValue> operator[](std::string_view key) const override;

private:
    explicit DefaultConfig(clients::RemoteConfig& config) : config_(config) {}
    clients::RemoteConfig& config_;
};

}  // namespace common
