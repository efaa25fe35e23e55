/*
 * Builds and parses URLs held as their text plus a lower-case scheme, with a filesystem path for
 * file URLs. parse rejects any space or control byte, decodes file URLs into a path and rebuilds
 * them through fileURL, requires a non-empty authority for http and https, and keeps other schemes
 * as text. lastPathComponent and appending work on the path for file URLs, and on the text before
 * any query or fragment otherwise.
 */
#include "foundation/url.hpp"

#include <cctype>

namespace foundation {

namespace {

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Every byte but the unreserved characters and "/" becomes %XX.
std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : text) {
        // A space becomes %20 and "é" in UTF-8 becomes %C3%A9; slashes stay so that a path keeps
        // its structure.
        if (isUnreserved(c) || c == '/') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // A percent sign needs two characters after it; "%4" at the end, or a non-hex digit,
        // refuses the whole text.
        if (index + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[index + 1]);
        int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), compared without case.
std::optional<std::string> schemeOf(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme;
    for (std::size_t index = 0; index < colon; ++index) {
        unsigned char c = static_cast<unsigned char>(text[index]);
        // The first character must be a letter; digits, plus, minus and dot are allowed only after
        // it.
        bool valid = std::isalpha(c) || (index > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!valid) return std::nullopt;
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

bool hasSpaceOrControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::size_t endOfPath(std::string_view text) {
    auto end = text.find_first_of("?#");
    return end == std::string_view::npos ? text.size() : end;
}

}  // namespace

URL URL::fileURL(const std::filesystem::path& path) {
    URL url;
    url.scheme_ = "file";
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    // If the absolute path cannot be formed, the path is kept as given.
    url.path_ = error ? path : absolute;
    url.text_ = "file://" + percentEncode(url.path_.string());
    return url;
}

std::optional<URL> URL::parse(std::string_view text) {
    // Checked over the whole text first, so no later step sees spaces or control bytes.
    if (hasSpaceOrControl(text)) return std::nullopt;
    auto scheme = schemeOf(text);
    if (!scheme) return std::nullopt;
    std::string_view rest = text.substr(scheme->size() + 1);

    if (*scheme == "file") {
        if (!rest.starts_with("//")) return std::nullopt;
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return std::nullopt;
        auto path = percentDecode(rest.substr(slash, endOfPath(rest) - slash));
        // A decoded %00 is refused, since a NUL would end the path early wherever it is used as a
        // C string.
        if (!path || path->find('\0') != std::string::npos) return std::nullopt;
        return fileURL(*path);
    }

    if (*scheme == "http" || *scheme == "https") {
        if (!rest.starts_with("//")) return std::nullopt;
        auto authorityEnd = rest.find_first_of("/?#", 2);
        if (rest.substr(2, authorityEnd == std::string_view::npos ? rest.npos : authorityEnd - 2).empty()) {
            return std::nullopt;
        }
    } else if (rest.empty()) {
        return std::nullopt;
    }
    URL url;
    url.scheme_ = *scheme;
    url.text_ = *scheme + ":" + std::string(rest);
    return url;
}

std::string URL::lastPathComponent() const {
    if (isFileURL()) {
        std::string path = path_.string();
        while (path.size() > 1 && path.ends_with('/')) path.pop_back();
        auto slash = path.rfind('/');
        // Trailing slashes are removed first, and the root stays "/": "/a/b/" gives "b".
        return slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
    }
    std::string_view rest = std::string_view(text_).substr(scheme_.size() + 1);
    if (rest.starts_with("//")) {
        auto pathStart = rest.find('/', 2);
        rest = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    }
    rest = rest.substr(0, endOfPath(rest));
    while (rest.size() > 1 && rest.ends_with('/')) rest.remove_suffix(1);
    auto slash = rest.rfind('/');
    auto last = slash == std::string_view::npos || rest == "/" ? rest : rest.substr(slash + 1);
    return percentDecode(last).value_or(std::string(last));
}

URL URL::appending(std::string_view component) const {
    while (component.starts_with('/')) component.remove_prefix(1);  // always relative to this URL
    if (isFileURL()) return fileURL(path_ / std::filesystem::path(component));
    std::string_view base = std::string_view(text_).substr(0, endOfPath(text_));
    std::string_view tail = std::string_view(text_).substr(base.size());
    std::string text(base);
    if (!text.ends_with('/')) text += '/';
    text += percentEncode(component);
    text += tail;
    URL url = *this;
    url.text_ = std::move(text);
    return url;
}

}  // namespace foundation
