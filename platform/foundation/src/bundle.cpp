/*
 * Finds an app's resource folder and reads its Info dictionary once, at construction. It then
 * answers lookups of resource files and Info strings. main() holds one bundle for the whole
 * process, whose folder comes from an environment variable or sits beside the executable. url()
 * builds a file name only from parts that cannot leave that folder.
 */
#include "foundation/bundle.hpp"

#include <system_error>

#include "foundation/locale.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"

namespace foundation {

namespace {

std::filesystem::path executableDirectory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without /proc, or when the link cannot be read, the working directory is used instead; if
    // that also fails, the path is empty.
    if (error) return std::filesystem::current_path(error);
    return executable.parent_path();
}

std::filesystem::path defaultResourceDirectory() {
    // An unset or empty variable falls back to a resources folder beside the executable.
    if (auto configured = ProcessInfo::environment("QUIMBEL_RESOURCES"); configured && !configured->empty()) {
        return *configured;
    }
    return executableDirectory() / "resources";
}

// A name or extension is one path component at most: no separators, no NUL, not "." or "..".
bool isSafeComponent(std::string_view part) {
    return part.find('/') == std::string_view::npos && part.find('\0') == std::string_view::npos &&
           part != "." && part != "..";
}

// The Info dictionary; a file that is there but holds no dictionary is one error line.
PropertyListDictionary readInfoDictionary(const std::filesystem::path& directory) {
    const auto file = directory / "Info.plist";
    std::string problem;
    try {
        PropertyListValue info = loadPropertyList(file);
        if (const auto* dictionary = info.dictionary()) return *dictionary;
        problem = "it holds no dictionary";
    } catch (const PropertyListFileError& error) {
        // A missing Info.plist is normal and is not logged; only a damaged or unreadable one is.
        if (error.reason() == PropertyListFileError::missing) return {};
        problem = error.problem();
    }
    static const Logger log("Foundation", "Bundle");
    log.error("Ignoring the Info dictionary %s: %s", file.string(), problem);
    return {};
}

}  // namespace

// The initializer reads directory_, so directory_ must be declared before info_ in the class,
// since members are initialized in declaration order.
Bundle::Bundle(std::filesystem::path resourceDirectory)
    : directory_(std::move(resourceDirectory)), info_(readInfoDictionary(directory_)) {}

Bundle& Bundle::main() {
    static Bundle bundle(defaultResourceDirectory());
    return bundle;
}

// This assigns into the existing static, so references already taken from main() see the new
// folder; if main() was never called, the default bundle is built and read first.
void Bundle::setMain(const std::filesystem::path& resourceDirectory) { main() = Bundle(resourceDirectory); }

std::optional<URL> Bundle::url(std::string_view name, std::string_view extension) const {
    if (name.empty() || !isSafeComponent(name) || !isSafeComponent(extension)) return std::nullopt;
    // The dot is stripped after the check, so "png" and ".png" both give "icon.png" for the name
    // "icon"; an empty extension adds no dot.
    if (extension.starts_with('.')) extension.remove_prefix(1);

    std::string fileName(name);
    if (!extension.empty()) {
        fileName += '.';
        fileName += extension;
    }
    auto path = directory_ / fileName;
    std::error_code error;
    // Only regular files count, with symbolic links followed; a folder, a missing file or an error
    // while checking gives no URL.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return URL::fileURL(path);
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    auto entry = info_.find(key);
    if (entry == info_.end() || !entry->second.text()) return std::nullopt;
    return *entry->second.text();
}

std::optional<std::string> Bundle::localizedInfoString(const std::string& key) const {
    auto text = infoString(key);
    if (!text) return std::nullopt;
    return localized(*text);
}

}  // namespace foundation
