#include "foundation/property_list.hpp"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <memory>
#include <system_error>

#include <plist/plist.h>

#include "file_io.hpp"
#include "property_list_xml.hpp"
#include "foundation/error.hpp"

namespace foundation {

PropertyListValue::PropertyListValue(PropertyListArray value)
    : storage_(std::make_shared<const PropertyListArray>(std::move(value))) {}

PropertyListValue::PropertyListValue(PropertyListDictionary value)
    : storage_(std::make_shared<const PropertyListDictionary>(std::move(value))) {}

const PropertyListArray* PropertyListValue::array() const {
    auto* pointer = std::get_if<std::shared_ptr<const PropertyListArray>>(&storage_);
    return pointer ? pointer->get() : nullptr;
}

const PropertyListDictionary* PropertyListValue::dictionary() const {
    auto* pointer = std::get_if<std::shared_ptr<const PropertyListDictionary>>(&storage_);
    return pointer ? pointer->get() : nullptr;
}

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

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct XmlDeleter {
    void operator()(char* xml) const { plist_to_xml_free(xml); }
};

std::optional<PropertyListValue> fromNode(plist_t node);

PropertyListArray arrayFromNode(plist_t node) {
    PropertyListArray items;
    uint32_t count = plist_array_get_size(node);
    for (uint32_t index = 0; index < count; ++index) {
        if (auto item = fromNode(plist_array_get_item(node, index))) items.push_back(std::move(*item));
    }
    return items;
}

PropertyListDictionary dictionaryFromNode(plist_t node) {
    PropertyListDictionary entries;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iterator, &key, &item);
        if (!key) break;
        std::string name(key);
        free(key);
        if (auto value = fromNode(item)) entries.insert_or_assign(std::move(name), std::move(*value));
    }
    free(iterator);
    return entries;
}

std::optional<PropertyListValue> fromNode(plist_t node) {
    if (!node) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return PropertyListValue(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return PropertyListValue(static_cast<std::int64_t>(value));  // libplist keeps signed values this way
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return PropertyListValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return PropertyListValue(value);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PropertyListValue(text ? std::string(text, length) : std::string());
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        auto sinceUnixEpoch = std::chrono::seconds(kPlistEpochInUnixSeconds + seconds) +
                              std::chrono::microseconds(microseconds);
        return PropertyListValue(Date(std::chrono::duration_cast<Date::duration>(sinceUnixEpoch)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        auto* begin = reinterpret_cast<const std::uint8_t*>(bytes);
        return PropertyListValue(bytes ? Data(begin, begin + length) : Data());
    }
    case PLIST_ARRAY:
        return PropertyListValue(arrayFromNode(node));
    case PLIST_DICT:
        return PropertyListValue(dictionaryFromNode(node));
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

plist_t dateNode(const Date& date) {
    auto microseconds = std::chrono::floor<std::chrono::microseconds>(date.time_since_epoch()).count();
    auto wholeSeconds = microseconds / 1'000'000;
    auto remainder = microseconds % 1'000'000;
    if (remainder < 0) {
        remainder += 1'000'000;
        wholeSeconds -= 1;
    }
    std::int64_t seconds = wholeSeconds - kPlistEpochInUnixSeconds;
    if (seconds < std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max()) {
        throw Error(kPropertyListDomain, ERANGE, "A date outside the years 1933 to 2069 cannot be stored");
    }
    return plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(remainder));
}

plist_t toNode(const PropertyListValue& value) {
    if (auto* text = value.text()) return plist_new_string(text->c_str());
    if (auto* boolean = value.boolean()) return plist_new_bool(*boolean ? 1 : 0);
    if (auto* integer = value.integer()) return plist_new_uint(static_cast<uint64_t>(*integer));
    if (auto* real = value.real()) return plist_new_real(*real);
    if (auto* date = value.date()) return dateNode(*date);
    if (auto* data = value.data()) return plist_new_data(reinterpret_cast<const char*>(data->data()), data->size());
    if (auto* array = value.array()) {
        Node node(plist_new_array());
        for (const auto& item : *array) plist_array_append_item(node.get(), toNode(item));
        return node.release();
    }
    Node node(plist_new_dict());
    for (const auto& [key, item] : *value.dictionary()) plist_dict_set_item(node.get(), key.c_str(), toNode(item));
    return node.release();
}

}  // namespace

std::optional<PropertyListValue> parsePropertyList(const std::string& bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    Node owner(root);
    return fromNode(root);
}

std::optional<PropertyListValue> readPropertyList(const std::filesystem::path& file) {
    std::error_code error;
    auto bytes = detail::readFile(file, error);
    if (!bytes) return std::nullopt;
    return parsePropertyList(*bytes);
}

std::string detail::propertyListXml(const PropertyListValue& value) {
    Node root(toNode(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    std::unique_ptr<char, XmlDeleter> owner(xml);
    if (!xml) throw Error(kPropertyListDomain, EINVAL, "The property list could not be written as XML");
    return std::string(xml, length);
}

void writePropertyList(const std::filesystem::path& file, const PropertyListValue& value) {
    detail::writeFileAtomically(file, detail::propertyListXml(value));
}

}  // namespace foundation
