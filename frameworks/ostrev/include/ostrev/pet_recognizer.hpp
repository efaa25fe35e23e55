#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "foundation/logger.hpp"
#include "ostrev/phrase.hpp"

namespace ostrev {

// Pretends to listen to the cat: start() hands out a future, and stop() draws a phrase from
// the vocabulary by the weighted choice and fulfils that future with its text. It records
// nothing. An actor: await every call; each call keeps the recognizer alive until it ends.
class PetRecognizer : public concurrency::Actor, public std::enable_shared_from_this<PetRecognizer> {
    struct MakeKey {
        explicit MakeKey() = default;
    };

public:
    // Keeps the phrases as given, in their order (the app sorts them, most likely first).
    static std::shared_ptr<PetRecognizer> make(std::vector<Phrase> vocabulary);
    // For make() only.
    PetRecognizer(MakeKey, std::vector<Phrase> vocabulary);

    // A future for the next phrase; it replaces the future of an earlier start().
    asio::awaitable<concurrency::Future<std::string>> start();
    // Draws a phrase and fulfils the current future with it (a future delivers only its
    // first phrase). With an empty vocabulary the phrase is empty text.
    asio::awaitable<void> stop();

private:
    asio::awaitable<concurrency::Future<std::string>> startAndUnwrap();
    asio::awaitable<std::unique_ptr<concurrency::Future<std::string>>> startOnActor();
    asio::awaitable<void> stopOnActor();
    std::string choosePhrase() const;

    const foundation::Logger log_;
    const std::vector<Phrase> vocabulary_;
    std::optional<concurrency::Promise<std::string>> resolver_;
};

}  // namespace ostrev
