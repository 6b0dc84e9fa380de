#include "core/geometry/GridStrips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/gfx/Gfx.h"
#include "support/FatalError.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// An index buffer in memory that records its locks and refuses locks beyond its size.
class FakeIndexBuffer : public GfxIndexBuffer
{
public:
    explicit FakeIndexBuffer(size_t indices) : data(indices, 0xBEEF) {}
    ~FakeIndexBuffer() override = default;

    GfxResult GetDevice(GfxDevice** device) override
    {
        *device = nullptr;
        return D3DERR_INVALIDCALL;
    }
    GfxResourceType GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override
    {
        lockOffset = offset;
        lockSize = size;
        lockFlags = flags;
        if (failLock || offset + size > data.size() * 2)
            return D3DERR_INVALIDCALL;
        ++locks;
        *out = data.data() + offset / 2;
        return D3D_OK;
    }
    GfxResult Unlock() override
    {
        ++unlocks;
        return D3D_OK;
    }
    GfxResult GetDesc(GfxIndexBufferDesc* desc) override
    {
        desc->Size = static_cast<uint32_t>(data.size() * 2);
        return D3D_OK;
    }

    std::vector<uint16_t> Written(size_t count) const
    {
        return {data.begin(), data.begin() + static_cast<long>(count)};
    }

    std::vector<uint16_t> data;
    bool failLock = false;
    uint32_t lockOffset = 99, lockSize = 99, lockFlags = 99;
    int locks = 0, unlocks = 0;
};

// A triangle as its corners in cyclic order starting from the smallest, so that equal windings
// compare equal.
std::array<int, 3> Canonical(int a, int b, int c)
{
    std::array<int, 3> t{a, b, c};
    std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
    return t;
}

// ---- Grid indices

TEST(GridStripsTest, GridIndicesMakeTwoTrianglesPerCellRowByRow)
{
    std::vector<uint32_t> wide(12);
    BuildGridIndices(wide.data(), 3, 2);
    EXPECT_THAT(wide, ElementsAre(0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5));
    std::vector<uint16_t> narrow(12);
    BuildGridIndices16(narrow.data(), 3, 2);
    EXPECT_THAT(narrow, ElementsAre(0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5));

    // Large grids keep their 32-bit indices.
    std::vector<uint32_t> big(6u * 399 * 299);
    BuildGridIndices(big.data(), 400, 300);
    EXPECT_EQ(big.back(), 400u * 300u - 1u);

    std::vector<uint32_t> untouched(6, 77);
    BuildGridIndices(untouched.data(), 1, 5);
    BuildGridIndices(untouched.data(), 5, 1);
    BuildGridIndices(untouched.data(), 0, 0);
    EXPECT_THAT(untouched, ElementsAre(77, 77, 77, 77, 77, 77));
}

// ---- Triangle strips

TEST(GridStripsTest, AStripOverAVertexRectangleJoinsItsRowsWithDegenerateTriangles)
{
    FakeIndexBuffer buffer(14);
    ASSERT_EQ(TriStripIndexCount(GridRect(1, 1, 4, 4)), 14);
    BuildTriStrip(&buffer, 14, GridRect(0, 0, 5, 5), GridRect(1, 1, 4, 4));
    EXPECT_THAT(buffer.data, ElementsAre(6, 11, 7, 12, 8, 13, 13, 11, 11, 16, 12, 17, 13, 18));
    EXPECT_EQ(buffer.lockOffset, 0u);
    EXPECT_EQ(buffer.lockSize, 28u);
    EXPECT_EQ(buffer.lockFlags, 0u);
    EXPECT_EQ(buffer.locks, 1);
    EXPECT_EQ(buffer.unlocks, 1);
}

TEST(GridStripsTest, AStripOverAWholeGridHasTheGridsTrianglesWithTheirWinding)
{
    // Decoding the strip (odd triangles reversed, degenerate ones dropped) gives exactly the
    // triangles of the grid indices, each once, wound the same way.
    for (auto [w, h] : {std::pair{2, 2}, {5, 3}, {3, 7}, {17, 17}}) {
        const GridRect all(0, 0, w, h);
        const auto count = static_cast<int>(TriStripIndexCount(all));
        FakeIndexBuffer buffer(static_cast<size_t>(count));
        BuildTriStrip(&buffer, count, all, all);
        std::multiset<std::array<int, 3>> fromStrip;
        for (int k = 0; k + 2 < count; ++k) {
            const int a = buffer.data[static_cast<size_t>(k)];
            const int b = buffer.data[static_cast<size_t>(k + 1)];
            const int c = buffer.data[static_cast<size_t>(k + 2)];
            if (a == b || b == c || a == c)
                continue;
            fromStrip.insert(k % 2 ? Canonical(b, a, c) : Canonical(a, b, c));
        }
        std::vector<uint32_t> grid(6u * static_cast<size_t>((w - 1) * (h - 1)));
        BuildGridIndices(grid.data(), w, h);
        std::multiset<std::array<int, 3>> fromGrid;
        for (size_t t = 0; t < grid.size(); t += 3)
            fromGrid.insert(
                Canonical(static_cast<int>(grid[t]), static_cast<int>(grid[t + 1]), static_cast<int>(grid[t + 2])));
        EXPECT_EQ(fromStrip, fromGrid) << w << " x " << h;
    }
}

