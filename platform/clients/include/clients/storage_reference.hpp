#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "clients/storage_error.hpp"
#include "concurrency/future.hpp"

namespace clients {

// An object (or a folder of objects) in a cloud-storage bucket: a path below the bucket's root.
// A value; made by CloudStorage::reference() and child().
class StorageReference {
public:
    StorageReference(std::string bucket, std::string path, std::chrono::milliseconds maxDownloadTime);

    // The reference `path` below this one. Empty segments are dropped ("a//b/" is "a/b"); every
    // other segment is a name, so "." and ".." name objects and never climb out of the bucket.
    StorageReference child(std::string_view path) const;
    // The path from the bucket's root ("" for the root itself).
    const std::string& fullPath() const { return path_; }

    // Fetches the object's bytes on the shared pool. The future is fulfilled once, on a pool
    // thread, with the whole object, or fails with a StorageError: when the object is larger
    // than `maxSize` bytes (whether the server announces its length or not; nothing truncated
    // is ever delivered), missing or refused, or not fetched within the download time.
    concurrency::Future<std::string, StorageError> getData(std::size_t maxSize) const;

private:
    std::string bucket_;
    std::string path_;
    std::chrono::milliseconds maxDownloadTime_;
};

}  // namespace clients
