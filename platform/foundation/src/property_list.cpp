/*
 * Reads, writes and compares property lists. Reading sends bytes through parse, which caps the
 * size and picks the binary or XML parser by the leading magic; loadPropertyList maps read and
 * parse failures to PropertyListFileError codes. Writing turns the value into a libplist tree with
 * toNode, renders it as XML in propertyListXml and passes the text to an atomic file write. Arrays
 * and dictionaries sit behind shared pointers to const, so copies of a value share them.
 */
#include "foundation/property_list.hpp"

#include <cerrno>
#include <limits>
#include <memory>
#include <system_error>

#include <plist/plist.h>

#include <fmt/format.h>

#include "file_io.hpp"
#include "property_list_parsers.hpp"
#include "property_list_xml.hpp"
#include "foundation/error.hpp"

namespace foundation {

PropertyListValue::PropertyListValue(PropertyListArray value)
    : storage_(std::make_shared<const PropertyListArray>(std::move(value))) {}

PropertyListValue::PropertyListValue(PropertyListDictionary value)
    : storage_(std::make_shared<const PropertyListDictionary>(std::move(value))) {}

// Null when the value holds anything but an array; dictionary() follows the same rule.
const PropertyListArray* PropertyListValue::array() const {
    auto* pointer = std::get_if<std::shared_ptr<const PropertyListArray>>(&storage_);
    return pointer ? pointer->get() : nullptr;
}

const PropertyListDictionary* PropertyListValue::dictionary() const {
    auto* pointer = std::get_if<std::shared_ptr<const PropertyListDictionary>>(&storage_);
    return pointer ? pointer->get() : nullptr;
}

// Equal indices guarantee that other.array() or other.dictionary() below is non-null; containers
// compare by contents, not by shared pointer, while every other kind compares through the variant.
bool PropertyListValue::operator==(const PropertyListValue& other) const {
    if (storage_.index() != other.storage_.index()) return false;
    if (auto* mine = array()) return *mine == *other.array();
    if (auto* mine = dictionary()) return *mine == *other.dictionary();
    return storage_ == other.storage_;
}

namespace {

// libplist counts dates in seconds since 2001-01-01 00:00:00 UTC, in 32 bits.
constexpr std::int64_t kPlistEpochInUnixSeconds = 978307200;
constexpr const char* kPropertyListDomain = "Foundation.PropertyList";

std::string tooDeepText() {
    return fmt::format("values nested deeper than {} levels", kMaximumPropertyListDepth);
}

// The parsed bytes, or why they are not a property list.
detail::ParsedPropertyList parse(std::string_view bytes) {
    // The size cap is checked before emptiness and before either parser runs, so oversized input
    // never reaches them.
    if (bytes.size() > kMaximumPropertyListBytes) {
        return {std::nullopt, fmt::format("larger than {} bytes", kMaximumPropertyListBytes)};
    }
    if (bytes.empty()) return {std::nullopt, "empty"};
    // Only the exact magic "bplist00" picks the binary parser; anything else, even garbage, goes
    // to the XML parser to be refused there.
    if (bytes.starts_with("bplist00")) return detail::parseBinaryPropertyList(bytes);
    return detail::parseXmlPropertyList(bytes);
}

// Node owns a libplist tree, so a partly built container is freed when the conversion of a child
// throws.
struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct XmlDeleter {
    void operator()(char* xml) const { plist_to_xml_free(xml); }
};

plist_t dateNode(const Date& date) {
    // Floor, not truncation, keeps dates before 1970 right: -1.5 s gives -1,500,000 µs, whole -1
    // and remainder -500,000, which the adjustment below turns into whole -2 and remainder
    // 500,000.
    auto microseconds = std::chrono::floor<std::chrono::microseconds>(date.time_since_epoch()).count();
    auto wholeSeconds = microseconds / 1'000'000;
    auto remainder = microseconds % 1'000'000;
    if (remainder < 0) {
        remainder += 1'000'000;
        wholeSeconds -= 1;
    }
    std::int64_t seconds = wholeSeconds - kPlistEpochInUnixSeconds;
    // libplist keeps the seconds in 32 bits, so anything beyond that range is refused instead of
    // wrapped.
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        throw Error(kPropertyListDomain, ERANGE, "A date outside the years 1933 to 2069 cannot be stored");
    }
    return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(remainder));
}

