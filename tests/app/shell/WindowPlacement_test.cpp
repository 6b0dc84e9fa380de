/*
 * Checks the byte form of a saved window placement and the test for a rectangle worth showing. One
 * placement goes through Encode and Decode and must come back unchanged. Input of a wrong length
 * must be refused, and rectangles that are empty, huge or far away must count as unusable.
 */
#include "app/shell/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacementTest, FortyFourBytesLittleEndian)
{
    WindowPlacement placement;
    placement.showCmd = WindowPlacement::kShowMaximized;
    placement.left = 10;
    placement.top = -20;
    placement.right = 810;
    placement.bottom = 700;
    const std::vector<uint8_t> bytes = placement.Encode();
    ASSERT_EQ(bytes.size(), 44u);
    // Length, flags, show state, then the positions and the rectangle.
    EXPECT_EQ(bytes[0], 44);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[8], 3);
    EXPECT_EQ(bytes[12], 0xFF); // minimised x of -1
    EXPECT_EQ(bytes[28], 10);
    EXPECT_EQ(bytes[32], 0xEC); // -20
    EXPECT_EQ(bytes[35], 0xFF);
    // 810 is 0x032A, so the low byte at 36 is 0x2A and the next one is 3.
    EXPECT_EQ(bytes[36], 810 & 0xFF);
    EXPECT_EQ(bytes[37], 810 >> 8);

    WindowPlacement read;
    ASSERT_TRUE(WindowPlacement::Decode(bytes, read));
    EXPECT_EQ(read.showCmd, 3);
    EXPECT_EQ(read.left, 10);
    EXPECT_EQ(read.top, -20);
    EXPECT_EQ(read.right, 810);
    EXPECT_EQ(read.bottom, 700);
    EXPECT_EQ(read.minX, -1);
    EXPECT_TRUE(read.HasUsableRect());
}

TEST(WindowPlacementTest, AnyOtherSizeIsRefused)
{
    WindowPlacement placement;
    placement.right = 100;
    placement.bottom = 100;
    const std::vector<uint8_t> bytes = placement.Encode();
    for (size_t size : {0u, 1u, 40u, 43u, 45u, 88u}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> other(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
        other.resize(size, 0);
        WindowPlacement read;
        // A marker value: a refused Decode must leave the caller's placement as it was.
        read.left = 77;
        EXPECT_FALSE(WindowPlacement::Decode(other, read));
        EXPECT_EQ(read.left, 77);
    }
}

TEST(WindowPlacementTest, DamagedRectanglesAreNotShown)
{
    struct Case
    {
        int32_t left, top, right, bottom;
        bool usable;
    };
    // Negative corners alone are fine. The INT32_MIN row is 4294967295 wide, which a 32-bit
    // subtraction would turn into -1, and the last row has an ordinary size of 1000 by 600 but
    // lies too far out.
    const Case cases[] = {
        {0, 0, 800, 600, true},
        {-100, -50, 700, 550, true},
        {10, 10, 10, 600, false},
        {10, 10, 600, 5, false},
        {0, 0, 2000000000, 600, false},
        {INT32_MIN, 0, INT32_MAX, 10, false},
        {-2000000, 0, -1999000, 600, false},
    };
    for (const Case& c : cases) {
        WindowPlacement placement;
        placement.left = c.left;
        placement.top = c.top;
        placement.right = c.right;
        placement.bottom = c.bottom;
        EXPECT_EQ(placement.HasUsableRect(), c.usable) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
    }
}

} // namespace
