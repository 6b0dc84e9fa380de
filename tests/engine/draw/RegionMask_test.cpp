/*
 * Checks the drawing of region masks, textures whose texels are set inside an outline and clear
 * outside it. Tests lay out, draw and read back masks texel by texel, and compare them with
 * expected values, with other masks, or with an inside test worked out separately. Each outline is
 * mapped from world units to texels by its bounds and then scan converted; lower levels are
 * rebuilt on the hardware-class device and stay clear on the software one. The later tests hold a
 * RegionMaskBatch, which puts off the filling until the outermost batch ends, so masks are
 * compared after that scope closes.
 */
#include "engine/draw/RegionMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/math/MathUtil.h"
#include "engine/device/Device.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "tests/engine/TextureFixture.h"

namespace {

class RegionMaskTest : public TextureFixture
{
protected:
    // The texels of a level, rows top to bottom.
    static std::vector<std::vector<uint16_t>> Texels(Texture& mask, uint32_t level = 0)
    {
        // Each level halves the sides, but never below one texel: a 64 x 32 texture at level 6
        // would give 32 >> 6 = 0 and is read as 1 x 1.
        const int32_t w = std::max(mask.GetWidth() >> level, 1);
        const int32_t h = std::max(mask.GetHeight() >> level, 1);
        std::vector<std::vector<uint16_t>> rows(static_cast<size_t>(h), std::vector<uint16_t>(static_cast<size_t>(w)));
        TextureLock lock(mask, 1, level);
        const auto* bits = static_cast<const uint8_t*>(lock.Bits());
        // Rows are copied one at a time because the pitch may be larger than the row's own w * 2
        // bytes; a texel takes two bytes.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(rows[static_cast<size_t>(y)].data(), bits + static_cast<size_t>(y) * lock.Pitch(),
                        static_cast<size_t>(w) * 2);
        return rows;
    }

    // The lower corner lies at (10, 20) in x and z, away from the origin, so a mapping that forgot
    // to subtract it would show.
    static Box Bounds(float width, float depth) { return Box(Vec3(10, 0, 20), Vec3(10 + width, 5, 20 + depth)); }

