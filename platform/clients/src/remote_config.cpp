/*
 * Implements the remote-configuration client. Defaults come from a bundle property list, and
 * remote values come from a file or an http(s) source, decoded into text bytes per key. Both maps
 * sit in one shared State under its mutex. setDefaults and a fetch each build their map without
 * the lock and swap it in under it, and configValue looks in the active map before the defaults.
 * Fetching runs on the shared pool and reports through the completion.
 */
#include "clients/remote_config.hpp"

#include <time.h>

#include <charconv>
#include <mutex>

#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "clients/http_fetch.hpp"
#include "concurrency/actor.hpp"
#include "foundation/bundle.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/json_reading.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "foundation/url.hpp"

namespace clients {

using Values = RemoteConfig::Values;

// Kept in a shared pointer so that queued fetches can hold it. The options are const and read
// without the lock; the two maps are touched only under the mutex.
struct RemoteConfig::State {
    explicit State(Options options) : options(std::move(options)) {}

    const Options options;
    const foundation::Logger log{"Platform", "RemoteConfig"};
    mutable std::mutex mutex;
    Values defaults;
    // Replaced wholesale by each successful fetch, and left empty after a fetch with no source.
    Values active;
};

namespace {

foundation::Data bytesOf(std::string_view text) { return foundation::Data(text.begin(), text.end()); }

// The shortest text that reads back to the same double, independent of the locale: 0.5 becomes
// "0.5" and 1e21 becomes "1e+21".
std::string shortestText(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string iso8601Text(const foundation::Date& date) {
    // Fractions of a second are dropped, and the time is written in UTC with a Z suffix.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

// The text a property-list default is read from, or none for lists and dictionaries.
std::optional<foundation::Data> defaultBytes(const foundation::PropertyListValue& value) {
    if (const auto* text = value.text()) return bytesOf(*text);
    if (const auto* boolean = value.boolean()) return bytesOf(*boolean ? "true" : "false");
    if (const auto* integer = value.integer()) return bytesOf(std::to_string(*integer));
    if (const auto* real = value.real()) return bytesOf(shortestText(*real));
    if (const auto* date = value.date()) return bytesOf(iso8601Text(*date));
    // Data is kept as its raw bytes, not converted to text.
    if (const auto* data = value.data()) return *data;
    return std::nullopt;
}

std::optional<std::string> configuredSource(const RemoteConfig::Options& options) {
    std::optional<std::string> source =
        options.source ? options.source : foundation::ProcessInfo::environment("QUIMBEL_REMOTE_CONFIG");
    // An empty source, whether from the options or the environment, means no source at all.
    if (source && source->empty()) return std::nullopt;
    return source;
}

// Only a regular file: a FIFO or a device could keep start-up waiting for ever.
std::string readFile(const std::filesystem::path& path, std::size_t maximumBytes) {
    try {
        return foundation::FileManager::defaultManager().contentsOfFile(path, maximumBytes);
    } catch (const foundation::Error& error) {
        throw RemoteConfigError(RemoteConfigError::unreadableSource,
                                "Could not read the remote configuration file: " + error.localizedDescription());
    }
}

std::string readSource(const std::string& source, const RemoteConfig::Options& options) {
    if (source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0) {
        try {
            return fetchHTTP(source, {options.timeout, options.maximumDocumentBytes});
        } catch (const HTTPFetchError& error) {
            // Every fetch failure becomes fetchFailed, including time-outs, too-large documents
            // and error statuses; the description names the host at most.
            throw RemoteConfigError(RemoteConfigError::fetchFailed, error.localizedDescription());
        }
    }
    if (source.find("://") != std::string::npos) {
        auto url = foundation::URL::parse(source);
        if (!url || !url->isFileURL()) {
            throw RemoteConfigError(RemoteConfigError::unreadableSource,
                                    "The remote configuration must be a JSON file or an http(s) address");
        }
        return readFile(url->path(), options.maximumDocumentBytes);
    }
    return readFile(source, options.maximumDocumentBytes);
}

Values parseDocument(std::string_view text) {
    nlohmann::json document;
    try {
        document = foundation::parseJSON(text);
    } catch (const foundation::JSONReadingError& error) {
        throw RemoteConfigError(RemoteConfigError::invalidDocument,
                                "The remote configuration is " + error.localizedDescription());
    }
    if (!document.is_object()) {
        throw RemoteConfigError(RemoteConfigError::invalidDocument, "The remote configuration is not a JSON object");
    }
    Values values;
    for (const auto& [key, value] : document.items()) {
        switch (value.type()) {
            case nlohmann::json::value_t::null:
                // A null member is left out, so configValue falls back to that key's default.
                break;
            case nlohmann::json::value_t::string:
                values[key] = bytesOf(value.get_ref<const std::string&>());
                break;
            case nlohmann::json::value_t::boolean:
                values[key] = bytesOf(value.get<bool>() ? "true" : "false");
                break;
            default:  // numbers in their JSON text, lists and objects as JSON
                // Example: 42 gives "42", [1,2] gives "[1,2]" and {"a":true} gives "{\"a\":true}".
                values[key] = bytesOf(value.dump());
                break;
        }
    }
    return values;
}

void fetchAndActivateNow(const std::shared_ptr<RemoteConfig::State>& state) {
    Values fetched;
    if (auto source = configuredSource(state->options)) {
        // Any throw here leaves before the lock is taken, so the previously active values stay
        // when a fetch fails.
        fetched = parseDocument(readSource(*source, state->options));
        state->log.debug("Fetched %ld remote values", static_cast<long>(fetched.size()));
    } else {
        state->log.debug("No remote configuration source; using the defaults");
    }
    std::lock_guard lock(state->mutex);
    // Replaces rather than merges: keys missing from the new document fall back to their defaults.
    state->active = std::move(fetched);
}

}  // namespace

RemoteConfigError::RemoteConfigError(Code code, std::string description)
    : foundation::Error("RemoteConfig", code, std::move(description)) {}

RemoteConfig& RemoteConfig::shared() {
    static RemoteConfig* const client = new RemoteConfig(Options{});
    return *client;
}

RemoteConfig::RemoteConfig(Options options) : state_(std::make_shared<State>(std::move(options))) {}

void RemoteConfig::setDefaults(std::string_view plistName) {
    Values defaults;
    auto url = foundation::Bundle::main().url(plistName, "plist");
    std::optional<foundation::PropertyListValue> list;
    // Kept when a list loads but its root is not a dictionary; a load error replaces it with the
    // error's own problem.
    std::string problem = "it holds no dictionary";
    try {
        if (url) list = foundation::loadPropertyList(url->path());
    } catch (const foundation::PropertyListFileError& error) {
        problem = error.problem();
    }
    const auto* dictionary = list ? list->dictionary() : nullptr;
    if (!url) {
        state_->log.error("Could not read the configuration defaults %s.plist", std::string(plistName));
    } else if (dictionary == nullptr) {
        state_->log.error("Could not read the configuration defaults %s.plist: %s", std::string(plistName), problem);
    } else {
        for (const auto& [key, value] : *dictionary) {
            if (auto bytes = defaultBytes(value)) {
                defaults[key] = std::move(*bytes);
            } else {
                state_->log.debug("Skipping the default %s: lists and dictionaries are not values", key);
            }
        }
    }
    // Reached on every path, so a failed load replaces any earlier defaults with none.
    std::lock_guard lock(state_->mutex);
    state_->defaults = std::move(defaults);
}

void RemoteConfig::fetchAndActivate(std::function<void(std::exception_ptr)> completion) {
    // Copies the shared state pointer, so the task keeps the State alive even if this RemoteConfig
    // is destroyed first.
    asio::post(concurrency::sharedPool(), [state = state_, completion = std::move(completion)] {
        std::exception_ptr failure;
        try {
            fetchAndActivateNow(state);
        } catch (const std::exception& error) {
            state->log.debug("Fetching the remote configuration failed: %s", error.what());
            failure = std::current_exception();
        }
        completion(failure);
    });
}

// Uses the same decoding a fetch does, so callers can check a document without activating it.
RemoteConfig::Values RemoteConfig::decodeDocument(std::string_view json) { return parseDocument(json); }

RemoteConfigValue RemoteConfig::configValue(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    // The std::less<> comparator in Values lets the string_view key be found without building a
    // string.
    if (auto remote = state_->active.find(key); remote != state_->active.end()) {
        return RemoteConfigValue(remote->second, RemoteConfigValue::Source::remote);
    }
    if (auto fallback = state_->defaults.find(key); fallback != state_->defaults.end()) {
        return RemoteConfigValue(fallback->second, RemoteConfigValue::Source::defaultValue);
    }
    // Source none with no bytes, which every reading treats as empty: "" text, false and 0.
    return RemoteConfigValue();
}

}  // namespace clients
