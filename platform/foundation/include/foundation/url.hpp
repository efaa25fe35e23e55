#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// A location: a file path, or a web address kept as text.
class URL {
public:
    static URL fileURL(const std::filesystem::path& path);
    // Parses "file:///…" (percent-decoded), "http(s)://…" and other schemes; empty on bad text.
    static std::optional<URL> parse(std::string_view text);

    bool isFileURL() const { return scheme_ == "file"; }
    const std::string& scheme() const { return scheme_; }
    // The file path of a file URL; empty for others.
    const std::filesystem::path& path() const { return path_; }
    // The last path component ("recording.mov").
    std::string lastPathComponent() const;
    // The text form: "file:///" + the percent-encoded absolute path, or the web address.
    const std::string& absoluteString() const { return text_; }

    URL appending(std::string_view component) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }

private:
    std::string scheme_;
    std::filesystem::path path_;
    std::string text_;
};

}  // namespace foundation
