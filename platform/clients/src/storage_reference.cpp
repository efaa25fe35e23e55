/*
 * Refers to a cloud storage object by a bucket address and a slash-separated path, and downloads
 * its bytes. child extends the path. getData builds an escaped http(s) address with libcurl's URL
 * API, posts the download to the shared pool and returns a future at once. If the address cannot
 * be built, the future fails with invalidBucket before any work is posted. Otherwise it completes
 * on a pool thread with the fetched text or a StorageError mapped from the fetch error's code.
 */
#include "clients/storage_reference.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include <asio/post.hpp>

#include "clients/http_fetch.hpp"
#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"

namespace clients {

namespace {

const foundation::Logger& storageLog() {
    // Allocated once and never freed, so it stays usable from pool tasks however late they log.
    static const foundation::Logger* const log = new foundation::Logger("Platform", "CloudStorage");
    return *log;
}

// A path segment as it goes into an address: reserved characters escaped, and dots that
// would climb or stay ("." and "..") escaped too, so a segment is always a name.
std::string escapedSegment(const std::string& segment) {
    // Dots are unreserved, so curl_easy_escape would leave these two names unchanged.
    if (segment == "." || segment == "..") return segment == "." ? "%2E" : "%2E%2E";
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, segment.data(), static_cast<int>(segment.size())), curl_free);
    // A failed escape yields an empty segment.
    return escaped ? std::string(escaped.get()) : std::string();
}

// The object's address: the bucket's path with the object's segments appended; the bucket's
// scheme, host, port, user information and query stay as they are. None for a bucket that is
// not an http(s) address.
std::optional<std::string> objectAddress(const std::string& bucket, const std::string& path) {
    if (bucket.rfind("http://", 0) != 0 && bucket.rfind("https://", 0) != 0) return std::nullopt;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, bucket.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* basePath = nullptr;
    if (curl_url_get(url.get(), CURLUPART_PATH, &basePath, 0) != CURLUE_OK) return std::nullopt;
    std::string objectPath(basePath);
    curl_free(basePath);
    std::size_t start = 0;
    // The loop runs while start <= size, so an empty path still appends one empty segment. With
    // the bucket path "/b", the path "x//y/" builds "/b/x/", then "/b/x/y", then "/b/x/y/". A
    // doubled slash collapses into one, and a trailing slash is kept.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        // A separator is added only when the path does not already end in one, so a bucket path
        // like "/b/" never gets "//".
        if (objectPath.empty() || objectPath.back() != '/') objectPath += '/';
        objectPath += escapedSegment(path.substr(start, end - start));
        start = end + 1;
    }
    // The segments are already escaped, and the call sets no URL-encoding flag, so they are stored
    // as they are.
    if (curl_url_set(url.get(), CURLUPART_PATH, objectPath.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* address = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &address, 0) != CURLUE_OK) return std::nullopt;
    std::string text(address);
    curl_free(address);
    return text;
}

StorageError::Code codeOf(HTTPFetchError::Code code) {
    switch (code) {
        case HTTPFetchError::timedOut: return StorageError::timedOut;
        case HTTPFetchError::tooLarge: return StorageError::downloadSizeExceeded;
        case HTTPFetchError::httpStatus: return StorageError::objectUnavailable;
        case HTTPFetchError::unsupportedAddress: return StorageError::invalidBucket;
        // failed, and any code not listed, falls through to downloadFailed.
        case HTTPFetchError::failed: break;
    }
    return StorageError::downloadFailed;
}

}  // namespace

StorageError::StorageError(Code code, std::string description)
    : foundation::Error("CloudStorage", code, std::move(description)) {}

StorageReference::StorageReference(std::string bucket, std::string path, std::chrono::milliseconds maxDownloadTime)
    : bucket_(std::move(bucket)), path_(std::move(path)), maxDownloadTime_(maxDownloadTime) {}

// Empty segments are dropped. Path "x" with child("/a//b/") gives "x/a/b", and an empty path gives
// "a/b". The bucket and download time limit carry over.
StorageReference StorageReference::child(std::string_view path) const {
    std::string joined = path_;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            if (!joined.empty()) joined += '/';
            joined.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return StorageReference(bucket_, std::move(joined), maxDownloadTime_);
}

concurrency::Future<std::string, StorageError> StorageReference::getData(std::size_t maxSize) const {
    auto [future, promise] = concurrency::Future<std::string, StorageError>::make();
    const auto address = objectAddress(bucket_, path_);
    if (!address) {
        promise.fail(StorageError(StorageError::invalidBucket, "The storage bucket is not an http or https address"));
        return future;
    }
    storageLog().debug("Fetching %s, at most %ld bytes", path_, static_cast<long>(maxSize));
    const HTTPFetchLimits limits{maxDownloadTime_, maxSize};
    // Captures copies of the address, limits and path, so the task never refers back to this
    // reference.
    asio::post(concurrency::sharedPool(), [address = *address, limits, promise = promise, path = path_] {
        try {
            promise.succeed(fetchHTTP(address, limits));
        } catch (const HTTPFetchError& error) {
            storageLog().debug("Fetching %s failed: %s", path, error.localizedDescription());
            // The code is cast back to the fetch error's enumeration before it is mapped.
            promise.fail(StorageError(codeOf(static_cast<HTTPFetchError::Code>(error.code())), error.localizedDescription()));
        } catch (const std::exception& error) {
            storageLog().debug("Fetching %s failed: %s", path, error.what());
            promise.fail(StorageError(StorageError::downloadFailed, error.what()));
        }
    });
    return future;
}

}  // namespace clients
