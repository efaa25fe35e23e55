/*
 * Reads a file's byte size from the default file manager's attributes at the URL's path.
 */
#include "file_size.hpp"

#include "foundation/file_manager.hpp"

namespace calvane {

std::int64_t fileSize(const foundation::URL& url) {
    const foundation::FileAttributes attributes = foundation::FileManager::defaultManager().attributesOfItem(url.path());
    return static_cast<std::int64_t>(attributes.size);
}

}  // namespace calvane