    // A mask redrawn at its size shows exactly what a fresh mask shows, on every level, whether the
    // lower levels are rebuilt (a hardware-class device: the redrawn mask keeps its texture) or not
    // (the software device: a fresh texture, whose lower levels the device never has to hold).
    void ExpectARedrawnMaskEqualsAFreshOne()
    {
        // The square is drawn first and covers ground that the triangle does not, such as the
        // corner near (19, 19). Any texel left over from the first drawing would make the redrawn
        // mask differ from the fresh one.
        const Vec3List square{{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
        const Vec3List triangle{{2, 0, 2}, {18, 0, 4}, {6, 0, 17}};
        const Box bounds(Vec3(0, 0, 0), Vec3(20, 0, 20));
        // At full size, 20 units ask for 80 texels, which rounds up to 128. The chain from 128
        // down to 1 has the 8 levels expected below.
        CurrentDevice->LowMemory = false;
        Texture* redrawn = nullptr;
        Texture* fresh = nullptr;
        CreateRegionMaskTexture(redrawn);
        CreateRegionMaskTexture(fresh);
        RenderRegionMask(redrawn, square, bounds, 4);
        // Taken before the second drawing, so the comparison tells whether the texture object was
        // kept or replaced.
        const GfxTexture* first = redrawn->D3DTexture;
        RenderRegionMask(redrawn, triangle, bounds, 2);
        if (!CurrentDevice->IsSoftware())
            EXPECT_EQ(redrawn->D3DTexture, first) << "the redrawn mask keeps its texture";
        RenderRegionMask(fresh, triangle, bounds, 2);
        const uint32_t levels = fresh->GetLevelCount();
        ASSERT_EQ(levels, 8u);
        ASSERT_EQ(redrawn->GetLevelCount(), levels);
        for (uint32_t level = 0; level < levels; ++level)
            EXPECT_EQ(Texels(*redrawn, level), Texels(*fresh, level)) << "level " << level;
        AssignResource(redrawn, static_cast<Texture*>(nullptr));
        AssignResource(fresh, static_cast<Texture*>(nullptr));
    }
};

TEST_F(RegionMaskTest, SizesFollowTheExtentAtFourTexelsAUnit)
{
    struct Case
    {
        float width;
        bool reduced;
        int32_t side;
    };
    // The extent times four is rounded up to a power of two: 10 gives 40 and then 64, 16 gives
    // exactly 64, and 17 gives 68 and then 128. The side stops at 512, since 130 would need 520.
    // With LowMemory set the side is half as long, 256 for 100 units and 32 for 10.
    const Case cases[] = {{10, false, 64},   {16, false, 64},  {17, false, 128}, {100, false, 512},
                          {130, false, 512}, {100, true, 256}, {10, true, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        device->LowMemory = c.reduced;
        RegionMaskLayout layout;
        // The empty outline shows that the size follows from the bounds alone.
        RegionMaskSetup(layout, Vec3List{}, Bounds(c.width, c.width));
        EXPECT_EQ(layout.width, c.side);
        EXPECT_EQ(layout.height, c.side);
    }
}

TEST_F(RegionMaskTest, TheMappingPutsTheBoundsOnTexelPointsOneAndAHalfToSideLessAHalf)
{
    device->LowMemory = false;
    RegionMaskLayout layout;
    RegionMaskSetup(layout, Vec3List{}, Bounds(100, 10));
    ASSERT_EQ(layout.width, 512);
    ASSERT_EQ(layout.height, 64);
    // Each axis has its own scale: 100 units span texels 1.5 to 511.5, or 5.1 a unit, and 10 units
    // span 1.5 to 63.5, or 6.2 a unit. The middle, x = 60, lands on 1.5 + 50 * 5.1 = 256.5. The
    // height of 3 plays no part.
    const Vec3 low = Vec3(10, 3, 20).TransformCoord(layout.toTexels);
    const Vec3 high = Vec3(110, 3, 30).TransformCoord(layout.toTexels);
    EXPECT_NEAR(low.x, 1.5f, 1e-4f);
    EXPECT_NEAR(low.z, 1.5f, 1e-4f);
    EXPECT_NEAR(high.x, 511.5f, 1e-3f);
    EXPECT_NEAR(high.z, 63.5f, 1e-3f);
}

TEST_F(RegionMaskTest, SuccessiveMasksGetConsecutiveNames)
{
    Texture* first = nullptr;
    Texture* second = nullptr;
    CreateRegionMaskTexture(first);
    CreateRegionMaskTexture(second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Read after both masks exist, so it holds the number of the second one. A counter of 8 would
    // mean the names __RegionMask7__ and __RegionMask8__.
    const int32_t counter = Resources::Get().GetGeneratedNameCounter();
    EXPECT_EQ(first->GetName(), "__RegionMask" + std::to_string(counter - 1) + "__");
    EXPECT_EQ(second->GetName(), "__RegionMask" + std::to_string(counter) + "__");
    EXPECT_EQ(first->refCount, 2) << "the registry's and the region's";
    // The levels are 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(first->GetLevelCount(), 3u) << "4 x 4 with its full chain";
    AssignResource(first, static_cast<Texture*>(nullptr));
    AssignResource(second, static_cast<Texture*>(nullptr));
}

TEST_F(RegionMaskTest, AQuadOverTheWholeTextureFillsAllButTheLastColumnAndRow)
{
    Texture* mask = Resources::CreateTexture("mask", 64, 32, 1, D3DFMT_A4R4G4B4);
    const Vec2 quad[4] = {{1.5f, 1.5f}, {63.5f, 1.5f}, {63.5f, 31.5f}, {1.5f, 31.5f}};
    ScanConvertPolygon(*mask, quad, 4, 0);
    const auto texels = Texels(*mask);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            // A texel is filled when its centre is inside, with left and top edges counted in and
            // right and bottom edges left out. Column 1 has its centre at 1.5, on the left edge,
            // and is filled; column 63 has its centre at 63.5, on the right edge, and stays clear.
            // Columns 1 to 62 and rows 1 to 30 remain, which leaves a clear frame one texel wide.
            const bool inside = x >= 1 && x <= 62 && y >= 1 && y <= 30;
            ASSERT_EQ(texels[y][x], inside ? 0xFFFF : 0) << x << "," << y;
        }
    }
}

TEST_F(RegionMaskTest, AnLShapesNotchStaysClearAndEveryLevelsFrameIsClear)
{
    // The shape covers 20 x 20 units except the quarter where x and z both exceed 10. At 126 / 20
    // = 6.3 texels a unit, texel 100 lies near 15.7 units and texel 30 near 4.6, which places the
    // three samples below in the notch, the body and the arm.
    const Vec3List outline{{0, 0, 0}, {20, 0, 0}, {20, 0, 10}, {10, 0, 10}, {10, 0, 20}, {0, 0, 20}};
    Texture* mask = nullptr;
    CreateRegionMaskTexture(mask);
    device->LowMemory = false;
    RenderRegionMask(mask, outline, Box(Vec3(0, 0, 0), Vec3(20, 0, 20)), 4);
    ASSERT_EQ(mask->GetWidth(), 128);
    ASSERT_EQ(mask->GetHeight(), 128);
    const auto level0 = Texels(*mask);
    EXPECT_EQ(level0[100][100], 0) << "the notch";
    EXPECT_EQ(level0[30][30], 0xFFFF) << "the body";
    EXPECT_EQ(level0[30][100], 0xFFFF) << "the arm";
    // Smoothing softens the alpha along the edge and keeps the colour bits.
    const uint16_t edge = level0[63][100];
    EXPECT_EQ(edge & 0x0FFF, 0x0FFF);
    EXPECT_LT(edge >> 12, 15);
    EXPECT_GT(edge >> 12, 0);

    const uint32_t levels = mask->GetLevelCount();
    ASSERT_EQ(levels, 8u);
    for (uint32_t level = 0; level < levels; ++level) {
        SCOPED_TRACE(level);
        const auto texels = Texels(*mask, level);
        const size_t h = texels.size();
        const size_t w = texels[0].size();
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                // On the 2 x 2 and 1 x 1 levels every texel belongs to the border, so those levels
                // must be wholly clear.
                const bool frame = x == 0 || y == 0 || x == w - 1 || y == h - 1 || w <= 2;
                if (frame)
                    ASSERT_EQ(texels[y][x], 0) << x << "," << y;
            }
        }
    }
    EXPECT_NE(Texels(*mask, 1)[20][20], 0) << "the lower levels are rebuilt on this device";
    AssignResource(mask, static_cast<Texture*>(nullptr));
}

