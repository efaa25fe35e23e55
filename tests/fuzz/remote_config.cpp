// The remote configuration's document on any text: its values or an error, and every value
// read each way the accessors read it.

#include <cstdint>
#include <string_view>

#include "clients/remote_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& [key, bytes] : clients::RemoteConfig::decodeDocument(text)) {
            const clients::RemoteConfigValue value(bytes, clients::RemoteConfigValue::Source::remote);
            (void)value.boolValue();
            (void)value.intValue();
            (void)value.doubleValue();
            (void)value.stringValue();
        }
    } catch (const clients::RemoteConfigError&) {
    }
    return 0;
}
