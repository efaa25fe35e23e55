#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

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
    // (XDG_DATA_HOME defaults to ~/.local/share). Created on first use. Throws foundation::Error
    // when it cannot be made or is not a folder the process can list, read and write in; the
    // description names the folder, the reason and the variable to set.
    std::filesystem::path applicationDataDirectory() const;
    // "Documents" inside the data folder, created on first use.
    URL documentsDirectory() const;

    // Existence on the plain file-system path (no URL parsing).
    bool fileExists(const std::filesystem::path& path) const;
    // The bytes of a regular file of at most `maximumBytes`. Anything but a regular file (a
    // folder, a FIFO, a device) is refused at once, without waiting for a writer. Throws
    // foundation::Error (domain "Foundation.File", an errno code: EINVAL for a file that is not
    // regular, EFBIG for one too large).
    std::string contentsOfFile(const std::filesystem::path& path, std::size_t maximumBytes) const;
    // Throws foundation::Error when the file cannot be read.
    FileAttributes attributesOfItem(const std::filesystem::path& path) const;
    // Throws foundation::Error when the item exists and cannot be removed, or does not exist.
    void removeItem(const std::filesystem::path& path) const;
};

}  // namespace foundation
