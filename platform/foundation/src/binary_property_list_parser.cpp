#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "property_list_parsers.hpp"

namespace foundation::detail {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// Objects are referred to by number, and a value is made for every reference: a small file that
// refers to one large text many times could ask for far more memory than it holds. What the
// values take is counted (a slot per value, and the bytes of texts and data) and held to what a
// large real file needs.
constexpr std::size_t kLargestExpansion = 16 * kMaximumPropertyListBytes;

// The binary format: a header, the objects, a table of their offsets and a trailer that says
// where the table is, how wide its entries and the objects' references are, how many objects
// there are and which one is the top. Containers refer to other objects by number, so one
// object may be used in several places, and a damaged file may refer in circles. Each
// container is read once and shared wherever it is used; a circle is refused; the nesting a
// shared container brings is counted wherever it is used.
class BinaryParser {
public:
    explicit BinaryParser(std::string_view bytes) : bytes_(bytes) {}

    PropertyListValue parse() {
        if (bytes_.size() < kMagic.size() + kTrailerSize || bytes_.substr(0, kMagic.size()) != kMagic) {
            refuseMalformed("too short for a binary property list");
        }
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = byteAt(trailer + 6);
        referenceSize_ = byteAt(trailer + 7);
        const std::uint64_t count = unsignedAt(trailer + 8, 8);
        const std::uint64_t top = unsignedAt(trailer + 16, 8);
        const std::uint64_t tableOffset = unsignedAt(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || referenceSize_ < 1 || referenceSize_ > 8) {
            refuseMalformed("a trailer with impossible sizes");
        }
        if (count == 0 || top >= count || tableOffset < kMagic.size() || tableOffset > trailer ||
            count > (trailer - tableOffset) / offsetSize_) {
            refuseMalformed("a trailer that does not fit the file");
        }
        tableOffset_ = static_cast<std::size_t>(tableOffset);
        objectCount_ = static_cast<std::size_t>(count);
        heights_.assign(objectCount_, 0);
        states_.assign(objectCount_, State::unread);
        return object(top, 0);
    }

private:
    enum class State : std::uint8_t { unread, reading, read };

    static std::string tooDeep() {
        return fmt::format("values nested deeper than {} levels", kMaximumPropertyListDepth);
    }

    static bool isContainer(std::uint8_t marker) {
        const int type = marker >> 4;
        return type == 0xA || type == 0xC || type == 0xD;
    }

    std::uint8_t byteAt(std::size_t offset) const {
        if (offset >= bytes_.size()) refuseMalformed("an object beyond the end of the file");
        return static_cast<std::uint8_t>(bytes_[offset]);
    }

    // Big-endian, `size` bytes from 1 to 8.
    std::uint64_t unsignedAt(std::size_t offset, std::size_t size) const {
        if (offset > bytes_.size() || size > bytes_.size() - offset) {
            refuseMalformed("an object beyond the end of the file");
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes_[offset + i]);
        return value;
    }

    // The bytes of an object's payload, which must end before the offset table.
    std::string_view payload(std::size_t offset, std::uint64_t length) const {
        if (offset > tableOffset_ || length > tableOffset_ - offset) {
            refuseMalformed("an object that runs into the offset table");
        }
        return bytes_.substr(offset, static_cast<std::size_t>(length));
    }

    std::size_t objectOffset(std::uint64_t index) const {
        const std::uint64_t offset = unsignedAt(tableOffset_ + index * offsetSize_, offsetSize_);
        if (offset < kMagic.size() || offset >= tableOffset_) refuseMalformed("an object outside the object area");
        return static_cast<std::size_t>(offset);
    }

    // An object's count: the marker's low four bits, or, when they are all set, the integer
    // object that follows. `offset` moves past what was read.
    std::uint64_t countAt(std::uint8_t marker, std::size_t& offset) const {
        ++offset;
        if ((marker & 0x0F) != 0x0F) return marker & 0x0F;
        const std::uint8_t intMarker = byteAt(offset);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) refuseMalformed("a count that is not an integer");
        const std::size_t size = std::size_t{1} << (intMarker & 0x0F);
        const std::uint64_t count = unsignedAt(offset + 1, size);
        offset += 1 + size;
        return count;
    }

