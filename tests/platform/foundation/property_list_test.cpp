#include "foundation/property_list.hpp"

#include <cstdint>
#include <limits>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/error.hpp"
#include "test_support.hpp"

namespace {

using foundation::PropertyListArray;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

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

    for (const char* bytes : {"", "garbage", "<plist><dict><key>a</key>", "bplist00\x01\x02"}) {
        EXPECT_FALSE(foundation::parsePropertyList(bytes)) << bytes;
    }
    TemporaryDirectory directory;
    EXPECT_FALSE(foundation::readPropertyList(directory / "missing.plist"));
}

TEST(PropertyList, WritingReplacesTheFileWholeAndKeepsItsPermissions) {
    TemporaryDirectory directory;
    auto file = directory / "values.plist";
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
    EXPECT_THROW(foundation::writePropertyList(directory / "absent" / "values.plist", PropertyListValue(1)),
                 foundation::Error);
    EXPECT_FALSE(std::filesystem::exists(directory / "absent"));

    // libplist counts dates in 32-bit seconds from 2001; a date it cannot hold is refused
    // rather than written as another date.
    auto file = directory / "dates.plist";
    auto farFuture = foundation::Date(std::chrono::hours(24 * 365 * 200));
    try {
        foundation::writePropertyList(file, PropertyListDictionary{{"date", farFuture}});
        FAIL() << "a date in 2170 was written";
    } catch (const foundation::Error& error) {
        EXPECT_EQ(error.domain(), "Foundation.PropertyList");
    }
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
