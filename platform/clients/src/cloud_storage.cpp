/*
 * Picks the bucket for the default storage and makes root references that copy the bucket and the
 * current download time.
 */
#include "clients/cloud_storage.hpp"

#include "clients/firebase.hpp"
#include "foundation/process_info.hpp"

namespace clients {

CloudStorage::CloudStorage(std::string bucket) : bucket_(std::move(bucket)) {}

std::optional<CloudStorage> CloudStorage::defaultStorage() {
    // The environment variable wins over the Firebase options, and an empty value in either counts
    // as unset.
    if (auto bucket = foundation::ProcessInfo::environment("QUIMBEL_STORAGE_BUCKET"); bucket && !bucket->empty()) {
        return CloudStorage(*bucket);
    }
    if (auto options = FirebaseApp::defaultAppOptions(); options && !options->storageBucket.empty()) {
        return CloudStorage(options->storageBucket);
    }
    return std::nullopt;
}

StorageReference CloudStorage::reference() const { return StorageReference(bucket_, "", maxDownloadTime_); }

}  // namespace clients