    std::uint64_t reference(std::size_t offset) const {
        const std::uint64_t index = unsignedAt(offset, referenceSize_);
        if (index >= objectCount_) refuseMalformed("a reference to an object that does not exist");
        return index;
    }

    // `count` entries of `referencesPerEntry` references each fit before the offset table.
    void requireReferences(std::size_t offset, std::uint64_t count, std::size_t referencesPerEntry) const {
        if (offset > tableOffset_ || count > (tableOffset_ - offset) / (referenceSize_ * referencesPerEntry)) {
            refuseMalformed("a container larger than the file");
        }
    }

    // Object `index`, held by `depth` arrays and dictionaries.
    PropertyListValue object(std::uint64_t index, std::size_t depth) {
        expand(sizeof(PropertyListValue));
        switch (states_[index]) {
        case State::read:
            if (depth + heights_[index] > kMaximumPropertyListDepth) refuseMalformed(tooDeep());
            return containers_.at(index);
        case State::reading:
            refuseMalformed("a container that holds itself");
        case State::unread:
            break;
        }
        const std::size_t offset = objectOffset(index);
        const std::uint8_t marker = byteAt(offset);
        if (!isContainer(marker)) return leaf(marker, offset);
        if (depth >= kMaximumPropertyListDepth) refuseMalformed(tooDeep());

        states_[index] = State::reading;
        std::size_t height = 1;
        PropertyListValue container = (marker >> 4) == 0xD ? dictionary(marker, offset, depth + 1, height)
                                                            : array(marker, offset, depth + 1, height);
        heights_[index] = static_cast<std::uint16_t>(height);
        states_[index] = State::read;
        return containers_.emplace(index, std::move(container)).first->second;
    }

    PropertyListValue array(std::uint8_t marker, std::size_t offset, std::size_t depth, std::size_t& height) {
        const std::uint64_t count = countAt(marker, offset);
        requireReferences(offset, count, 1);
        PropertyListArray items;
        items.reserve(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t item = reference(offset + i * referenceSize_);
            items.push_back(object(item, depth));
            height = std::max<std::size_t>(height, 1 + heights_[item]);
        }
        return PropertyListValue(std::move(items));
    }

    // Keys that come in order are placed at the end at once; a key given twice keeps its last value.
    PropertyListValue dictionary(std::uint8_t marker, std::size_t offset, std::size_t depth, std::size_t& height) {
        const std::uint64_t count = countAt(marker, offset);
        requireReferences(offset, count, 2);
        PropertyListDictionary entries;
        for (std::uint64_t i = 0; i < count; ++i) {
            PropertyListValue key = object(reference(offset + i * referenceSize_), depth);
            if (key.text() == nullptr) refuseMalformed("a dictionary key that is not text");
            const std::uint64_t item = reference(offset + (count + i) * referenceSize_);
            entries.insert_or_assign(entries.end(), *key.text(), object(item, depth));
            height = std::max<std::size_t>(height, 1 + heights_[item]);
        }
        return PropertyListValue(std::move(entries));
    }

