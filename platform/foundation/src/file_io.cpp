/*
 * POSIX file helpers: an owner for descriptors, a loop for complete writes, bounded whole-file
 * reads and atomic replacement through a temporary file and a rename. Failures become Error values
 * that carry errno as the code and a sentence naming the action and the file. writeFileAtomically
 * must keep its steps in order: write, fsync, close, rename, then sync the folder.
 */
#include "file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "foundation/unique_file.hpp"

namespace foundation::detail {

namespace {

// Closes a descriptor once, whatever path leaves the scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    // Closes now and reports the result (a failed close can mean lost data).
    int close() {
        int result = 0;
        if (fd_ >= 0) result = ::close(fd_);
        // Setting -1 makes any second close, including the destructor's, do nothing, so an
        // explicit close() never closes a descriptor number that was later reused.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may take fewer bytes than asked, so the loop moves past what was taken; EINTR
        // retries without losing progress.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncDirectory(const std::filesystem::path& directory) {
    FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename itself already happened
}

}  // namespace

Error fileError(std::string_view action, const std::filesystem::path& file, int errorNumber) {
    return Error(kFileErrorDomain, errorNumber,
                 fmt::format("Could not {} \"{}\": {}", action, file.string(), std::strerror(errorNumber)));
}

std::optional<std::string> readFile(const std::filesystem::path& file, std::error_code& error,
                                    std::size_t maximumBytes) {
    error.clear();
    // Opening a FIFO without a writer would wait for one; without blocking it opens at once.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    struct stat status{};
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names later.
    if (::fstat(fd.get(), &status) != 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    // Example: with maximumBytes 100, a 150-byte file is refused here without a single byte being
    // read.
    if (static_cast<std::uint64_t>(status.st_size) > maximumBytes) {
        error = std::make_error_code(std::errc::file_too_large);
        return std::nullopt;
    }
    std::string contents;
    contents.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        if (count == 0) break;
        // contents never exceeds maximumBytes, so this subtraction cannot wrap around.
        if (static_cast<std::size_t>(count) > maximumBytes - contents.size()) {  // it grew while being read
            error = std::make_error_code(std::errc::file_too_large);
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    return contents;
}

std::string readFailureText(const std::error_code& error, std::size_t maximumBytes) {
    // These two codes are the ones readFile sets itself; any other code comes from the system.
    if (error == std::errc::invalid_argument) return "not a regular file";
    if (error == std::errc::file_too_large) return fmt::format("larger than {} bytes", maximumBytes);
    return error.message();
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view contents) {
    std::filesystem::path directory = file.parent_path();
    // A bare file name lives in the current folder, which is then the folder to sync.
    if (directory.empty()) directory = ".";

    // The temporary file sits beside the target, so the rename stays within one file system and
    // replaces the target in one step.
    const UniqueFile temporary = createUniqueFile(file.string() + ".tmp-");
    FileDescriptor fd(temporary.descriptor);
    const std::string temporaryName = temporary.path.string();

    auto fail = [&](int errorNumber) {
        // errno is already evaluated as the argument before this runs, so the close and unlink
        // cannot change the code that is reported; the temporary file is removed on every failure.
        fd.close();
        ::unlink(temporaryName.c_str());
        return fileError("write", file, errorNumber);
    };

    // The file the app rewrites stays one it can read back: an owner without read or write
    // permission gets them.
    struct stat existing{};
    if (::stat(file.c_str(), &existing) == 0 &&
        ::fchmod(fd.get(), (existing.st_mode & 07777) | S_IRUSR | S_IWUSR) != 0) {
        throw fail(errno);
    }
    if (!writeAll(fd.get(), contents)) throw fail(errno);
    // The data reaches the disk before the rename, so after a crash the name points to the
    // complete old contents or the complete new ones.
    if (::fsync(fd.get()) != 0) throw fail(errno);
    if (fd.close() != 0) throw fail(errno);
    if (::rename(temporaryName.c_str(), file.c_str()) != 0) throw fail(errno);
    // Syncing the folder makes the rename itself durable.
    syncDirectory(directory);
}

}  // namespace foundation::detail
