/*
 * Tests for reading and writing property lists. Values of every kind must survive a write and a
 * read, and XML and binary input from other writers must parse to the same values. Malformed,
 * over-deep, cyclic or over-large input must be refused without a crash or a hang.
 * parsePropertyList and readPropertyList report failure as an empty result, loadPropertyList
 * throws a PropertyListFileError carrying a reason, and writePropertyList throws
 * foundation::Error. Helpers build nested XML and hand-assembled binary lists with 4-byte
 * references, so that limits and reference tricks can be hit exactly.
 */
#include "foundation/property_list.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error.hpp"
#include "test_support.hpp"

namespace {

using foundation::PropertyListArray;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

// Each entry sits at an edge the writer must keep exact: text with XML-special and multi-byte
// characters, the empty string, both int64 extremes, 0.1 and 1/3 which need every digit to
// round-trip, and 5e-324 as the smallest positive double. The rest are a date one day before 1970,
// bytes including 0 and 255, and empty arrays and dictionaries.
PropertyListValue everyKind() {
    using namespace std::chrono;
    return PropertyListDictionary{
        {"text", "<tag> & \"quotes\" é ё 🐈"},
        {"empty", ""},
        {"yes", true},
        {"no", false},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"smallest", std::numeric_limits<std::int64_t>::min()},
        {"negative", -7},
        {"tenth", 0.1},
        {"third", 1.0 / 3.0},
        {"tiny", 5e-324},
        {"date", foundation::Date(seconds(1577934245))},
        {"before2001", foundation::Date(seconds(-86400))},
        {"data", foundation::Data{0, 1, 0, 255}},
        {"list", PropertyListArray{1, "two", PropertyListArray{}, PropertyListDictionary{}}},
        {"nested", PropertyListDictionary{{"inner", PropertyListDictionary{{"deep", 3.5}}}}},
    };
}

TEST(PropertyList, EveryKindOfValueSurvivesWritingAndReading) {
    TemporaryDirectory directory;
    auto file = directory / "values.plist";
    foundation::writePropertyList(file, everyKind());
    auto read = foundation::readPropertyList(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, everyKind());
    // This guards against an equality that would call any two values equal.
    EXPECT_NE(*read, PropertyListValue(PropertyListDictionary{}));
}

TEST(PropertyList, ParsesXmlAndBinaryAndRefusesMalformedBytes) {
    // A binary property list holding `true`: header, one object, offset table, trailer.
    std::string binaryTrue("bplist00\x09\x08", 10);
    binaryTrue += std::string(6, '\0') + "\x01\x01" + std::string(7, '\0') + "\x01" + std::string(8, '\0') +
                  std::string(7, '\0') + "\x09";
    auto parsed = foundation::parsePropertyList(binaryTrue);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, PropertyListValue(true));

    auto xml = foundation::parsePropertyList("<plist version=\"1.0\"><integer>-3</integer></plist>");
    ASSERT_TRUE(xml);
    EXPECT_EQ(*xml, PropertyListValue(-3));

    // Each of these is refused with an empty result: no bytes, text that is not a property list,
    // XML cut off inside a dictionary, and a binary header with only two bytes after it.
    for (const char* bytes : {"", "garbage", "<plist><dict><key>a</key>", "bplist00\x01\x02"}) {
        EXPECT_FALSE(foundation::parsePropertyList(bytes)) << bytes;
    }
    TemporaryDirectory directory;
    EXPECT_FALSE(foundation::readPropertyList(directory / "missing.plist"));
}