TEST_F(RegionMaskTest, ARedrawnMaskEqualsAFreshOneOnEveryLevel)
{
    ExpectARedrawnMaskEqualsAFreshOne();
}

class SoftwareRegionMaskTest : public RegionMaskTest
{
protected:
    // Set in the constructor, which runs before SetUp, so the flag already holds when the fixture
    // sets up its device.
    SoftwareRegionMaskTest() { softwareDevice = true; }
};

TEST_F(SoftwareRegionMaskTest, ARedrawnMaskEqualsAFreshOneOnEveryLevel)
{
    ExpectARedrawnMaskEqualsAFreshOne();
}

// The software device draws from the top level alone: the lower levels stay clear, the top one is
// filled inside a clear frame.
TEST_F(SoftwareRegionMaskTest, TheLowerLevelsStayClear)
{
    device->LowMemory = false;
    Texture* mask = nullptr;
    CreateRegionMaskTexture(mask);
    RenderRegionMask(mask, {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}}, Box(Vec3(0, 0, 0), Vec3(20, 0, 20)), 4);
    ASSERT_EQ(mask->GetLevelCount(), 8u);
    const auto top = Texels(*mask);
    // The bounds map to 1.5 and 127.5 on a side of 128. Row 0 has its centre at 0.5, before the
    // outline starts, and column 127 has its centre on the right edge, which is left out.
    EXPECT_EQ(top[40][40], 0xFFFF);
    EXPECT_EQ(top[0][40], 0);
    EXPECT_EQ(top[40][127], 0);
    for (uint32_t level = 1; level < 8; ++level)
        for (const auto& row : Texels(*mask, level))
            for (uint16_t texel : row)
                ASSERT_EQ(texel, 0) << "level " << level;
    AssignResource(mask, static_cast<Texture*>(nullptr));
}

