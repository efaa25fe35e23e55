/*
 * Parses a device setting, either "none" or format:url, into NoDevice, a DeviceAddress or a
 * DeviceAddressError. The error message quotes the text and says what is expected. One table of
 * formats serves both parsing and naming.
 */
#include "media/device_address.hpp"

#include <array>
#include <optional>
#include <utility>

namespace media {

namespace {

// Parsing and naming both search this table, but kExpected lists the format names separately.
constexpr std::array<std::pair<DeviceFormat, std::string_view>, 5> kFormats{{
    {DeviceFormat::v4l2, "v4l2"},
    {DeviceFormat::pulse, "pulse"},
    {DeviceFormat::alsa, "alsa"},
    {DeviceFormat::lavfi, "lavfi"},
    {DeviceFormat::file, "file"},
}};

std::optional<DeviceFormat> formatNamed(std::string_view name) {
    for (const auto& [format, formatName] : kFormats) {
        if (formatName == name) return format;
    }
    return std::nullopt;
}

constexpr std::string_view kExpected = "; expected \"none\" or format:url with format v4l2, pulse, alsa, lavfi or file";

DeviceAddressError error(std::string_view text, std::string_view reason, std::string_view hint = kExpected) {
    std::string message = "Device \"";
    message += text;
    message += "\" ";
    message += reason;
    message += hint;
    return {std::move(message)};
}

}  // namespace

std::string_view deviceFormatName(DeviceFormat format) {
    for (const auto& [known, name] : kFormats) {
        if (known == format) return name;
    }
    // Reached only for a format missing from the table.
    return "unknown";
}

ParsedDevice parseDeviceAddress(std::string_view text) {
    if (text == "none") return NoDevice{};
    if (text.empty()) return error(text, "is empty");
    // Unlike the other errors, this message leaves the text out.
    if (text.find('\0') != std::string_view::npos) return DeviceAddressError{"A device setting contains a NUL character"};

    // Splits at the first colon, so a url keeps any later colons: lavfi:x:y gives the url x:y.
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return error(text, "has no format");
    std::string_view formatName = text.substr(0, colon);
    std::string_view url = text.substr(colon + 1);
    if (formatName.empty()) return error(text, "has no format before the colon");

    auto format = formatNamed(formatName);
    if (!format) return error(text, "has an unknown format");
    if (url.empty()) return error(text, "has no url after the colon");
    // Only file urls are checked for form: file:speech.wav is refused and file:/tmp/speech.wav is
    // accepted.
    if (*format == DeviceFormat::file && url.front() != '/') {
        return error(text, "names a file by a relative path", "; give the file's absolute path, as in file:/path/speech.wav");
    }

    return DeviceAddress{*format, std::string(url)};
}

}  // namespace media