TEST(GridStripsTest, AnyOtherIndexCountIsFatal)
{
    for (int count : {13, 15, 0, -2, 1000}) {
        FakeIndexBuffer buffer(1000);
        try {
            BuildTriStrip(&buffer, count, GridRect(0, 0, 5, 5), GridRect(1, 1, 4, 4));
            ADD_FAILURE() << count << " was accepted";
        } catch (const FatalError& error) {
            EXPECT_THAT(error.what(), HasSubstr("Invalid # of indices passed to BuildTriStrip"));
        }
        EXPECT_EQ(buffer.locks, 0);
    }
    // One row has no strip, whatever its count comes to.
    FakeIndexBuffer buffer(16);
    EXPECT_THROW(BuildTriStrip(&buffer, -2, GridRect(0, 0, 5, 5), GridRect(0, 0, 4, 1)), FatalError);
    EXPECT_THROW(BuildTriStrip(&buffer, 2, GridRect(0, 0, 5, 5), GridRect(2, 0, 2, 3)), FatalError);
}

TEST(GridStripsTest, AFailingLockIsADirectXError)
{
    FakeIndexBuffer buffer(14);
    buffer.failLock = true;
    EXPECT_THROW(BuildTriStrip(&buffer, 14, GridRect(0, 0, 5, 5), GridRect(1, 1, 4, 4)), FatalError);
    EXPECT_THROW(BuildSeamStripA(&buffer, 8, 5, 3), FatalError);
    EXPECT_THROW(BuildTriStrip(nullptr, 14, GridRect(0, 0, 5, 5), GridRect(1, 1, 4, 4)), FatalError);
}

// ---- Seam strips

TEST(GridStripsTest, TheFirstRowSeamSnapsToTheCoarseVertices)
{
    FakeIndexBuffer buffer(8);
    BuildSeamStripA(&buffer, 8, 5, 3);
    EXPECT_THAT(buffer.data, ElementsAre(0, 6, 2, 7, 2, 8, 4, 8));
    EXPECT_EQ(buffer.lockSize, 16u);
    EXPECT_EQ(buffer.unlocks, 1);

    // Same resolution: the edge vertices one by one, the last pair repeating inner index n - 2.
    FakeIndexBuffer same(10);
    BuildSeamStripA(&same, 10, 5, 5);
    EXPECT_THAT(same.data, ElementsAre(0, 6, 1, 7, 2, 8, 3, 8, 4, 8));
}

TEST(GridStripsTest, EverySeamStaysOnItsSideAndItsNextRing)
{
    using Filler = void (*)(GfxIndexBuffer*, int, int, int);
    struct Side
    {
        const char* name;
        Filler fill;
        // Row and column of the edge ring and of the next ring, and the coordinate along the side.
        bool (*onEdge)(int r, int c, int n);
        bool (*onNext)(int r, int c, int n);
        int (*along)(int r, int c, int n);
        bool edgeFirst; // which index of a pair is the edge vertex (the order keeps the winding)
    };
    const Side sides[] = {
        {"A", BuildSeamStripA, [](int r, int, int) { return r == 0; }, [](int r, int, int) { return r == 1; },
         [](int, int c, int) { return c; }, true},
        {"B", BuildSeamStripB, [](int r, int, int n) { return r == n - 1; },
         [](int r, int, int n) { return r == n - 2; }, [](int, int c, int) { return c; }, false},
        {"C", BuildSeamStripC, [](int, int c, int n) { return c == n - 1; },
         [](int, int c, int n) { return c == n - 2; }, [](int r, int, int) { return r; }, true},
        {"D", BuildSeamStripD, [](int, int c, int) { return c == 0; }, [](int, int c, int) { return c == 1; },
         [](int r, int, int n) { return n - 1 - r; }, true},
    };
    const std::pair<int, int> sizes[] = {{5, 3},   {5, 2},  {9, 5},   {9, 3},   {9, 9},
                                         {17, 17}, {17, 9}, {33, 33}, {33, 17}, {33, 9}};
    for (const Side& side : sides) {
        for (auto [n, m] : sizes) {
            const int count = SeamStripIndexCount(n, m);
            ASSERT_EQ(count, 2 * (m == n ? n : n - 1));
            FakeIndexBuffer buffer(static_cast<size_t>(count));
            side.fill(&buffer, count, n, m);
            const int step = (n - 1) / (m - 1);
            int lastAlong = -1;
            for (int k = 0; k < count; k += 2) {
                const int first = buffer.data[static_cast<size_t>(k)];
                const int second = buffer.data[static_cast<size_t>(k + 1)];
                const int edge = side.edgeFirst ? first : second;
                const int inner = side.edgeFirst ? second : first;
                const int er = edge / n, ec = edge % n, ir = inner / n, ic = inner % n;
                EXPECT_TRUE(side.onEdge(er, ec, n)) << side.name << " " << n << "/" << m << " pair " << k / 2;
                EXPECT_TRUE(side.onNext(ir, ic, n)) << side.name << " " << n << "/" << m << " pair " << k / 2;
                const int along = side.along(er, ec, n);
                EXPECT_EQ(along % step, 0) << side.name << " " << n << "/" << m << ": not a coarse vertex";
                EXPECT_GE(along, lastAlong) << side.name << " runs backward";
                lastAlong = along;
            }
            EXPECT_EQ(lastAlong, n - 1) << side.name << " " << n << "/" << m << " stops short of the corner";
        }
    }
    // The counts the terrain's tiles use.
    EXPECT_EQ(SeamStripIndexCount(17, 17), 34);
    EXPECT_EQ(SeamStripIndexCount(17, 9), 32);
    EXPECT_EQ(SeamStripIndexCount(33, 33), 66);
    EXPECT_EQ(SeamStripIndexCount(33, 17), 64);
}

