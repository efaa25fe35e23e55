#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "clients/storage_reference.hpp"

namespace clients {

// The cloud-storage client: objects in a bucket, fetched over http(s). A bucket is the base
// address of its objects ("https://storage.example.com/quimbel"); the object "a/b.json" is at
// "<bucket>/a/b.json", with the bucket's query (a token, say) kept. The bucket's address is
// never logged.
class CloudStorage {
public:
    explicit CloudStorage(std::string bucket);

    // The storage of the default app: the bucket QUIMBEL_STORAGE_BUCKET names, else the default
    // app's storage bucket (FirebaseApp); none when neither names one.
    static std::optional<CloudStorage> defaultStorage();

    // How long one fetch may take, redirects included (10 seconds unless set).
    std::chrono::milliseconds maxDownloadTime() const { return maxDownloadTime_; }
    void setMaxDownloadTime(std::chrono::milliseconds time) { maxDownloadTime_ = time; }

    // The bucket's root; references made from it take the download time set at that moment.
    StorageReference reference() const;

private:
    std::string bucket_;
    std::chrono::milliseconds maxDownloadTime_{10'000};
};

}  // namespace clients
