#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "foundation/url.hpp"

namespace foundation {

struct FileAttributes {
    std::uint64_t size = 0;
};

// Files of the app's data folder.
class FileManager {
public:
    static FileManager& defaultManager();

    // The app's data folder: QUIMBEL_HOME, else $XDG_DATA_HOME/pro.velmorin.quimbel
    // (XDG_DATA_HOME defaults to ~/.local/share). Created on first use.
    std::filesystem::path applicationDataDirectory() const;
    // "Documents" inside the data folder, created on first use.
    URL documentsDirectory() const;

    // Existence on the plain file-system path (no URL parsing).
    bool fileExists(const std::filesystem::path& path) const;
    // Throws foundation::Error when the file cannot be read.
    FileAttributes attributesOfItem(const std::filesystem::path& path) const;
    // Throws foundation::Error when the item exists and cannot be removed, or does not exist.
    void removeItem(const std::filesystem::path& path) const;
};

}  // namespace foundation