TEST_F(RegionMaskTest, OutlinesOnALineOrWithBrokenPointsLeaveTheMaskClear)
{
    Texture* mask = nullptr;
    CreateRegionMaskTexture(mask);
    const std::vector<Vec3List> outlines = {
        {{0, 0, 5}, {10, 0, 5}, {20, 0, 5}},                         // no depth
        {{3, 0, 0}, {3, 0, 10}, {3, 0, 20}},                         // no width
        {{0, 0, 0}, {20, 0, 0}, {std::nanf(""), 0, 10}, {0, 0, 20}}, // not a number
        {{0, 0, 0}, {20, 0, 0}},                                     // two points
    };
    for (size_t i = 0; i < outlines.size(); ++i) {
        SCOPED_TRACE(i);
        // The point that is not a number is kept out of the bounds but stays in the outline, so
        // the size is worked out from finite values and the refusal has to come from the outline
        // itself. Its three other points would form a triangle, so a clear mask shows that the
        // whole outline is dropped, not just the bad point.
        Box bounds;
        for (const Vec3& p : outlines[i])
            if (std::isfinite(p.x))
                bounds.Extend(p);
        RenderRegionMask(mask, outlines[i], bounds, 4);
        for (const auto& row : Texels(*mask))
            for (uint16_t texel : row)
                ASSERT_EQ(texel, 0);
    }
    AssignResource(mask, static_cast<Texture*>(nullptr));
}

// ---- The shapely judge: the filled texels of random simple polygons against shapely's containment of
// the texel centres; centres within 0.001 of an edge are left to either side.

constexpr const char* kJudge = R"PY(
import json, sys
import numpy as np
from shapely.geometry import Polygon, Point
from shapely import vectorized

bad = 0
for case in json.load(open('cases.json')):
    polygon = Polygon(case['points'])
    if not polygon.is_valid:
        print(case['name'], 'is not a simple polygon'); sys.exit(2)
    w, h = case['width'], case['height']
    xs, ys = np.meshgrid(np.arange(w) + 0.5, np.arange(h) + 0.5)
    inside = vectorized.contains(polygon, xs, ys)
    filled = np.array([[c == '1' for c in row] for row in case['rows']])
    for y, x in zip(*np.nonzero(inside != filled)):
        if polygon.boundary.distance(Point(x + 0.5, y + 0.5)) < 1e-3:
            continue
        bad += 1
        if bad < 20:
            print(case['name'], 'texel', x, y, 'filled' if filled[y, x] else 'clear', 'inside' if inside[y, x] else 'outside')
print('mismatches', bad)
sys.exit(0 if bad == 0 else 1)
)PY";

TEST_F(RegionMaskTest, FilledTexelsAreThoseWhoseCentresShapelyFindsInside)
{
    Texture* mask = Resources::CreateTexture("judged", 128, 96, 1, D3DFMT_A4R4G4B4);
    // The fixed seed gives the same polygons on every run with the same standard library, so a
    // mismatch can be repeated.
    std::mt19937 random(122);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::string json = "[";
    for (int c = 0; c < 16; ++c) {
        // A star-shaped polygon around a centre (simple by construction), partly off the texture for some.
        const int n = 3 + c * 3;
        std::vector<float> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(unit(random) * kTwoPi);
        // Sorted angles lead once round the centre. Taken unsorted, the edges could cross, and the
        // judge stops with exit code 2 on a polygon that is not simple.
        std::sort(angles.begin(), angles.end());
        const Vec2 centre(20.0f + unit(random) * 88.0f, 20.0f + unit(random) * 56.0f);
        // The radius is 3 plus up to this reach, so every fourth polygon can extend 123 texels
        // from its centre, well past the sides of the 128 x 96 texture.
        const float reach = c % 4 == 3 ? 120.0f : 50.0f;
        std::vector<Vec2> points;
        for (float a : angles) {
            const float r = 3.0f + unit(random) * reach;
            points.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
        }
        // One mask serves all 16 polygons and is not cleared here, so texels left from the polygon
        // before would be counted as mismatches.
        ScanConvertPolygon(*mask, points.data(), n, 0);
        std::string pointsJson, rows;
        for (size_t i = 0; i < points.size(); ++i) {
            char text[64];
            // Nine significant digits are enough to give back a float exactly, so the judge works
            // on the same corners as the scan conversion.
            std::snprintf(text, sizeof text, "%s[%.9g,%.9g]", i ? "," : "", static_cast<double>(points[i].x),
                          static_cast<double>(points[i].y));
            pointsJson += text;
        }
        const auto texels = Texels(*mask);
        for (size_t y = 0; y < texels.size(); ++y) {
            rows += y ? ",\"" : "\"";
            for (uint16_t texel : texels[y]) {
                // No softened values may appear in a plain scan conversion, which is what lets one
                // character stand for each texel.
                ASSERT_TRUE(texel == 0 || texel == 0xFFFF);
                rows += texel ? '1' : '0';
            }
            rows += '"';
        }
        json += (c ? "," : "") + std::string("{\"name\":\"polygon-") + std::to_string(c) + "\",\"width\":128," +
                "\"height\":96,\"points\":[" + pointsJson + "],\"rows\":[" + rows + "]}";
    }
    json += "]";
    ScratchFolder judge;
    judge.Write("cases.json", json);
    judge.Write("judge.py", kJudge);
    // Both output streams go to judge.out, so the mismatches, or an error from Python, appear in
    // the failure message. The script exits with 0 only when no texel disagrees; a missing
    // interpreter or module therefore fails the test too.
    const std::string command = "cd '" + judge.Path() + "' && /usr/bin/python3 judge.py > judge.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << judge.Read("judge.out");
}

