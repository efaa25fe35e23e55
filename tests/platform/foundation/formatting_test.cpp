/*
 * Table tests pin down two text formats. byteCountText shows a size in decimal units next to the
 * exact byte count with thousands separators. doubleText writes the shortest text that reads back
 * as the same double.
 */
#include "foundation/formatting.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct ByteCountCase {
    std::uint64_t bytes;
    const char* text;
};

TEST(ByteCountText, MatchesTheFileSizeTable) {
    // Below 1000 bytes only bytes are shown, and zero reads Zero kB. kB gets no decimals, MB one,
    // and GB and TB two, with trailing zeros dropped. A value that rounds to 1000 of a unit moves
    // up a unit: 999,500 bytes is 999.5 kB, which rounds to 1000 kB and shows as 1 MB.
    const ByteCountCase cases[] = {
        {0, "Zero kB"},
        {1, "1 byte (1 byte)"},
        {2, "2 bytes (2 bytes)"},
        {999, "999 bytes (999 bytes)"},
        {1000, "1 kB (1,000 bytes)"},
        {1024, "1 kB (1,024 bytes)"},
        {1500, "2 kB (1,500 bytes)"},  // halves go to the even neighbour
        {2500, "2 kB (2,500 bytes)"},
        {999'499, "999 kB (999,499 bytes)"},
        {999'500, "1 MB (999,500 bytes)"},
        {999'600, "1 MB (999,600 bytes)"},
        {1'000'000, "1 MB (1,000,000 bytes)"},
        {1'100'000, "1.1 MB (1,100,000 bytes)"},
        {1'250'000, "1.2 MB (1,250,000 bytes)"},
        {1'350'000, "1.4 MB (1,350,000 bytes)"},
        {1'050'001, "1.1 MB (1,050,001 bytes)"},
        {999'949'999, "999.9 MB (999,949,999 bytes)"},
        {999'950'000, "1 GB (999,950,000 bytes)"},
        {1'234'567'890, "1.23 GB (1,234,567,890 bytes)"},
        {1'005'000'000, "1 GB (1,005,000,000 bytes)"},
        {1'015'000'000, "1.02 GB (1,015,000,000 bytes)"},
        {1'100'000'000, "1.1 GB (1,100,000,000 bytes)"},
        {999'994'999'999, "999.99 GB (999,994,999,999 bytes)"},
        {999'995'000'000, "1 TB (999,995,000,000 bytes)"},
        {1'500'000'000'000, "1.5 TB (1,500,000,000,000 bytes)"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744.07 TB (18,446,744,073,709,551,615 bytes)"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(foundation::byteCountText(item.bytes), item.text) << item.bytes << " bytes";
    }
}

TEST(DoubleText, IsTheShortestRoundTripTextWithPointZeroOnWholeNumbers) {
    // Whole numbers, including negative zero, keep a trailing .0. From 1e16 up and below 1e-4, the
    // text switches to exponent form, as in 1e+16 and 1e-05.
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},
        {-5.0, "-5.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {0.35, "0.35"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {100000.0, "100000.0"},
        {1e15, "1000000000000000.0"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {0.00001, "1e-05"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(foundation::doubleText(value), text);
        // Infinity is kept out of the round-trip check.
        if (std::isfinite(value)) {
            EXPECT_EQ(std::stod(foundation::doubleText(value)), value);
        }
    }
}

}  // namespace
