/*
 * Hands out a future on start and, on stop, resolves it with a phrase drawn from the vocabulary by
 * weight. start keeps the future's promise in resolver_, and stop settles it on the actor. Both
 * public calls keep the object alive until their actor work ends.
 */
#include "ostrev/pet_recognizer.hpp"

#include "kept_alive.hpp"

namespace ostrev {

std::shared_ptr<PetRecognizer> PetRecognizer::make(std::vector<Phrase> vocabulary) {
    return std::make_shared<PetRecognizer>(MakeKey(), std::move(vocabulary));
}

PetRecognizer::PetRecognizer(MakeKey, std::vector<Phrase> vocabulary)
    : log_("Ostrev", "PetRecognizer"), vocabulary_(std::move(vocabulary)) {}

asio::awaitable<concurrency::Future<std::string>> PetRecognizer::start() {
    return detail::keepingAlive(shared_from_this(), startAndUnwrap());
}

asio::awaitable<concurrency::Future<std::string>> PetRecognizer::startAndUnwrap() {
    auto started = onActor(startOnActor());
    std::unique_ptr<concurrency::Future<std::string>> future = co_await std::move(started);
    // The heap-held future from the actor is copied out to the caller.
    co_return *future;
}

asio::awaitable<std::unique_ptr<concurrency::Future<std::string>>> PetRecognizer::startOnActor() {
    log_.debug("Starting pet recognizer");
    concurrency::Future<std::string> future(
        [this](concurrency::Promise<std::string> promise) { resolver_ = std::move(promise); });
    co_return std::make_unique<concurrency::Future<std::string>>(future);
}

asio::awaitable<void> PetRecognizer::stop() {
    return detail::keepingAlive(shared_from_this(), onActor(stopOnActor()));
}

asio::awaitable<void> PetRecognizer::stopOnActor() {
    log_.debug("Stopping pet recognizer");
    std::string phrase = choosePhrase();
    log_.debug("Recognition finished, sending \"%s\"", phrase);
    // resolver_ is kept after succeeding, so a later stop calls succeed on the same promise again.
    if (resolver_) resolver_->succeed(phrase);
    co_return;
}

std::string PetRecognizer::choosePhrase() const {
    // Weights come from each phrase's probability; see choosePhraseIndex for the fallback when
    // they do not cover the draw.
    auto index = choosePhraseIndex(vocabulary_, foundation::RandomSource::shared());
    if (!index) {
        // Nothing to choose from: the caller still hears back, with nothing said.
        log_.error("The vocabulary is empty");
        return {};
    }
    return vocabulary_[*index].text;
}

}  // namespace ostrev