// `depth`: how many arrays and dictionaries hold the value.
plist_t toNode(const PropertyListValue& value, std::size_t depth) {
    if (auto* text = value.text()) return plist_new_string(text->c_str());
    if (auto* boolean = value.boolean()) return plist_new_bool(*boolean ? 1 : 0);
    if (auto* integer = value.integer()) return plist_new_uint(static_cast<uint64_t>(*integer));
    if (auto* real = value.real()) return plist_new_real(*real);
    if (auto* date = value.date()) return dateNode(*date);
    if (auto* data = value.data()) return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    // The depth limit is checked only before a container, so scalars may sit at the deepest level;
    // an array or dictionary held by kMaximumPropertyListDepth containers throws, and each
    // enclosing Node frees its partial tree.
    if (depth >= kMaximumPropertyListDepth) throw Error(kPropertyListDomain, EINVAL, "Cannot store " + tooDeepText());
    if (auto* array = value.array()) {
        Node node(plist_new_array());
        for (const auto& item : *array) plist_array_append_item(node.get(), toNode(item, depth + 1));
        return node.release();
    }
    // Any value that is none of the kinds above is read as a dictionary.
    Node node(plist_new_dict());
    for (const auto& [key, item] : *value.dictionary()) {
        plist_dict_set_item(node.get(), key.c_str(), toNode(item, depth + 1));
    }
    return node.release();
}

}  // namespace

PropertyListFileError::PropertyListFileError(Code code, const std::filesystem::path& file, std::string problem)
    : Error("Foundation.PropertyListFile", code, file.string() + ": " + problem), problem_(std::move(problem)) {}

std::optional<PropertyListValue> parsePropertyList(std::string_view bytes) {
    return parse(bytes).value;
}

PropertyListValue loadPropertyList(const std::filesystem::path& file) {
    std::error_code error;
    auto bytes = detail::readFile(file, error, kMaximumPropertyListBytes);
    if (!bytes) {
        // A missing file is reported as missing, one over the size cap counts as damaged like
        // unparsable content, and every other read error is unreadable.
        const auto reason = error == std::errc::no_such_file_or_directory ? PropertyListFileError::missing
                            : error == std::errc::file_too_large           ? PropertyListFileError::damaged
                                                                           : PropertyListFileError::unreadable;
        throw PropertyListFileError(reason, file, detail::readFailureText(error, kMaximumPropertyListBytes));
    }
    auto parsed = parse(*bytes);
    if (!parsed.value) {
        throw PropertyListFileError(PropertyListFileError::damaged, file, std::move(parsed.problem));
    }
    return std::move(*parsed.value);
}

std::optional<PropertyListValue> readPropertyList(const std::filesystem::path& file) {
    try {
        return loadPropertyList(file);
    } catch (const PropertyListFileError&) {
        return std::nullopt;
    }
}

std::string detail::propertyListXml(const PropertyListValue& value) {
    Node root(toNode(value, 0));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    // owner takes the buffer before the null check so it is released on every path; the string
    // uses length instead of searching for a terminator.
    std::unique_ptr<char, XmlDeleter> owner(xml);
    if (!xml) throw Error(kPropertyListDomain, EINVAL, "The property list could not be written as XML");
    return std::string(xml, length);
}

void writePropertyList(const std::filesystem::path& file, const PropertyListValue& value) {
    // The XML is built before any write starts, so a value that cannot be represented throws and
    // leaves the existing file untouched.
    detail::writeFileAtomically(file, detail::propertyListXml(value));
}

}  // namespace foundation
