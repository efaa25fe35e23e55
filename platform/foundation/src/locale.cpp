#include "foundation/locale.hpp"

#include <cctype>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "file_io.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"

namespace foundation {

Locale Locale::fromIdentifier(const std::string& posixName) {
    Locale locale;
    locale.identifier = posixName.substr(0, posixName.find_first_of(".@"));
    if (locale.identifier == "C" || locale.identifier == "POSIX") return locale;

    std::string language = locale.identifier.substr(0, locale.identifier.find_first_of("_-"));
    // Only letters: the code names a catalogue folder, so nothing else may pass.
    bool letters = language.size() >= 2 && language.size() <= 8;
    for (unsigned char c : language) letters = letters && std::isalpha(c);
    if (!letters) return locale;
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    locale.languageCode = language;
    return locale;
}

Locale Locale::current() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = ProcessInfo::environment(variable);
        if (value && !value->empty()) return fromIdentifier(*value);
    }
    return fromIdentifier("C");
}

namespace {

using Catalogue = std::unordered_map<std::string, std::string>;

struct Translations {
    std::mutex mutex;
    Catalogue catalogue;
};

Translations& translations() {
    // Never destroyed: other threads may still use it while the process exits.
    static Translations& shared = *new Translations();
    return shared;
}

const Logger& logger() {
    // Never destroyed: other threads may still use it while the process exits.
    static const Logger& log = *new Logger("Foundation", "Localization");
    return log;
}

// A compiled gettext catalogue: a header of 32-bit words (magic, revision, count, offset of the
// original strings' table, offset of the translations' table), each table holding a length and
// an offset per string. The magic number tells the byte order.
class MessageCatalogueReader {
public:
    explicit MessageCatalogueReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<Catalogue> read() {
        auto magic = word(0, true);
        if (magic == kMagic) {
            littleEndian_ = true;
        } else if (word(0, false) == kMagic) {
            littleEndian_ = false;
        } else {
            return std::nullopt;
        }
        auto revision = word(4);
        auto count = word(8);
        auto originals = word(12);
        auto translated = word(16);
        if (!revision || !count || !originals || !translated || (*revision >> 16) > 1) return std::nullopt;

        Catalogue catalogue;
        std::uint64_t textBytes = 0;
        for (std::uint64_t index = 0; index < *count; ++index) {
            auto original = string(*originals + index * 8);
            auto translation = string(*translated + index * 8);
            if (!original || !translation) return std::nullopt;
            // Entries may share one string; what they add up to is limited, so that a small file
            // cannot make the catalogue copy gigabytes.
            textBytes += original->size() + translation->size();
            if (textBytes > kMaximumMessageCatalogueTextBytes) return std::nullopt;
            // Plural entries hold "singular\0plural"; their first form serves the English text.
            std::string key(original->substr(0, original->find('\0')));
            std::string text(translation->substr(0, translation->find('\0')));
            if (!key.empty() && !text.empty()) catalogue.insert_or_assign(std::move(key), std::move(text));
        }
        return catalogue;
    }

private:
    static constexpr std::uint32_t kMagic = 0x950412de;

    std::optional<std::uint32_t> word(std::uint64_t offset) const { return word(offset, littleEndian_); }
    std::optional<std::uint32_t> word(std::uint64_t offset, bool littleEndian) const {
        if (offset + 4 > bytes_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int index = 0; index < 4; ++index) {
            auto byte = static_cast<std::uint8_t>(bytes_[offset + (littleEndian ? 3 - index : index)]);
            value = (value << 8) | byte;
        }
        return value;
    }
    // The string a table entry at `entry` describes, checked to lie inside the file.
    std::optional<std::string_view> string(std::uint64_t entry) const {
        auto length = word(entry);
        auto offset = word(entry + 4);
        if (!length || !offset || std::uint64_t{*offset} + *length > bytes_.size()) return std::nullopt;
        return bytes_.substr(*offset, *length);
    }

    std::string_view bytes_;
    bool littleEndian_ = true;
};

Catalogue loadCatalogue(const std::filesystem::path& localeDirectory, const std::string& language) {
    auto file = localeDirectory / language / "LC_MESSAGES" / "quimbel.mo";
    auto damaged = [&] { logger().error("The catalogue %s is damaged; texts stay in English", file.string()); };
    std::error_code error;
    auto bytes = detail::readFile(file, error, kMaximumMessageCatalogueBytes);
    if (!bytes) {
        if (error == std::errc::file_too_large) {
            damaged();
        } else if (error != std::errc::no_such_file_or_directory) {
            logger().error("Could not read the catalogue %s: %s", file.string(), error.message());
        }
        return {};
    }
    auto catalogue = MessageCatalogueReader(*bytes).read();
    if (!catalogue) {
        damaged();
        return {};
    }
    return std::move(*catalogue);
}

}  // namespace

void Localization::setUp(const std::optional<std::filesystem::path>& localeDirectory) {
    auto language = Locale::current().languageCode;
    Catalogue catalogue;
    if (language) {
        catalogue = loadCatalogue(localeDirectory.value_or(Bundle::main().resourcePath() / "locale"), *language);
    }
    auto& shared = translations();
    std::lock_guard lock(shared.mutex);
    shared.catalogue = std::move(catalogue);
}

std::string Localization::localized(const std::string& english) {
    auto& shared = translations();
    std::lock_guard lock(shared.mutex);
    auto entry = shared.catalogue.find(english);
    return entry == shared.catalogue.end() ? english : entry->second;
}

}  // namespace foundation
