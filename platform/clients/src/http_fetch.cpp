/*
 * Downloads an http or https body with libcurl, blocking the caller. fetchHTTP checks the scheme
 * and sets up an easy handle whose write callback appends to a Download that enforces the byte
 * limit. It then maps the outcome to HTTPFetchError in a fixed order: too large, timed out, other
 * transfer failure, then a status outside 2xx.
 */
#include "clients/http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace clients {

namespace {

// Runs curl_global_init at most once per process, even when several threads start fetches at the
// same time.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Download {
    std::string body;
    std::size_t maximumBytes = 0;
    bool tooLarge = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto* download = static_cast<Download*>(context);
    const std::size_t bytes = size * count;
    // Example: with a limit of 1048576, a body of 1048000 bytes and a chunk of 1000 would grow to
    // 1049000, which is over the limit, so nothing of the chunk is kept.
    if (download->body.size() + bytes > download->maximumBytes) {
        // The flag lets fetchHTTP report tooLarge rather than the generic write error curl returns
        // when a callback takes fewer bytes than it was given.
        download->tooLarge = true;
        return 0;  // ends the transfer
    }
    download->body.append(data, bytes);
    return bytes;
}

// The host of an address, for messages: never the path, query or user information.
std::string hostOf(const std::string& address) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    char* host = nullptr;
    if (url && curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
        curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        std::string text(host);
        curl_free(host);
        return text;
    }
    // Also returned when the address cannot be parsed or has no host, so messages never fall back
    // to the raw address.
    return "an invalid address";
}

bool isHTTPAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

HTTPFetchError::HTTPFetchError(Code code, std::string description)
    : foundation::Error("HTTPFetch", code, std::move(description)) {}

std::string fetchHTTP(const std::string& address, const HTTPFetchLimits& limits) {
    const std::string host = hostOf(address);
    if (!isHTTPAddress(address)) {
        throw HTTPFetchError(HTTPFetchError::unsupportedAddress, "Only http and https addresses can be fetched");
    }
    initialiseCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw HTTPFetchError(HTTPFetchError::failed, "Could not start a download");

    Download download;
    download.maximumBytes = limits.maximumBytes;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to http and https as well, so a redirect cannot lead to a file or another
    // scheme.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe in threads
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Quimbel/1.0");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);

    const CURLcode result = curl_easy_perform(handle);
    // Checked before the curl result, because an oversize body also ends the transfer with an
    // error result.
    if (download.tooLarge) {
        throw HTTPFetchError(HTTPFetchError::tooLarge,
                             fmt::format("The document from {} is larger than {} bytes", host, limits.maximumBytes));
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        throw HTTPFetchError(HTTPFetchError::timedOut,
                             fmt::format("{} did not answer within {} ms", host, limits.timeout.count()));
    }
    if (result != CURLE_OK) {
        throw HTTPFetchError(HTTPFetchError::failed,
                             fmt::format("Could not fetch from {}: {}", host, curl_easy_strerror(result)));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // curl treats any received answer as success, so a 404 or 500 arrives here with CURLE_OK and
    // is turned into an httpStatus error.
    if (status < 200 || status >= 300) {
        throw HTTPFetchError(HTTPFetchError::httpStatus, fmt::format("{} answered with status {}", host, status));
    }
    return std::move(download.body);
}

}  // namespace clients
