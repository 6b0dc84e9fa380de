// The seams between tiles of different levels: for every level and every coarser (or equal) neighbour on each
// side, the tile's inner grid and its four seam strips cover the tile's square exactly once, all facing up, and the
// side towards the coarser neighbour uses only the neighbour's vertices, so no crack opens along it.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/GridStrips.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/Gfx.h"

namespace {

// A system-memory index buffer of 16-bit indices that BuildTriStrip and the seam builders fill.
class MemoryIndexBuffer : public GfxIndexBuffer
{
public:
    explicit MemoryIndexBuffer(size_t count) : indices(count, 0) {}
    GfxResult GetDevice(GfxDevice** device) override
    {
        *device = nullptr;
        return D3DERR_INVALIDCALL;
    }
    GfxResourceType GetType() const override { return D3DRTYPE_INDEXBUFFER; }
    GfxResult Lock(uint32_t offset, uint32_t size, void** data, uint32_t) override
    {
        if (offset + size > indices.size() * 2)
            return D3DERR_INVALIDCALL;
        *data = indices.data() + offset / 2;
        return D3D_OK;
    }
    GfxResult Unlock() override { return D3D_OK; }
    GfxResult GetDesc(GfxIndexBufferDesc* desc) override
    {
        desc->Size = static_cast<uint32_t>(indices.size() * 2);
        return D3D_OK;
    }
    std::vector<uint16_t> indices;
};

struct Triangle
{
    double x[3], z[3];
    double SignedArea() const { return 0.5 * ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])); }
};

// The triangles of a strip over the tile's n x n vertices (row r = z, column c = x, in cells of the finest level),
// every second one turned back as strips are, degenerate ones left out.
void AddStrip(const std::vector<uint16_t>& strip, int n, std::vector<Triangle>& out)
{
    const double step = 32.0 / (n - 1);
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        uint16_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || b == c || a == c)
            continue;
        if (i % 2 == 1)
            std::swap(b, c);
        Triangle t{};
        const uint16_t v[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) {
            t.x[k] = (v[k] % n) * step;
            t.z[k] = (v[k] / n) * step;
        }
        out.push_back(t);
    }
}

std::vector<uint16_t> Strip(int count, const std::function<void(GfxIndexBuffer*)>& build)
{
    MemoryIndexBuffer buffer(static_cast<size_t>(count));
    build(&buffer);
    return buffer.indices;
}

} // namespace

TEST(TerrainSeamsTest, InnerGridAndSeamsCoverTheTileOnceForEveryLevelPairAndSide)
{
    for (int lod = 1; lod < Terrain::kLodCount; ++lod) {
        const int n = Terrain::VerticesPerSide(lod);
        const std::vector<uint16_t> inner = Strip(Terrain::InnerStripIndexCount(lod), [&](GfxIndexBuffer* b) {
            BuildTriStrip(b, Terrain::InnerStripIndexCount(lod), GridRect(0, 0, n, n), GridRect(1, 1, n - 1, n - 1));
        });
        for (int coarse = 0; coarse <= lod; ++coarse) {
            const int m = Terrain::VerticesPerSide(coarse);
            for (int side = 0; side < 4; ++side) {
                std::vector<Triangle> triangles;
                AddStrip(inner, n, triangles);
                // The coarser neighbour on this side, neighbours of the tile's own level on the others.
                for (int s = 0; s < 4; ++s) {
                    const int other = s == side ? m : n;
                    const int count = SeamStripIndexCount(n, other);
                    AddStrip(Strip(count, [&](GfxIndexBuffer* b) { Terrain::BuildSeam(b, s, n, other); }), n,
                             triangles);
                }
                double area = 0.0, signedArea = 0.0;
                int down = 0;
                for (const Triangle& t : triangles) {
                    const double a = t.SignedArea();
                    area += std::fabs(a);
                    signedArea += a;
                    down += a < 0 ? 1 : 0;
                }
                const double expectedSign = std::copysign(1.0, signedArea);
                EXPECT_NEAR(area, 32.0 * 32.0, 1e-6) << lod << " to " << coarse << " side " << side;
                EXPECT_NEAR(std::fabs(signedArea), 32.0 * 32.0, 1e-6) << lod << " to " << coarse << " side " << side;
                EXPECT_TRUE(down == 0 || down == static_cast<int>(triangles.size())) << expectedSign;
                // Every vertex on the side towards the coarser neighbour is one of the neighbour's.
                const double coarseStep = 32.0 / (m - 1);
                for (const Triangle& t : triangles)
                    for (int k = 0; k < 3; ++k) {
                        const bool onSide = (side == 0 && t.z[k] == 32.0) || (side == 1 && t.z[k] == 0.0) ||
                                            (side == 2 && t.x[k] == 0.0) || (side == 3 && t.x[k] == 32.0);
                        if (!onSide)
                            continue;
                        const double along = side < 2 ? t.x[k] : t.z[k];
                        EXPECT_NEAR(std::fmod(along, coarseStep), 0.0, 1e-9)
                            << lod << " to " << coarse << " side " << side;
                    }
            }
        }
    }
}
