/*
 * Finds where the app keeps its data and offers the few file operations it uses. The data folder
 * comes from an override variable, or else from the XDG data home (or ~/.local/share) plus a fixed
 * folder name. That folder is created and checked for access on every request, so each such call
 * may throw Error. Reads go through the bounded reader, and failures become Error values with
 * errno codes.
 */
#include "foundation/file_manager.hpp"

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <fmt/format.h>

#include "file_io.hpp"
#include "foundation/process_info.hpp"

namespace foundation {

namespace {

constexpr const char* kApplicationFolderName = "pro.velmorin.quimbel";

std::optional<std::string> nonEmptyEnvironment(const std::string& name) {
    auto value = ProcessInfo::environment(name);
    if (!value || value->empty()) return std::nullopt;
    return value;
}

std::filesystem::path homeDirectory() {
    // HOME wins when it is set and non-empty; otherwise the password database entry for the real
    // user id gives the folder.
    if (auto home = nonEmptyEnvironment("HOME")) return *home;
    // getpwuid_r needs storage from the caller for the entry's strings; this 16 KiB buffer
    // provides it.
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir) {
        return result->pw_dir;
    }
    throw Error(detail::kFileErrorDomain, ENOENT, "The home folder is unknown: set HOME or QUIMBEL_HOME");
}

std::filesystem::path dataHome() {
    // The XDG base directory rules ignore relative values.
    if (auto configured = nonEmptyEnvironment("XDG_DATA_HOME"); configured && configured->starts_with('/')) {
        return *configured;
    }
    return homeDirectory() / ".local" / "share";
}

std::filesystem::path createdDirectory(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) throw detail::fileError("create the folder", directory, error.value());
    return directory;
}

// The data folder, made when missing, and one the app can list, read and write in. The error
// says which variable chooses the folder.
std::filesystem::path usableDataDirectory(const std::filesystem::path& directory, std::string_view variable) {
    auto problem = [&](std::string_view what, int errorNumber) {
        return Error(detail::kFileErrorDomain, errorNumber,
                     fmt::format("The data folder \"{}\" {} ({}); set {} to a folder you can write to",
                                 directory.string(), what, std::strerror(errorNumber), variable));
    };
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    struct stat status{};
    // A failure of create_directories is reported only if the folder still cannot be stat'ed, and
    // then its code is preferred over stat's, because it says why creation failed.
    if (::stat(directory.c_str(), &status) != 0) throw problem("cannot be made", error ? error.value() : errno);
    if (!S_ISDIR(status.st_mode)) throw problem("is not a folder", ENOTDIR);
    // X_OK on a folder is what allows entering it, so all three rights are needed to use files
    // inside it.
    if (::access(directory.c_str(), R_OK | W_OK | X_OK) != 0) throw problem("cannot be used", errno);
    return directory;
}

}  // namespace

FileManager& FileManager::defaultManager() {
    // Never destroyed: other threads may still use it while the process exits.
    static FileManager& manager = *new FileManager();
    return manager;
}

std::filesystem::path FileManager::applicationDataDirectory() const {
    // The override is used as given, whether relative or absolute, unlike XDG_DATA_HOME.
    if (auto configured = nonEmptyEnvironment("QUIMBEL_HOME")) return usableDataDirectory(*configured, "QUIMBEL_HOME");
    return usableDataDirectory(dataHome() / kApplicationFolderName, "QUIMBEL_HOME (or XDG_DATA_HOME)");
}

URL FileManager::documentsDirectory() const {
    // A Documents folder is created inside the checked data folder when it is missing.
    return URL::fileURL(createdDirectory(applicationDataDirectory() / "Documents"));
}

bool FileManager::fileExists(const std::filesystem::path& path) const {
    struct stat status{};
    // stat follows symbolic links, so a dangling link reports false; any stat failure, including
    // one caused by permissions, also reads as absent.
    return ::stat(path.c_str(), &status) == 0;
}

std::string FileManager::contentsOfFile(const std::filesystem::path& path, std::size_t maximumBytes) const {
    std::error_code error;
    auto contents = detail::readFile(path, error, maximumBytes);
    if (!contents) {
        throw Error(detail::kFileErrorDomain, error.value(),
                    fmt::format("Could not read \"{}\": {}", path.string(), detail::readFailureText(error, maximumBytes)));
    }
    return std::move(*contents);
}

FileAttributes FileManager::attributesOfItem(const std::filesystem::path& path) const {
    struct stat status{};
    // Only the size is reported; when the path is a symbolic link, it is the size of the link's
    // target.
    if (::stat(path.c_str(), &status) != 0) throw detail::fileError("read the attributes of", path, errno);
    return FileAttributes{static_cast<std::uint64_t>(status.st_size)};
}

void FileManager::removeItem(const std::filesystem::path& path) const {
    struct stat status{};
    // lstat runs first so that a missing path is an error, because remove_all alone reports
    // success when it removes nothing; lstat also lets a dangling link through to be removed.
    if (::lstat(path.c_str(), &status) != 0) throw detail::fileError("remove", path, errno);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throw detail::fileError("remove", path, error.value());
}

}  // namespace foundation
