/*
 * Implements the loader that fetches the onboarding document from cloud storage and falls back to
 * the bundle copy. load() builds a finish step that captures copies of the logger and the subject,
 * then either calls it at once when no storage is configured or subscribes it to the fetch. The
 * subscription is stored in cancellables_, so the destructor's clear() ends it. finishLoad picks
 * the remote bytes or the bundle text, decodes them and sends the result into the subject, which
 * container() exposes with its empty starting value filtered out.
 */
#include "zazizi/default_loader.hpp"

#include <string>

#include "clients/cloud_storage.hpp"
#include "foundation/bundle.hpp"
#include "foundation/json_reading.hpp"
#include "zazizi/document_decoding.hpp"
#include "zazizi/onboarding_error.hpp"

namespace zazizi::onboarding {

namespace {

// The bundle's copy of the document.
std::string bundleDocument(const foundation::Logger& logger) {
    const auto url = foundation::Bundle::main().url("onboarding.v2", "json");
    if (!url) {
        logger.error("No container in app bundle");
        throw OnboardingError::configuration("No onboarding.json in bundle");
    }
    // A file that exists but cannot be read, or is over the size limit, gets here and fails the
    // load without the "No container" line.
    auto bytes = foundation::readJSONDocumentFile(url->path());
    if (!bytes) throw foundation::Error("ZaziziZerivudeza", 1, "Could not read onboarding.v2.json from the app bundle");
    logger.debug("Container loaded from app bundle");
    return std::move(*bytes);
}

// The end of one load: the remote bytes when the fetch succeeded, else the bundle's copy,
// decoded and published.
void finishLoad(const foundation::Logger& logger,
                const concurrency::CurrentValueSubject<std::optional<Container>, std::exception_ptr>& subject,
                const std::optional<std::string>& remoteBytes) {
    try {
        // The bundle is read only when no remote bytes arrived, so a remote document that fails to
        // decode is not followed by the bundle copy.
        const Container container = decodeContainer(remoteBytes ? *remoteBytes : bundleDocument(logger));
        logger.debug("Container value passed on");
        subject.send(container);
    } catch (const std::exception& error) {
        logger.debug("Container loaded with error: %@", error);
        return;
    }
    logger.debug("Container loaded sucessfully");
}

}  // namespace

DefaultLoader::DefaultLoader() : DefaultLoader(Settings{}) {}

DefaultLoader::DefaultLoader(Settings settings) : settings_(settings) {}

DefaultLoader::~DefaultLoader() { cancellables_.clear(); }

concurrency::Publisher<Container, std::exception_ptr> DefaultLoader::container() const {
    // The subject starts out holding nullopt; compactMap drops it, so a subscriber sees nothing
    // until the first load publishes.
    return containerSubject_.publisher().compactMap([](const std::optional<Container>& container) { return container; });
}

void DefaultLoader::load() {
    // The steps hold the logger and the subject themselves, never the loader.
    auto finish = [logger = logger_, subject = containerSubject_](const std::optional<std::string>& remoteBytes) {
        finishLoad(logger, subject, remoteBytes);
    };
    auto storage = clients::CloudStorage::defaultStorage();
    if (!storage) {
        finish(std::nullopt);  // no remote: straight to the bundle's copy
        return;
    }
    storage->setMaxDownloadTime(settings_.remoteTimeout);
    const auto fetch = storage->reference().child(remoteObjectPath).getData(maximumRemoteBytes);
    fetch.publisher()
        .subscribe({[finish](const std::string& bytes) { finish(bytes); },
                    [finish](const concurrency::Completion<clients::StorageError>& completion) {
                        // A fetch that ends normally has already delivered its bytes through the
                        // value handler; only a failure, such as the time-out, falls back.
                        if (!completion.isFinished()) finish(std::nullopt);
                    }})
        .store(cancellables_);
}

}  // namespace zazizi::onboarding