// Rows that many edges cross (outlines of thousands of points going to and fro, a comb of many teeth): every texel
// whose centre is clear of the edges is filled exactly when an odd number of edges cross its row at or left of it.
TEST_F(RegionMaskTest, RowsCrossedByManyEdgesFillTheEvenOddInside)
{
    Texture* mask = Resources::CreateTexture("crossed", 128, 96, 1, D3DFMT_A4R4G4B4);
    std::mt19937 random(62);
    // Points range 20 texels beyond the texture on every side, so edges enter and leave it in both
    // directions.
    std::uniform_real_distribution<float> across(-20.0f, 148.0f), down(-20.0f, 116.0f);
    std::vector<std::vector<Vec2>> polygons(3);
    for (int i = 0; i < 600; ++i)
        polygons[0].emplace_back(across(random), down(random));
    for (int tooth = 0; tooth < 60; ++tooth) {
        // Sixty teeth, each 1.3 wide and set 2.1 apart, give 120 crossings in the rows they all
        // span. The heights end in .3, .7 and .2, clear of the row centres at .5, so no row of the
        // comb is skipped below for a corner.
        const float x = 2.0f + static_cast<float>(tooth) * 2.1f;
        polygons[1].emplace_back(x, 90.3f);
        polygons[1].emplace_back(x, 4.7f + static_cast<float>(tooth % 7));
        polygons[1].emplace_back(x + 1.3f, 4.7f + static_cast<float>(tooth % 7));
        polygons[1].emplace_back(x + 1.3f, 90.3f);
    }
    polygons[1].emplace_back(127.0f, 94.2f);
    polygons[1].emplace_back(1.0f, 94.2f);
    for (int i = 0; i < 4000; ++i) {
        const float a = static_cast<float>(i) * kTwoPi / 4000.0f;
        // The radius jumps by about 25 from one point to the next, between 20 and 57 overall, so
        // the outline swings in and out 2000 times and runs off the top and bottom of the texture.
        const float r = 20.0f + 25.0f * (i % 2 ? 1.0f : 0.0f) + static_cast<float>(i % 13);
        polygons[2].emplace_back(64.0f + r * std::cos(a), 48.0f + r * std::sin(a));
    }
    int judged = 0;
    for (size_t c = 0; c < polygons.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<Vec2>& p = polygons[c];
        const size_t n = p.size();
        ScanConvertPolygon(*mask, p.data(), static_cast<int>(n), 0);
        const auto texels = Texels(*mask);
        for (size_t y = 0; y < texels.size(); ++y) {
            const double cy = static_cast<double>(y) + 0.5;
            std::vector<double> crossings;
            bool nearCorner = false;
            for (size_t i = 0; i < n; ++i) {
                const Vec2& a = p[i];
                const Vec2& b = p[(i + 1) % n];
                // A row whose centre passes within 0.001 of a corner is left out, since rounding
                // there could change which of the edges meeting at the corner count.
                nearCorner = nearCorner || std::fabs(a.y - cy) < 1e-3;
                const double low = std::min(a.y, b.y), high = std::max(a.y, b.y);
                // The lower end counts and the upper end does not, so a corner where the outline
                // passes through the row is counted once. A level edge has low equal to high and
                // never qualifies, which also keeps the division from having a zero divisor.
                if (low <= cy && cy < high)
                    crossings.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            if (nearCorner)
                continue;
            for (size_t x = 0; x < texels[y].size(); ++x) {
                const double cx = static_cast<double>(x) + 0.5;
                int passed = 0;
                bool nearEdge = false;
                for (const double crossing : crossings) {
                    nearEdge = nearEdge || std::fabs(crossing - cx) < 1e-2;
                    // Crossings at or left of the centre are counted, which matches left edges
                    // being filled and right edges not. With crossings at 10.2, 20.7 and 30.1, a
                    // centre at 15.5 has passed one and is inside, while 25.5 has passed two and
                    // is outside.
                    passed += crossing <= cx ? 1 : 0;
                }
                // Centres within 0.01 of a crossing could fall to either side by rounding and are
                // not judged.
                if (nearEdge)
                    continue;
                ++judged;
                ASSERT_EQ(texels[y][x], passed % 2 ? 0xFFFF : 0) << "texel " << x << ", " << y;
            }
        }
    }
    // At least three quarters of the 36864 texels, more than 27648, must have been judged;
    // otherwise the skips above could let the test pass on almost nothing.
    EXPECT_GT(judged, 3 * 128 * 96 * 3 / 4);
    AssignResource(mask, static_cast<Texture*>(nullptr));
}

// Outlines of several sizes and shapes, each with its bounds: a landscape's regions and paths.
struct Outline
{
    Vec3List points;
    Box bounds;
};

// Makes 14 closed outlines with 5 to 96 points, the radius alternating between 0.5 and 0.7 of a
// side length plus a little jitter. The fixed seed makes each call return the same list, so an
// index means the same outline throughout a test.
std::vector<Outline> SeveralOutlines()
{
    std::vector<Outline> outlines;
    std::mt19937 random(17);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (int i = 0; i < 14; ++i) {
        // Runs from 12 to 66 in steps of 9 and then repeats, so outlines seven apart share a side
        // length but differ in their number of points.
        const float side = 12.0f + 9.0f * static_cast<float>(i % 7);
        Vec3List points;
        const int count = 5 + 7 * i;
        for (int k = 0; k < count; ++k) {
            const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(count);
            const float r = side * (0.5f + (k % 2 ? 0.2f : 0.0f)) + jitter(random);
            // Depth is scaled to 0.7 of the width, which makes the bounds oblong and lets the two
            // sides of a mask differ in size.
            points.PushBack(Vec3(side + r * std::cos(a), 0.0f, 0.7f * side + 0.7f * r * std::sin(a)));
        }
        Box bounds;
        // Tight bounds round the finished points, as the drawing maps exactly these bounds onto
        // the texture.
        bounds.Reset();
        for (const Vec3& p : points)
            bounds.Extend(p);
        outlines.push_back({points, bounds});
    }
    return outlines;
}

// The software device's masks drawn while a batch is held are filled at its end on the masks' threads: each then
// holds, on every level, what it holds drawn at once, on one thread or several; a mask drawn twice holds its last
// outline, and one whose owner let it go meanwhile is filled and then freed.
TEST_F(SoftwareRegionMaskTest, MasksOfABatchHoldWhatMasksDrawnAtOnceHold)
{
    device->LowMemory = false;
    const std::vector<Outline> outlines = SeveralOutlines();
    std::vector<Texture*> alone(outlines.size(), nullptr);
    for (size_t i = 0; i < outlines.size(); ++i) {
        CreateRegionMaskTexture(alone[i]);
        // The last argument runs through 0 to 4 with the index. The batched drawing below uses the
        // same rule, so masks of equal index are comparable.
        RenderRegionMask(alone[i], outlines[i].points, outlines[i].bounds, static_cast<int>(i % 5));
    }
    for (const int32_t threads : {1, 4}) {
        SCOPED_TRACE(threads);
        // Chosen before the batch is opened. The setting is static and holds until it is changed,
        // so the test sets it back to 0 after the loop.
        RegionMaskBatch::SetThreads(threads);
        std::vector<Texture*> batched(outlines.size(), nullptr);
        Texture* letGo = nullptr;
        {
            // The inner scope ends the batch and so fills its masks. The comparisons have to stay
            // outside it, because until then the batch may not have filled them.
            RegionMaskBatch batch;
            for (size_t i = 0; i < outlines.size(); ++i) {
                CreateRegionMaskTexture(batched[i]);
                // Every third mask is first drawn from another outline, of another size.
                if (i % 3 == 0) {
                    // Five places further on, the side length always differs, since lengths repeat
                    // every seven. The batch thus has to drop or replace a pending drawing whose
                    // layout no longer fits the mask.
                    const Outline& other = outlines[(i + 5) % outlines.size()];
                    RenderRegionMask(batched[i], other.points, other.bounds, 2);
                }
                RenderRegionMask(batched[i], outlines[i].points, outlines[i].bounds, static_cast<int>(i % 5));
            }
            CreateRegionMaskTexture(letGo);
            RenderRegionMask(letGo, outlines[0].points, outlines[0].bounds, 4);
            // The slot gives up its reference while the filling is still to come, so the batch
            // itself must keep the texture alive until its end.
            AssignResource(letGo, static_cast<Texture*>(nullptr));
        }
        for (size_t i = 0; i < outlines.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(batched[i]->GetWidth(), alone[i]->GetWidth());
            ASSERT_EQ(batched[i]->GetHeight(), alone[i]->GetHeight());
            ASSERT_EQ(batched[i]->GetLevelCount(), alone[i]->GetLevelCount());
            for (uint32_t level = 0; level < alone[i]->GetLevelCount(); ++level)
                ASSERT_EQ(Texels(*batched[i], level), Texels(*alone[i], level)) << "level " << level;
            AssignResource(batched[i], static_cast<Texture*>(nullptr));
        }
    }
    RegionMaskBatch::SetThreads(0);
    for (Texture*& mask : alone)
        AssignResource(mask, static_cast<Texture*>(nullptr));
}

// A mask let go by its last holder is freed at once: its texels are gone while the registry keeps the texture's
// name. One that another still holds (a batch that has yet to fill it, another slot) keeps its texels until the last
// lets it go, and the batch still fills it.
TEST_F(SoftwareRegionMaskTest, AMaskLetGoByItsLastHolderIsFreedAtOnce)
{
    device->LowMemory = false;
    const std::vector<Outline> outlines = SeveralOutlines();
    Texture* mask = nullptr;
    CreateRegionMaskTexture(mask);
    RenderRegionMask(mask, outlines[0].points, outlines[0].bounds, 4);
    // ReleaseRegionMaskTexture sets the slot to null, so a second pointer is kept for looking at
    // the texture afterwards. The object outlives the release because the registry still refers to
    // it.
    Texture* const drawn = mask;
    ASSERT_TRUE(drawn->IsLoaded());
    ASSERT_NE(drawn->D3DTexture, nullptr);
    ReleaseRegionMaskTexture(mask);
    EXPECT_EQ(mask, nullptr);
    EXPECT_FALSE(drawn->IsLoaded());
    EXPECT_EQ(drawn->D3DTexture, nullptr);
    EXPECT_EQ(drawn->refCount, 1) << "the registry's reference stays";

    // Held by another slot too: kept until that one lets it go.
    Texture* shared = nullptr;
    Texture* other = nullptr;
    CreateRegionMaskTexture(shared);
    RenderRegionMask(shared, outlines[1].points, outlines[1].bounds, 2);
    // Takes a reference of its own for the second slot, so releasing the first one is not the last
    // release.
    AssignResource(other, shared);
    // Copied before the release, to compare with what the remaining holder sees.
    const std::vector<std::vector<uint16_t>> texels = Texels(*shared);
    ReleaseRegionMaskTexture(shared);
    ASSERT_TRUE(other->IsLoaded());
    EXPECT_EQ(Texels(*other), texels);
    Texture* const kept = other;
    ReleaseRegionMaskTexture(other);
    EXPECT_FALSE(kept->IsLoaded());

    // Let go while a batch has yet to fill it: filled at the batch's end as drawn at once, then freed.
    Texture* alone = nullptr;
    CreateRegionMaskTexture(alone);
    RenderRegionMask(alone, outlines[2].points, outlines[2].bounds, 3);
    Texture* batched = nullptr;
    Texture* letGo = nullptr;
    {
        RegionMaskBatch batch;
        CreateRegionMaskTexture(batched);
        RenderRegionMask(batched, outlines[2].points, outlines[2].bounds, 3);
        CreateRegionMaskTexture(letGo);
        RenderRegionMask(letGo, outlines[3].points, outlines[3].bounds, 3);
        // Remembered before the slot is cleared. Reading its count is allowed inside the batch:
        // the registry accounts for one reference, so anything above 1 means that another holder
        // remains.
        Texture* const pending = letGo;
        ReleaseRegionMaskTexture(letGo);
        EXPECT_GT(pending->refCount, 1) << "the batch holds it";
    }
    EXPECT_EQ(Texels(*batched), Texels(*alone));
    ReleaseRegionMaskTexture(batched);
    ReleaseRegionMaskTexture(alone);
}

// A batch held inside another leaves its masks to the outer one; a scan conversion into a mask left to the batch
// comes after the mask's own filling, as it would drawn at once.
TEST_F(SoftwareRegionMaskTest, AnInnerBatchLeavesItsMasksToTheOuterOne)
{
    device->LowMemory = false;
    const std::vector<Outline> outlines = SeveralOutlines();
    // A small triangle near the top left corner, given in texels, so it is not mapped through
    // bounds as the outlines are.
    const Vec2 corner[] = {{1.5f, 1.5f}, {30.0f, 1.5f}, {1.5f, 20.0f}};
    Texture* alone = nullptr;
    Texture* converted = nullptr;
    CreateRegionMaskTexture(alone);
    CreateRegionMaskTexture(converted);
    RenderRegionMask(alone, outlines[3].points, outlines[3].bounds, 4);
    RenderRegionMask(converted, outlines[4].points, outlines[4].bounds, 4);
    // The reference result: outline first, triangle second, both at once. The batched pair below
    // has to end the same way.
    ScanConvertPolygon(*converted, corner, 3, 1);

    Texture* outer = nullptr;
    Texture* inner = nullptr;
    Texture* convertedInBatch = nullptr;
    CreateRegionMaskTexture(outer);
    CreateRegionMaskTexture(inner);
    CreateRegionMaskTexture(convertedInBatch);
    {
        RegionMaskBatch batch;
        RenderRegionMask(outer, outlines[3].points, outlines[3].bounds, 4);
        {
            RegionMaskBatch nested;
            RenderRegionMask(inner, outlines[3].points, outlines[3].bounds, 4);
        }
        // The nested batch has ended by now but the outer one has not. Texels that are still all
        // clear show that the inner end filled nothing.
        const auto innerTexels = Texels(*inner);
        for (const auto& row : innerTexels)
            for (const uint16_t texel : row)
                ASSERT_EQ(texel, 0) << "filled before the outer batch ends";
        RenderRegionMask(convertedInBatch, outlines[4].points, outlines[4].bounds, 4);
        // The mask's own filling is still pending at this call. If the triangle went in ahead of
        // it, the later filling would leave the outline's texels behind and the comparison with
        // converted would fail.
        ScanConvertPolygon(*convertedInBatch, corner, 3, 1);
    }
    EXPECT_EQ(Texels(*outer), Texels(*alone));
    EXPECT_EQ(Texels(*inner), Texels(*alone));
    EXPECT_EQ(Texels(*convertedInBatch), Texels(*converted));
    // The loop goes over the addresses of the slots, so that AssignResource clears the variables
    // themselves and not copies of them.
    for (Texture** mask : {&alone, &converted, &outer, &inner, &convertedInBatch})
        AssignResource(*mask, static_cast<Texture*>(nullptr));
}

} // namespace
