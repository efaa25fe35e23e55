#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/property_list.hpp"

namespace common {

// One configuration value, readable five ways.
class ConfigValue {
public:
    virtual ~ConfigValue() = default;
    virtual bool boolValue() const = 0;
    virtual std::string stringValue() const = 0;
    virtual std::int64_t intValue() const = 0;
    virtual double doubleValue() const = 0;
    virtual foundation::Data dataValue() const = 0;
};

// The configuration service: a value for every key. The typed accessors below read their key
// afresh on every call, so they always see the values activated at that moment; none fails.
// A key known nowhere reads as false, empty text, 0 or 0.0.
class Config {
public:
    virtual ~Config() = default;
    virtual std::unique_ptr<const ConfigValue> operator[](std::string_view key) const = 0;

    // "EnableATTRequest": ask for tracking authorisation during the introduction.
    bool enableATTRequest() const;
    // "EnforceBasicTranslation": always run the basic translation workflow.
    bool enforceBasicTranslation() const;
    // "SupportedAdvancedTranslationDevices": device models trusted with the advanced workflow,
    // the text split at every ";" with empty pieces kept and nothing trimmed (an empty text is
    // one empty piece).
    std::vector<std::string> supportedAdvancedTranslationDevices() const;
    // "StableTranslationIOSVersions": major OS versions trusted with the advanced workflow; the
    // ";"-separated pieces that are an optional sign and decimal digits within the 64-bit range,
    // in order; every other piece is dropped.
    std::vector<std::int64_t> stableTranslationIOSVersions() const;
    // "BasicTranslationUnstableUserRatio": the share of users sent to the basic workflow when
    // the device and the OS disagree.
    double basicTranslationUnstableUserRatio() const;
    // "FeatureGateVersion": the app version that gets the softer wording.
    std::string featureGateVersion() const;
    // "WeekendNotificationText" and "InstantNotificationText": reminder texts in which a
    // backslash followed by "n" stands for a line break.
    std::string weekendNotificationText() const;
    std::string instantNotificationText() const;
    // "EnableMaxVolume": the volume control may raise the volume.
    bool enableMaxVolume() const;
    // "DisplayDisclaimerAlert": the introduction shows the disclaimer.
    bool displayDisclaimerAlert() const;
};

}  // namespace common
