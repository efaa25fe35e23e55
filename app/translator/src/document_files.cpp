#include "translator/document_files.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/error.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/partial_file.hpp"

namespace quimbel {

void deleteDocumentFiles(const std::vector<std::string>& names) {
    auto& files = foundation::FileManager::defaultManager();
    const foundation::URL documents = files.documentsDirectory();
    for (const auto& name : names) {
        // The plain file-system path: the percent-encoded text form of the URL would name
        // another file wherever the folder's path has a space or a letter beyond ASCII.
        const auto path = documents.appending(name).path();
        if (!files.fileExists(path)) continue;
        // remove() takes a file, a link or an empty folder, never a folder's contents.
        if (std::remove(path.c_str()) != 0) {
            const int error = errno;
            throw foundation::Error("Foundation.File", error,
                                    "Could not remove \"" + path.string() + "\": " + std::strerror(error));
        }
    }
}

void removeAbandonedDocumentFiles() {
    try {
        const auto documents = foundation::FileManager::defaultManager().documentsDirectory().path();
        foundation::removeAbandonedPartialFiles(
            documents, {DocumentFile::recording, DocumentFile::translationUI, DocumentFile::translationShare});
    } catch (const std::exception&) {
        // Without a Documents folder there is nothing to remove.
    }
}

}  // namespace quimbel
