/*
 * Names and cleans up the temporary files written beside a destination before it is finished. A
 * partial file's name is a dot, the destination's file name, a dot, the writing process's id, a
 * dot, a unique alphanumeric part, and ".partial". removeAbandonedPartialFiles parses such names
 * back into a process id. It deletes regular files whose writer no longer exists and keeps those
 * of this process and of running ones.
 */
#include "foundation/partial_file.hpp"

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>

#include <signal.h>
#include <unistd.h>

namespace foundation {

namespace {

constexpr std::string_view kSuffix = ".partial";

std::string prefixOf(const std::string& name, pid_t process) {
    // For destination report.json in process 412 this gives ".report.json.412.".
    return "." + name + "." + std::to_string(process) + ".";
}

bool isUniquePart(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric) return false;
    }
    return true;
}

// The process that wrote `file`, when it is a partial file of the destination `name`.
std::optional<pid_t> writerOf(std::string_view file, const std::string& name) {
    const std::string start = "." + name + ".";
    // The name must be longer than prefix and suffix together, so something lies between them.
    if (file.size() <= start.size() + kSuffix.size() || !file.starts_with(start) || !file.ends_with(kSuffix)) {
        return std::nullopt;
    }
    const std::string_view middle = file.substr(start.size(), file.size() - start.size() - kSuffix.size());
    const auto dot = middle.find('.');
    // The id runs up to the first dot of the middle. Everything after that dot must be a non-empty
    // run of letters and digits, or the file is not counted.
    if (dot == std::string_view::npos || !isUniquePart(middle.substr(dot + 1))) return std::nullopt;
    const std::string_view digits = middle.substr(0, dot);
    // A leading zero is refused, so only the plain digits of a positive id match.
    if (digits.empty() || digits.front() == '0') return std::nullopt;
    pid_t process = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), process);
    // from_chars must use every digit and the value must fit pid_t; overflow or zero gives
    // nothing.
    if (error != std::errc() || end != digits.data() + digits.size() || process <= 0) return std::nullopt;
    return process;
}

// Only a process that does not exist counts as gone: one of another user (EPERM) still runs.
bool hasEnded(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

}  // namespace

std::filesystem::path partialFilePath(const std::filesystem::path& destination, std::string_view unique) {
    return destination.parent_path() /
           (prefixOf(destination.filename().string(), ::getpid()) + std::string(unique) + std::string(kSuffix));
}

UniqueFile createPartialFile(const std::filesystem::path& destination) {
    const auto prefix = destination.parent_path() / prefixOf(destination.filename().string(), ::getpid());
    return createUniqueFile(prefix.string(), kSuffix);
}

std::vector<std::filesystem::path> removeAbandonedPartialFiles(const std::filesystem::path& folder,
                                                               const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> removed;
    std::error_code error;
    // A folder that cannot be opened, or a failed step while reading it, ends the scan and returns
    // what was removed so far.
    for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const auto& entry = *entries;
        const std::string file = entry.path().filename().string();
        std::optional<pid_t> writer;
        for (const auto& name : names) {
            if ((writer = writerOf(file, name))) break;
        }
        // The first name that parses decides the writer. Files of this process, or of a writer
        // that may still run, are kept.
        if (!writer || *writer == ::getpid() || !hasEnded(*writer)) continue;
        // Never a link or a folder that happens to carry such a name.
        std::error_code ignored;
        if (entry.is_symlink(ignored) || !entry.is_regular_file(ignored)) continue;
        // Only files that were actually unlinked are reported; a failed unlink is skipped without
        // a message.
        if (::unlink(entry.path().c_str()) == 0) removed.push_back(entry.path());
    }
    return removed;
}

}  // namespace foundation