    PropertyListValue leaf(std::uint8_t marker, std::size_t offset) {
        const std::uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08) return PropertyListValue(false);
            if (marker == 0x09) return PropertyListValue(true);
            refuseMalformed("a null or fill object");
        case 0x1: {
            // 1, 2 and 4 bytes are unsigned, 8 signed; of 16 bytes the low 8 hold the value.
            if (low > 4) refuseMalformed("an integer of an impossible size");
            const std::size_t size = std::size_t{1} << low;
            payload(offset + 1, size);
            const std::size_t start = offset + 1 + (size == 16 ? 8 : 0);
            return PropertyListValue(static_cast<std::int64_t>(unsignedAt(start, std::min<std::size_t>(size, 8))));
        }
        case 0x2:
            if (low == 2) {
                payload(offset + 1, 4);
                const auto bits = static_cast<std::uint32_t>(unsignedAt(offset + 1, 4));
                return PropertyListValue(static_cast<double>(std::bit_cast<float>(bits)));
            }
            if (low == 3) {
                payload(offset + 1, 8);
                return PropertyListValue(std::bit_cast<double>(unsignedAt(offset + 1, 8)));
            }
            refuseMalformed("a real of an impossible size");
        case 0x3: {
            if (low != 3) refuseMalformed("a date of an impossible size");
            payload(offset + 1, 8);
            auto date = dateFromReferenceSeconds(std::bit_cast<double>(unsignedAt(offset + 1, 8)));
            if (!date) refuseMalformed("a date the clock cannot hold");
            return PropertyListValue(*date);
        }
        case 0x4: {
            const std::uint64_t length = countAt(marker, offset);
            const std::string_view bytes = expanding(payload(offset, length));
            return PropertyListValue(Data(bytes.begin(), bytes.end()));
        }
        case 0x5: {
            const std::uint64_t length = countAt(marker, offset);
            return PropertyListValue(std::string(expanding(payload(offset, length))));
        }
        case 0x6: {
            const std::uint64_t units = countAt(marker, offset);
            if (units > tableOffset_ / 2) refuseMalformed("a text larger than the file");
            return PropertyListValue(utf16Text(expanding(payload(offset, units * 2))));
        }
        case 0x8:
            if (low > 7) refuseMalformed("a reference number of an impossible size");
            payload(offset + 1, low + 1u);
            return PropertyListValue(static_cast<std::int64_t>(unsignedAt(offset + 1, low + 1u)));
        default:
            refuseMalformed(fmt::format("an unknown object type 0x{:02x}", marker));
        }
    }

    void expand(std::size_t bytes) {
        expansion_ += bytes;
        if (expansion_ > kLargestExpansion) refuseMalformed("objects used so often that no real file holds them");
    }

    // Counts the bytes of a text or data object about to be copied.
    std::string_view expanding(std::string_view bytes) {
        expand(bytes.size());
        return bytes;
    }

    // UTF-16 big-endian as UTF-8; a lone surrogate becomes U+FFFD.
    static std::string utf16Text(std::string_view bytes) {
        std::string text;
        text.reserve(bytes.size());
        auto unit = [&](std::size_t i) {
            return static_cast<std::uint32_t>((static_cast<std::uint8_t>(bytes[2 * i]) << 8) |
                                              static_cast<std::uint8_t>(bytes[2 * i + 1]));
        };
        const std::size_t units = bytes.size() / 2;
        for (std::size_t i = 0; i < units; ++i) {
            std::uint32_t codePoint = unit(i);
            const bool high = codePoint >= 0xD800 && codePoint <= 0xDBFF;
            if (high && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
                codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
                ++i;
            } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
                codePoint = 0xFFFD;
            }
            appendUtf8(text, codePoint);
        }
        return text;
    }

    std::string_view bytes_;
    std::size_t offsetSize_ = 0;
    std::size_t referenceSize_ = 0;
    std::size_t tableOffset_ = 0;
    std::size_t objectCount_ = 0;
    // Per object: whether it was read, and how deep it nests (1 for an empty container, 0 for
    // anything else). Containers read are kept by number.
    std::vector<State> states_;
    std::vector<std::uint16_t> heights_;
    std::unordered_map<std::uint64_t, PropertyListValue> containers_;
    std::size_t expansion_ = 0;
};

}  // namespace

ParsedPropertyList parseBinaryPropertyList(std::string_view bytes) {
    try {
        return {BinaryParser(bytes).parse(), {}};
    } catch (const MalformedPropertyList& malformed) {
        return {std::nullopt, malformed.problem};
    }
}

}  // namespace foundation::detail