TEST(GridStripsTest, SeamsNeverWritePastTheirBufferOrDivideByZero)
{
    // A count below what the strip writes is locked for the strip's own size, so a buffer that is
    // too small fails its lock instead of being overrun.
    FakeIndexBuffer small(4);
    EXPECT_THROW(BuildSeamStripB(&small, 4, 5, 3), FatalError);
    EXPECT_EQ(small.lockSize, 16u);

    // Coarse sizes outside 2 ... n write nothing and lock nothing.
    FakeIndexBuffer buffer(64);
    for (auto [n, m] : {std::pair{5, 1}, {5, 0}, {5, 6}, {1, 1}}) {
        BuildSeamStripC(&buffer, 64, n, m);
        EXPECT_EQ(SeamStripIndexCount(n, m), 0);
    }
    EXPECT_EQ(buffer.locks, 0);
    EXPECT_EQ(buffer.data[0], 0xBEEF);
}

// ---- Grid normals

// A vertex laid out unlike the engine's (normal first, padding between, a wider stride), so the
// normals must follow the offsets and the stride they are given.
struct GridVertex
{
    float weight = 7.0f;
    Vec3 normal;
    float pad[3] = {1.0f, 2.0f, 3.0f};
    Vec3 position;
    float tail = 9.0f;
};

TEST(GridStripsTest, AFlatGridFacesUp)
{
    std::vector<GridVertex> grid(12);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            grid[static_cast<size_t>(r * 4 + c)].position = Vec3(static_cast<float>(c), 2, static_cast<float>(r));
    ComputeGridNormals(grid.data(), 4, 3, false);
    for (const GridVertex& v : grid) {
        EXPECT_EQ(v.normal, Vec3(0, 1, 0));
        // Nothing but the normals is written.
        EXPECT_EQ(v.weight, 7.0f);
        EXPECT_EQ(v.pad[2], 3.0f);
        EXPECT_EQ(v.tail, 9.0f);
    }
}

TEST(GridStripsTest, AClosedGridIsSmoothAcrossTheRowsThatMeet)
{
    // A tube around x: row r at the angle 2 pi r / (h - 1), the last row on the first. Closed, the
    // normals are radial everywhere, the meeting rows included; open, the meeting rows lean.
    const int w = 4, h = 13;
    auto tube = [&] {
        std::vector<GridVertex> grid(static_cast<size_t>(w * h));
        for (int r = 0; r < h; ++r) {
            const float angle = 2.0f * 3.14159265f * static_cast<float>(r % (h - 1)) / static_cast<float>(h - 1);
            for (int c = 0; c < w; ++c)
                grid[static_cast<size_t>(r * w + c)].position =
                    Vec3(static_cast<float>(c), 5.0f * std::cos(angle), 5.0f * std::sin(angle));
        }
        return grid;
    };
    std::vector<GridVertex> closed = tube();
    ComputeGridNormals(closed.data(), w, h, true);
    const float sign = closed[0].normal.Dot(Vec3(0, 1, 0)) > 0.0f ? 1.0f : -1.0f;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            const GridVertex& v = closed[static_cast<size_t>(r * w + c)];
            const Vec3 radial = Vec3(0, v.position.y, v.position.z).Normalized();
            EXPECT_GT(sign * v.normal.Dot(radial), 0.995f) << r << ", " << c;
            EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-5f);
        }
    }
    for (int c = 0; c < w; ++c)
        EXPECT_EQ(closed[static_cast<size_t>(c)].normal, closed[static_cast<size_t>((h - 1) * w + c)].normal);

    std::vector<GridVertex> open = tube();
    ComputeGridNormals(open.data(), w, h, false);
    const Vec3 radial0 = Vec3(0, open[0].position.y, open[0].position.z).Normalized();
    EXPECT_LT(std::fabs(open[0].normal.Dot(radial0)), 0.99f);
}

} // namespace
