#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "concurrency/cancellable.hpp"
#include "concurrency/subject.hpp"
#include "foundation/logger.hpp"
#include "zazizi/loader.hpp"

namespace zazizi::onboarding {

// Loads "onboarding.v2.json" from the root of the default cloud-storage bucket (at most
// 1,048,576 bytes, within the remote time-out) and, when that fails for any reason (no bucket
// configured, a network error, a missing or larger object, the time-out), reads the copy in the
// main bundle ("onboarding.v2" with extension "json"; at most 1,048,576 bytes too, a larger one
// is an error line of its own and fails the load). The document is decoded and published;
// a document that does not decode is logged and not published, and the bundle copy is not
// tried after a remote document that arrived. Every load publishes its own document.
//
// Log lines (subsystem "ZaziziZerivudeza", category "DefaultLoader"), at debug level unless
// said: "Container loaded from app bundle"; "No container in app bundle" (error); "Container
// value passed on"; then "Container loaded sucessfully" or "Container loaded with error: %@".
// Neither the bucket's address nor the remote error is logged.
//
// Threads: the fetch runs on the shared pool; the fallback, the decoding and the publication
// run on the thread that delivers the fetch's result (a pool thread), or, when no bucket is
// configured, in load() itself. Subscribers receive the document there. Destroying the loader
// ends the loads under way: they publish nothing more.
class DefaultLoader : public Loader {
public:
    struct Settings {
        // How long the remote fetch may take before the bundle copy is read instead.
        std::chrono::milliseconds remoteTimeout{10'000};
    };

    static constexpr const char* remoteObjectPath = "onboarding.v2.json";
    static constexpr std::size_t maximumRemoteBytes = 1 << 20;

    DefaultLoader();
    explicit DefaultLoader(Settings settings);
    ~DefaultLoader() override;
    DefaultLoader(const DefaultLoader&) = delete;
    DefaultLoader& operator=(const DefaultLoader&) = delete;

    concurrency::Publisher<Container, std::exception_ptr> container() const override;
    void load() override;

private:
    foundation::Logger logger_{"ZaziziZerivudeza", "DefaultLoader"};
    concurrency::CancellableSet cancellables_;
    concurrency::CurrentValueSubject<std::optional<Container>, std::exception_ptr> containerSubject_{std::nullopt};
    Settings settings_;
};

}  // namespace zazizi::onboarding