TEST(PropertyList, WritingReplacesTheFileWholeAndKeepsItsPermissions) {
    TemporaryDirectory directory;
    auto file = directory / "values.plist";
    // The old content is longer than the new, so a write that overwrote in place without
    // truncating would leave its tail behind.
    writeFile(file, std::string(100'000, 'x'));  // longer than what replaces it
    ::chmod(file.c_str(), 0640);

    foundation::writePropertyList(file, PropertyListDictionary{{"key", "value"}});

    auto read = foundation::readPropertyList(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, PropertyListValue(PropertyListDictionary{{"key", "value"}}));
    struct stat status{};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

TEST(PropertyList, WriteFailuresAreErrorsAndLeaveNothingBehind) {
    TemporaryDirectory directory;
    // The parent folder is missing, so the write fails, and that folder must not be created for
    // it.
    EXPECT_THROW(foundation::writePropertyList(directory / "absent" / "values.plist", PropertyListValue(1)),
                 foundation::Error);
    EXPECT_FALSE(std::filesystem::exists(directory / "absent"));

    // libplist counts dates in 32-bit seconds from 2001; a date it cannot hold is refused
    // rather than written as another date.
    auto file = directory / "dates.plist";
    // 200 years of 365 days after 1970 is 6,307,200,000 seconds. That is about 5.3 billion seconds
    // after 2001, far past the 2,147,483,647 a signed 32-bit count can hold.
    auto farFuture = foundation::Date(std::chrono::hours(24 * 365 * 200));
    try {
        foundation::writePropertyList(file, PropertyListDictionary{{"date", farFuture}});
        FAIL() << "a date in 2170 was written";
    } catch (const foundation::Error& error) {
        EXPECT_EQ(error.domain(), "Foundation.PropertyList");
    }
    // A refused date must leave no file, not even a temporary one.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

// `levels` arrays inside each other, as XML.
std::string nestedXml(std::size_t levels) {
    // For levels 2 this gives two array tags opened inside the plist element, then both closed.
    std::string xml = "<plist version=\"1.0\">";
    for (std::size_t i = 0; i < levels; ++i) xml += "<array>";
    for (std::size_t i = 0; i < levels; ++i) xml += "</array>";
    return xml + "</plist>";
}

// A binary property list of the given objects, with 4-byte references and offsets.
std::string binaryList(const std::vector<std::string>& objects, std::uint64_t top = 0) {
    auto bigEndian = [](std::uint64_t value, int bytes) {
        std::string text;
        // Writes the lowest `bytes` bytes of value, most significant first; 0x0102 with 4 bytes
        // gives 00 00 01 02.
        for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
        return text;
    };
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        // Offsets count from the start of the file, so the first object sits at 8, just after the
        // header.
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::uint64_t table = bytes.size();
    for (auto offset : offsets) bytes += bigEndian(offset, 4);
    // The trailer holds six unused bytes and then the offset size and reference size, both 4 to
    // match bigEndian(offset, 4) and arrayOf. It ends with the object count, the index of the top
    // object and the offset table's position, 8 bytes each.
    bytes += std::string(6, '\0') + '\x04' + '\x04';
    return bytes + bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
}

// An array of the referenced objects (up to 14).
std::string arrayOf(const std::vector<std::uint32_t>& items) {
    // The marker byte carries the item count in its low four bits, so only short arrays can be
    // built this way.
    std::string object(1, static_cast<char>(0xA0 | items.size()));
    for (auto item : items) {
        // Each reference is an object index written as 4 big-endian bytes, the reference size
        // declared in binaryList's trailer.
        for (int i = 3; i >= 0; --i) object += static_cast<char>((item >> (8 * i)) & 0xFF);
    }
    return object;
}

// Arrays inside each other, as binary objects numbered from `first`: each holds the next, and
// the innermost holds `innermost` (or nothing).
void appendChain(std::vector<std::string>& objects, std::uint32_t first, std::uint32_t levels,
                 std::optional<std::uint32_t> innermost = std::nullopt) {
    // With first 0 and levels 3 this appends [1], [2] and then an empty array, so object 0 is the
    // outermost of three.
    for (std::uint32_t i = first; i + 1 < first + levels; ++i) objects.push_back(arrayOf({i + 1}));
    objects.push_back(innermost ? arrayOf({*innermost}) : arrayOf({}));
}

std::string nestedBinary(std::uint32_t levels) {
    std::vector<std::string> objects;
    appendChain(objects, 0, levels);
    return binaryList(objects);
}

// [X, Y] where X is 300 arrays deep and Y is 300 arrays around X itself: X alone is within the
// limit, where Y uses it again it is 601 deep.
std::string sharedBeyondTheLimit() {
    std::vector<std::string> objects{arrayOf({1, 301})};
    // This makes objects 1 to 300, with 300 empty. The next chain makes 301 to 600, with 600
    // holding object 1, so object 1 is reached at depth 2 directly and at depth 302 through Y.
    appendChain(objects, 1, 300);
    appendChain(objects, 301, 300, 1);
    return binaryList(objects);
}

// What the reader makes of bytes it must refuse, whatever they hold: nothing, without a crash,
// a hang or a read of the whole of an over-large file.
TEST(PropertyList, RefusesNestingBeyondItsLimitAndBinaryTricks) {
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // The limit is 512 levels in both formats, so one level more is refused, and so are the
    // 100,000-deep inputs. Cycles of one and two arrays must be refused rather than followed
    // forever. The last case's string body alone is 16 << 20 bytes, so with its tags the input
    // passes 16 MiB.
    const Case cases[] = {
        {"512 nested arrays (XML)", nestedXml(512), true},
        {"513 nested arrays (XML)", nestedXml(513), false},
        {"100,000 nested arrays (XML)", nestedXml(100'000), false},
        {"512 nested arrays (binary)", nestedBinary(512), true},
        {"513 nested arrays (binary)", nestedBinary(513), false},
        {"100,000 nested arrays (binary)", nestedBinary(100'000), false},
        {"an array used again deeper than the limit", sharedBeyondTheLimit(), false},
        {"an array that holds itself", binaryList({arrayOf({0})}), false},
        {"two arrays that hold each other", binaryList({arrayOf({1}), arrayOf({0})}), false},
        {"a reference past the last object", binaryList({arrayOf({7})}), false},
        {"a count larger than the file", binaryList({std::string("\xAF\x13\x00\x00\x01\x00\x00\x00\x00\x00", 10)}),
         false},
        {"a text shared a million times", [] {
             std::vector<std::string> objects{"\xAF\x12" + std::string("\x00\x10\x00\x00", 4)};
             // Object 0 gets 1 << 20 four-byte references to object 1, whose text is 65,536 'x'
             // characters. Expanding every reference into its own copy would come to 2^36
             // characters from a file of about 4 MiB.
             for (int i = 0; i < 1 << 20; ++i) objects[0] += std::string("\x00\x00\x00\x01", 4);
             objects.push_back("\x5F\x13" + std::string("\x00\x00\x00\x00\x00\x01\x00\x00", 8) +
                               std::string(1 << 16, 'x'));
             return binaryList(objects);
         }(),
         false},
        {"larger than 16 MiB", "<plist version=\"1.0\"><string>" + std::string(16 << 20, 'x') + "</string></plist>",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto value = foundation::parsePropertyList(c.bytes);
        EXPECT_EQ(value.has_value(), c.accepted);
    }
}

// Every kind of value as other writers put it down: the system's own XML (an older libplist
// wrote it), hand-written XML with entities, CDATA and comments, and the binary format.
TEST(PropertyList, ReadsWhatOtherWritersWrite) {
    using namespace std::chrono;
    // The "wrapped" integer is 2^64 - 1, which must come back as the int64 -1. The 17-digit real
    // must equal 1/3, and the data is base64 spread over indented lines.
    const std::string libplistXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>min</key>
	<integer>-9223372036854775808</integer>
	<key>wrapped</key>
	<integer>18446744073709551615</integer>
	<key>third</key>
	<real>0.33333333333333331</real>
	<key>date</key>
	<date>2020-01-02T03:04:05Z</date>
	<key>data</key>
	<data>
	AAEA/w==
	</data>
	<key>text</key>
	<string>&lt;tag&gt; &amp; "q" 'a' é</string>
	<key>empty</key>
	<string></string>
	<key>ea</key>
	<array/>
	<key>ed</key>
	<dict/>
</dict>
</plist>
)";
    const PropertyListValue libplistValue = PropertyListDictionary{
        {"min", std::numeric_limits<std::int64_t>::min()},
        {"wrapped", std::int64_t{-1}},
        {"third", 0.33333333333333331},
        {"date", foundation::Date(seconds(1577934245))},
        {"data", foundation::Data{0, 1, 0, 255}},
        {"text", "<tag> & \"q\" 'a' é"},
        {"empty", ""},
        {"ea", PropertyListArray{}},
        {"ed", PropertyListDictionary{}},
    };
    // The input starts with a UTF-8 byte order mark and has a comment and numeric character
    // entities in a key. One string mixes CDATA, plain text and a comment. It also has a
    // hexadecimal integer with spaces, a repeated key whose later value wins, a date half a second
    // before 1970 and a self-closing empty string.
    const std::string handWritten = "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- a note --><plist version=\"1.0\">"
                                    "<dict><key>a&#x1F408;&#233;</key><string><![CDATA[<raw> & ]]>x<!-- c --></string>"
                                    "<key>hex</key><integer> 0x7F </integer><key>twice</key><true/><key>twice</key>"
                                    "<false></false><key>when</key><date>1969-12-31T23:59:59.5Z</date>"
                                    "<key>blank</key><string/></dict></plist>";
    const PropertyListValue handWrittenValue = PropertyListDictionary{
        {"a🐈é", "<raw> & x"},
        {"hex", 127},
        {"twice", false},
        {"when", foundation::Date(milliseconds(-500))},
        {"blank", ""},
    };
    // [true, {"kö": date}, {"kö": date}] with one dictionary shared, a UTF-16 key and a real date.
    const std::string shared = binaryList({std::string("\xA3", 1) + std::string("\x00\x00\x00\x01\x00\x00\x00\x02"
                                                                                "\x00\x00\x00\x02", 12),
                                           "\x09", std::string("\xD1\x00\x00\x00\x03\x00\x00\x00\x04", 9),
                                           std::string("\x62\x00k\x00\xF6", 5),
                                           std::string("\x33\x41\xCD\xCD\x65\x00\x00\x00\x00", 9)});
    // 978,307,200 seconds separate 1970 from 2001, the epoch binary dates count from, so this is
    // the date 1,000,000,000 seconds after 2001.
    const PropertyListValue date = foundation::Date(seconds(978307200 + 1000000000));
    const PropertyListValue sharedValue = PropertyListArray{true, PropertyListDictionary{{"kö", date}},
                                                            PropertyListDictionary{{"kö", date}}};
    struct Case {
        const char* name;
        std::string bytes;
        PropertyListValue value;
    };
    for (const Case& c : {Case{"libplist's XML", libplistXml, libplistValue},
                          Case{"hand-written XML", handWritten, handWrittenValue},
                          Case{"binary with a shared dictionary", shared, sharedValue}}) {
        SCOPED_TRACE(c.name);
        const auto value = foundation::parsePropertyList(c.bytes);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.value);
    }
}

// Files the reader must not wait for or read whole: each is refused at once, with its reason.
TEST(PropertyList, RefusesFilesItMustNotWaitForOrReadWhole) {
    using Reason = foundation::PropertyListFileError::Code;
    TemporaryDirectory directory;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        Reason reason;
        const char* problem;
    };
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}, Reason::missing, "No such file"},
        {"a FIFO without a writer", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         Reason::unreadable, "not a regular file"},
        {"a folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
         Reason::unreadable, "not a regular file"},
        {"17 MiB", [](const std::filesystem::path& file) { writeFile(file, std::string(17 << 20, ' ')); },
         Reason::damaged, "larger than 16777216 bytes"},
        {"nested 100,000 deep", [](const std::filesystem::path& file) { writeFile(file, nestedXml(100'000)); },
         Reason::damaged, "nested deeper than 512 levels"},
        {"cut short", [](const std::filesystem::path& file) { writeFile(file, "<plist><dict><key>a</key>"); },
         Reason::damaged, ""},
    };
    // Numbering gives each case its own file, so what one case makes never meets another.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = directory / ("case-" + std::to_string(++index) + ".plist");
        c.make(file);
        // The outcome lives in a shared_ptr captured by value, so the task does not refer to this
        // loop's locals.
        auto outcome = std::make_shared<std::optional<foundation::PropertyListFileError>>();
        ASSERT_TRUE(foundation::testing::finishesWithin(
            [file, outcome] {
                try {
                    foundation::loadPropertyList(file);
                } catch (const foundation::PropertyListFileError& error) {
                    *outcome = error;
                }
            },
            std::chrono::seconds(10)))
            << "the reader waits";
        // Getting here without an error means loadPropertyList returned normally, which none of
        // these cases may do.
        ASSERT_TRUE(outcome->has_value()) << "read";
        const auto& error = **outcome;
        EXPECT_EQ(error.reason(), c.reason);
        // For "cut short" the expected problem is empty, which find locates at 0 in any text, so
        // that case checks only the reason.
        EXPECT_NE(error.problem().find(c.problem), std::string::npos) << error.problem();
        EXPECT_TRUE(error.localizedDescription().starts_with(file.string())) << error.localizedDescription();
    }
}

TEST(PropertyList, WritingRefusesNestingItCouldNotReadBack) {
    TemporaryDirectory directory;
    PropertyListValue value = PropertyListArray{};
    // Starting from one empty array, 511 wraps give 512 levels, the most the reader accepts.
    for (int level = 1; level < 512; ++level) value = PropertyListArray{value};
    foundation::writePropertyList(directory / "deepest.plist", value);
    EXPECT_EQ(foundation::readPropertyList(directory / "deepest.plist"), value);

    // One more wrap makes 513 levels, which the writer refuses without creating the file.
    value = PropertyListArray{value};
    EXPECT_THROW(foundation::writePropertyList(directory / "deeper.plist", value), foundation::Error);
    EXPECT_FALSE(std::filesystem::exists(directory / "deeper.plist"));
}

}  // namespace
