#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/error.hpp"
#include "foundation/property_list.hpp"

namespace clients {

// One configuration value: the bytes of a remote value or of a default, read five ways.
class RemoteConfigValue {
public:
    enum class Source { remote, defaultValue, none };

    RemoteConfigValue() = default;  // a key known nowhere: no bytes
    RemoteConfigValue(foundation::Data bytes, Source source);

    Source source() const { return source_; }
    // The raw bytes.
    const foundation::Data& dataValue() const { return bytes_; }
    // The bytes as UTF-8 text; empty when they are not valid UTF-8.
    std::string stringValue() const;
    // True when the text, after leading blanks, an optional sign and leading zeros, begins with
    // Y, y, T, t or a digit 1 to 9 ("true", "YES" and "1" are true; "false", "0" and "" false).
    bool boolValue() const;
    // The decimal number at the start of the text, read the same in every locale ("0.25abc" is
    // 0.25; no number is 0). Hexadecimal, "nan" and "inf" are not numbers; a number too large
    // for a double reads as the largest double of its sign.
    double doubleValue() const;
    // That number truncated toward zero, held to the 64-bit range; a whole number is read
    // exactly, without passing through a double.
    std::int64_t intValue() const;

private:
    foundation::Data bytes_;
    Source source_ = Source::none;
};

// Why fetching the remote configuration failed.
class RemoteConfigError : public foundation::Error {
public:
    enum Code { unreadableSource = 1, invalidDocument = 2, fetchFailed = 3 };
    RemoteConfigError(Code code, std::string description);
};

// The remote-configuration client: defaults from a property list in the main bundle, and
// remote values fetched from a configured source and activated. A source is a JSON file
// (a path or a file: URL) or an http(s) address of a JSON document; the document is an object
// whose members are the keys (texts, numbers and Booleans become their text; arrays and
// objects their JSON text; null counts as absent). Values are safe to read from any thread.
class RemoteConfig {
public:
    struct Options {
        // The source; unset: the environment variable QUIMBEL_REMOTE_CONFIG, read at each fetch
        // (unset or empty there too: no source).
        std::optional<std::string> source;
        std::chrono::milliseconds timeout{10'000};
        std::size_t maximumDocumentBytes = 1 << 20;
    };

    // The client the program uses (QUIMBEL_REMOTE_CONFIG, a 10-second time-out).
    static RemoteConfig& shared();

    explicit RemoteConfig(Options options);
    RemoteConfig(const RemoteConfig&) = delete;
    RemoteConfig& operator=(const RemoteConfig&) = delete;

    // Replaces the defaults with those of "<name>.plist" in the main bundle. Strings, Booleans,
    // integers, reals, dates and data become text the readings understand ("true", "42", "0.5",
    // an ISO-8601 date; data as its bytes). A missing or unreadable list is logged and leaves no
    // defaults; arrays and dictionaries are skipped.
    void setDefaults(std::string_view plistName);

    // Fetches the source's values and activates them, replacing the values activated before,
    // on a thread of the shared pool; then calls `completion` there with nothing or the error
    // (RemoteConfigError; a failed fetch activates nothing). With no source configured there
    // is nothing remote: activation leaves only the defaults and succeeds.
    void fetchAndActivate(std::function<void(std::exception_ptr)> completion);

    // The activated remote value of `key`, else its default, else a value without bytes.
    RemoteConfigValue configValue(std::string_view key) const;

    // The values of a source's document, by key: what a fetch activates. Throws
    // RemoteConfigError (invalidDocument) for text that is not a JSON object, or is nested
    // deeper than foundation::kMaximumJSONDepth.
    using Values = std::map<std::string, foundation::Data, std::less<>>;
    static Values decodeDocument(std::string_view json);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace clients
