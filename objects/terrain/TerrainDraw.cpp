// The terrain's tiles: levels of detail by flatness and (in the walkthrough) by distance, the pools of vertex
// buffers they are filled into on demand, the seam strips between tiles of different levels, the flat borders, the
// frame line, the snap grid and the lightmap pass.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "core/base/DirectXErrorLog.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/GridStrips.h"
#include "core/math/MathUtil.h"
#include "engine/device/Device.h"
#include "engine/render/DrawContext.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"

namespace {

// Vertices a tile side and the step in cells, by level.
constexpr int kSide[Terrain::kLodCount] = {5, 17, 33};
// The step is 32 / (side - 1), so a level's vertices reach from one edge of the tile to the other:
// 32 / 4 = 8, 32 / 16 = 2, 32 / 32 = 1. Change it only together with kSide.
constexpr int kStep[Terrain::kLodCount] = {8, 2, 1};
// A tile keeps its slot in a uint8_t in which 255 means none, so no pool may hold more than 255
// buffers. A pool may be smaller than the number of tiles at its level; AcquireTileBuffer then
// takes buffers over.
constexpr int kPoolSize[Terrain::kLodCount] = {196, 196, 64};
// Walkthrough distances (squared) within which a tile keeps level 2 and level 1.
constexpr float kLodDistanceSquared[Terrain::kLodCount] = {0.0f, 900.0f * 900.0f, 600.0f * 600.0f};
constexpr uint32_t kFrameColor = 0xFF000000u;

// The count is of 16-bit indices, two bytes apiece. A failed creation is not logged here and gives
// an empty reference.
GfxRef<GfxIndexBuffer> MakeIndexBuffer(Device& device, int count)
{
    GfxRef<GfxIndexBuffer> buffer;
    if (GfxFailed(device.CreateIndexBuffer(static_cast<uint32_t>(count) * 2u, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                           buffer.Put())))
        return {};
    return buffer;
}

} // namespace

int Terrain::WholeStripIndexCount(int lod)
{
    const int n = kSide[std::clamp(lod, 0, kLodCount - 1)];
    return static_cast<int>(TriStripIndexCount(GridRect(0, 0, n, n)));
}

// Leaves out the outermost ring of vertices, which the four seams cover instead: at level 1, of 17
// x 17 vertices, the inner 15 x 15.
int Terrain::InnerStripIndexCount(int lod)
{
    const int n = kSide[std::clamp(lod, 0, kLodCount - 1)];
    return static_cast<int>(TriStripIndexCount(GridRect(1, 1, n - 1, n - 1)));
}

int Terrain::SeamIndexCount(int lod, int neighbourLod)
{
    return SeamStripIndexCount(kSide[std::clamp(lod, 0, kLodCount - 1)],
                               kSide[std::clamp(neighbourLod, 0, kLodCount - 1)]);
}

// The count must come from the same n and m the buffer was sized with, as CreateDeviceObjects
// does. The vertices are those of the n x n tile alone, so the side with m vertices is met by
// skipping some of the tile's own.
void Terrain::BuildSeam(GfxIndexBuffer* buffer, int side, int n, int m)
{
    const int count = SeamStripIndexCount(n, m);
    // Each side takes the strip whose vertices lie on it: z + 1 the last row, z - 1 the first row, x - 1 the first
    // column, x + 1 the last column.
    switch (side) {
    case 0:
        BuildSeamStripB(buffer, count, n, m);
        break;
    case 1:
        BuildSeamStripA(buffer, count, n, m);
        break;
    case 2:
        BuildSeamStripD(buffer, count, n, m);
        break;
    default:
        BuildSeamStripC(buffer, count, n, m);
        break;
    }
}

int Terrain::VerticesPerSide(int lod)
{
    return kSide[std::clamp(lod, 0, kLodCount - 1)];
}

// Steps down while the tile is too far for its level, so one call can drop two levels. With
// flatLod 2 at a distance of 700, 490000 >= 360000 gives level 1, and 490000 < 810000 keeps it
// there; at 900 the tile falls to level 0, where the loop ends.
int Terrain::LodForDistance(int flatLod, float distanceSquared)
{
    int lod = flatLod;
    while (lod > 0 && distanceSquared >= kLodDistanceSquared[lod])
        --lod;
    return lod;
}

// Neighbouring tiles share a row of samples, so a change on the shared row has to reach both.
// Cells 32 to 40 (half-open) give tx0 = 31 / 32 = 0 and tx1 = 73 / 32 = 2: sample 32 is the last
// column of tile 0 and the first of tile 1. The clamps keep the result inside the tile grid.
GridRect Terrain::CellRectToTileRect(const GridRect& cells) const
{
    const int tx0 = std::min(std::max(0, (cells.left - 1) / kTileCells), tilesX - 1);
    const int tz0 = std::min(std::max(0, (cells.top - 1) / kTileCells), tilesZ - 1);
    const int tx1 = std::min(tilesX, std::max(0, (cells.right + 33) / kTileCells));
    const int tz1 = std::min(tilesZ, std::max(0, (cells.bottom + 33) / kTileCells));
    return GridRect(tx0, tz0, tx1, tz1);
}

GridRect Terrain::WorldBoxToTileRect(const Box& box) const
{
    GridRect cells;
    // A box too thin or off the grid yields a default rectangle; the layer draws test its width
    // and height before they touch the device.
    if (!WorldBoxToCellRect(box, cells))
        return GridRect();
    return CellRectToTileRect(cells);
}

// Clamping makes the neighbour beyond the grid's edge the tile itself. Its level is then equal, so
// DrawTile sees no coarser neighbour there and needs no bounds check.
int Terrain::TileIndex(int tx, int tz) const
{
    return std::clamp(tz, 0, tilesZ - 1) * tilesX + std::clamp(tx, 0, tilesX - 1);
}

// Lays a plane through the tile's four corners and takes the largest deviation of its samples from
// it: the flatter the tile, the coarser the level it can be drawn at. It reads heights, so it must
// run after they have changed.
void Terrain::ComputeTileLod(int tx, int tz)
{
    if (tx < 0 || tz < 0 || tx >= tilesX || tz >= tilesZ)
        return;
    // An inner tile is scanned from x0 to x0 + 32, the 33 columns it has at the finest level,
    // since the loops stop before x1. On the last tiles the limit is pulled back to the last
    // sample so that the corners stay inside the grid.
    const int x0 = kTileCells * tx, z0 = kTileCells * tz;
    const int x1 = std::min(x0 + 33, width - 1), z1 = std::min(z0 + 33, height - 1);
    auto point = [this](int x, int z) {
        // Heights are brought to cells, the unit of x and z here: at a cell size of 6, a sample of
        // 96 is 6 world units, or 1. The deviation is turned back into world units after the scan.
        return Vec3(static_cast<float>(x), static_cast<float>(SampleAt(x, z)) * invCellSize / 16.0f,
                    static_cast<float>(z));
    };
    const Vec3 corners[4] = {point(x0, z0), point(x0, z1), point(x1, z1), point(x1, z0)};
    Plane plane;
    PolygonNormal(plane, corners, 4);
    float deviation = 0.0f;
    for (int z = z0; z < z1; ++z)
        for (int x = x0; x < x1; ++x)
            deviation = std::max(deviation, std::fabs(plane.DotCoord(point(x, z))));
    deviation *= cellSize;
    // The thresholds grow with the cell size. At a cell size of 6 they are 3, 9 and 18 units: a
    // deviation of 5 gives level 1, 12 gives level 2, and 20 gives level 2 with minLod 2, which
    // neither distance nor fast drawing can lower.
    const float u = cellSize / 6.0f;
    Tile& tile = tiles[static_cast<size_t>(TileIndex(tx, tz))];
    tile.flatLod = deviation <= 3.0f * u ? 0 : (deviation <= 9.0f * u ? 1 : 2);
    tile.minLod = deviation > 18.0f * u ? 2 : 0;
    // The buffer is given up even when the level stays the same. DrawTile fills a buffer only for
    // a tile without one, so this is what brings new heights and shades to the screen.
    ReleaseTileBuffer(tile);
}

// ---- Buffers

void Terrain::ReleaseTileBuffer(Tile& tile)
{
    // A slot is in either the free list or the in-use list of its pool, and both lists and the
    // owner entry have to change together. For a tile that holds nothing, this does nothing but
    // reset the two fields.
    if (tile.bufferSlot != kNone && tile.bufferLod < kLodCount) {
        Pool& pool = pools[tile.bufferLod];
        const int slot = tile.bufferSlot;
        // The pools are empty until CreateDeviceObjects has run, while tiles can be levelled
        // before that.
        if (slot < static_cast<int>(pool.owner.size())) {
            pool.owner[static_cast<size_t>(slot)] = -1;
            pool.inUse.erase(std::remove(pool.inUse.begin(), pool.inUse.end(), slot), pool.inUse.end());
            pool.freeList.push_back(slot);
        }
    }
    tile.bufferSlot = tile.bufferLod = kNone;
}

// Needs the device objects made, a drawLod that is a real level, and a tile that holds no slot; a
// slot still held would stay in the in-use list with this tile as its owner. ChooseFrameLods meets
// the last condition by releasing buffers of another level.
void Terrain::AcquireTileBuffer(int tileIndex, Tile& tile)
{
    tile.bufferLod = tile.drawLod;
    Pool& pool = pools[tile.drawLod];
    int slot;
    if (!pool.freeList.empty()) {
        slot = pool.freeList.front();
        pool.freeList.erase(pool.freeList.begin());
        pool.inUse.push_back(slot);
    } else {
        // The least recently drawn buffer is taken over; it keeps its place until it is drawn.
        slot = pool.inUse.front();
        const int previous = pool.owner[static_cast<size_t>(slot)];
        // The former owner must forget the slot, or it would draw this tile's vertices as its own.
        // It gets a buffer again when it is next drawn.
        if (previous >= 0) {
            Tile& old = tiles[static_cast<size_t>(previous)];
            old.bufferSlot = old.bufferLod = kNone;
        }
    }
    pool.owner[static_cast<size_t>(slot)] = tileIndex;
    tile.bufferSlot = static_cast<uint8_t>(slot);
}

void Terrain::FillTileBuffer(GfxVertexBuffer* buffer, int tx, int tz, int lod)
{
    if (!buffer)
        return;
    void* target = nullptr;
    const GfxResult locked = buffer->Lock(0, 0, &target, 0);
    if (GfxFailed(locked) || !target)
        LogDirectXError(locked);
    auto* out = static_cast<Vertex*>(target);
    // Rows run along x, one after another in z, the n x n order the index strips count on. Level 0
    // takes the samples 0, 8, 16, 24 and 32 of the tile.
    const int step = kStep[lod];
    for (int z = kTileCells * tz; z <= kTileCells * tz + kTileCells; z += step)
        for (int x = kTileCells * tx; x <= kTileCells * tx + kTileCells; x += step) {
            // A last tile's far edge lies one past the last sample. With a width of 448, x = 448
            // reads sample 447 but keeps its own position, so the mesh reaches the full extent.
            const int sx = std::min(x, width - 1), sz = std::min(z, height - 1);
            const size_t i = static_cast<size_t>(sz) * static_cast<size_t>(width) + static_cast<size_t>(sx);
            // The shade goes into red, green and blue alike under full alpha: 128 becomes
            // 0xFF808080.
            const uint32_t b = shade[i];
            *out++ = Vertex{static_cast<float>(x) * cellSize, static_cast<float>(heights[i]) / 16.0f,
                            static_cast<float>(z) * cellSize, 0xFF000000u | (b << 16) | (b << 8) | b};
        }
    buffer->Unlock();
    ++bufferFills;
}

// ---- Device objects

bool Terrain::CreateDeviceObjects()
{
    // Called before each use of the buffers and returns at once when they already exist on the
    // current device. False means there is no device; failed creations of vertex buffers are
    // logged and do not change the result.
    Device* device = CurrentDevice;
    if (!device)
        return false;
    if (deviceObjectsMade && madeOn == device)
        return true;
    // Another device (a test's, a restart): everything is made again on it.
    for (Tile& tile : tiles)
        tile.bufferSlot = tile.bufferLod = kNone;
    for (int lod = 0; lod < kLodCount; ++lod) {
        Pool& pool = pools[lod];
        // Slots are indices into buffers and owner alike, so the two are rebuilt to the same
        // length, with every slot free and owned by no tile (-1). That is why the tiles had to
        // drop their old slots first.
        pool.buffers.clear();
        pool.owner.assign(static_cast<size_t>(kPoolSize[lod]), -1);
        pool.freeList.clear();
        pool.inUse.clear();
        // With 16 bytes a vertex, a buffer takes 400 bytes at level 0, 4624 at level 1 and 17424
        // at level 2.
        const uint32_t bytes = static_cast<uint32_t>(kSide[lod] * kSide[lod]) * sizeof(Vertex);
        for (int i = 0; i < kPoolSize[lod]; ++i) {
            GfxRef<GfxVertexBuffer> buffer;
            const GfxResult made = device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, buffer.Put());
            if (GfxFailed(made))
                LogDirectXError(made);
            pool.buffers.push_back(buffer);
            pool.freeList.push_back(i);
        }
        const int n = kSide[lod];
        wholeStrips[lod] = MakeIndexBuffer(*device, WholeStripIndexCount(lod));
        BuildTriStrip(wholeStrips[lod].Get(), WholeStripIndexCount(lod), GridRect(0, 0, n, n), GridRect(0, 0, n, n));
        // Nothing is coarser than level 0, so its tiles are drawn whole and need neither inner
        // strip nor seams.
        if (lod > 0) {
            innerStrips[lod] = MakeIndexBuffer(*device, InnerStripIndexCount(lod));
            BuildTriStrip(innerStrips[lod].Get(), InnerStripIndexCount(lod), GridRect(0, 0, n, n),
                          GridRect(1, 1, n - 1, n - 1));
            // The tile's own level is included: once one neighbour is coarser, the whole outer
            // ring is drawn as seams, also on the sides where the neighbour is equal, finer or out
            // of sight.
            for (int coarse = 0; coarse <= lod; ++coarse) {
                const int m = kSide[coarse];
                const int count = SeamStripIndexCount(n, m);
                for (int side = 0; side < 4; ++side) {
                    GfxRef<GfxIndexBuffer> seam = MakeIndexBuffer(*device, count);
                    BuildSeam(seam.Get(), side, n, m);
                    seams[lod][coarse][side] = seam;
                }
            }
        }
    }
    // The four borders: 4 x 4 vertices each, one 28-index strip for all.
    for (GfxRef<GfxVertexBuffer>& border : borderBuffers) {
        border = {};
        const GfxResult made = device->CreateVertexBuffer(16 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, border.Put());
        if (GfxFailed(made))
            LogDirectXError(made);
    }
    borderStrip = MakeIndexBuffer(*device, 28);
    BuildTriStrip(borderStrip.Get(), 28, GridRect(0, 0, 4, 4), GridRect(0, 0, 4, 4));
    // The vertices in borderVertices still hold, but the new buffers have to be filled from them.
    borderDirty = true;
    deviceObjectsMade = true;
    madeOn = device;
    return true;
}

void Terrain::BuildBorders()
{
    // Needs the extent set. The inner edges lie one unit inside the grid, so the border overlaps
    // the tiles' edge: for an extent of 2688 they run from 1 to 2687, the outer ones from -24000
    // to 26688.
    const float X = extent.x, Z = extent.z, R = kBorderReach;
    // Corners of each trapezoid: inner edge (two points) then outer edge, filled as a 4 x 4 grid.
    const Vec3 quads[4][4] = {
        {{1.0f, 0.0f, Z - 1.0f}, {X - 1.0f, 0.0f, Z - 1.0f}, {-R, 0.0f, Z + R}, {X + R, 0.0f, Z + R}},
        {{X - 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {X + R, 0.0f, -R}, {-R, 0.0f, -R}},
        {{1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, Z - 1.0f}, {-R, 0.0f, -R}, {-R, 0.0f, Z + R}},
        {{X - 1.0f, 0.0f, Z - 1.0f}, {X - 1.0f, 0.0f, 1.0f}, {X + R, 0.0f, Z + R}, {X + R, 0.0f, -R}},
    };
    // The corners of the four trapezoids are listed so that all turn the same way seen from above,
    // which lets one index strip serve them with the same facing.
    for (int q = 0; q < 4; ++q)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // t goes outwards from row 0 on the inner edge to row 3 on the outer one, s along
                // the edge. The layout q * 16 + r * 4 + c is the one DrawBorders copies from, 16
                // vertices a border.
                const float t = static_cast<float>(r) / 3.0f, s = static_cast<float>(c) / 3.0f;
                const Vec3 inner = quads[q][0] + (quads[q][1] - quads[q][0]) * s;
                const Vec3 outer = quads[q][2] + (quads[q][3] - quads[q][2]) * s;
                const Vec3 p = inner + (outer - inner) * t;
                borderVertices[static_cast<size_t>(q * 16 + r * 4 + c)] = Vertex{p.x, p.y, p.z, 0xFFFFFFFFu};
            }
    borderDirty = true;
}

// ---- Drawing

void Terrain::ChooseFrameLods(DrawContext& context)
{
    // All levels are settled before the first tile is drawn, because DrawTile compares a tile's
    // level with its neighbours' to choose seams. Tiles out of sight give their buffers back for
    // those in view.
    Device* device = CurrentDevice;
    const bool walkthrough = SceneHost::Get().IsWalkthroughRunning();
    const bool softwareWalk =
        device && device->GetCaptureState() != CaptureCapturing && device->IsSoftware() && walkthrough;
    // A frame drawn fast during a drag on the software device draws every tile at its coarsest level.
    const Settings* settings = Settings::Get();
    const bool fast = settings && (settings->drawingFlags & Settings::kDrawBoxesOnly) != 0;
    for (int tz = 0; tz < tilesZ; ++tz)
        for (int tx = 0; tx < tilesX; ++tx) {
            Tile& tile = tiles[static_cast<size_t>(tz * tilesX + tx)];
            // Clears the marks of the whole grid, so Draw can call DrawTiles without clearing them
            // again.
            tile.drawn = 0;
            const float x0 = static_cast<float>(kTileCells * tx) * cellSize;
            const float z0 = static_cast<float>(kTileCells * tz) * cellSize;
            // The box has a fixed height around 0 instead of the tile's own heights, and is 33
            // cells wide, one more than the tile.
            const Box box(Vec3(x0, -1200.0f, z0), Vec3(x0 + 33.0f * cellSize, 1200.0f, z0 + 33.0f * cellSize));
            if (!context.IsBoxVisible(box)) {
                // kNone is 255, above every level, so a tile out of sight never counts as a
                // coarser neighbour.
                tile.drawLod = kNone;
                ReleaseTileBuffer(tile);
                continue;
            }
            int lod = softwareWalk || fast ? 0 : tile.flatLod;
            if (lod > 0 && walkthrough) {
                // The box is symmetric about height 0, so the centre lies at height 0 whatever the
                // ground does there. The eye's own height therefore counts towards the distance.
                const Vec3 centre = (box.min + box.max) * 0.5f;
                lod = LodForDistance(lod, (centre - context.eye).LengthSquared());
            }
            // Applied last, so a very uneven tile stays at level 2 even far away, on the software
            // device or in a fast frame.
            lod = std::max<int>(lod, tile.minLod);
            tile.drawLod = static_cast<uint8_t>(lod);
            if (tile.drawLod != tile.bufferLod)
                ReleaseTileBuffer(tile);
        }
}

// Draws the tile once per mark. With residentOnly, a tile without a filled buffer is passed over
// unmarked, so that a later sweep can fill and draw it.
void Terrain::DrawTile(int tx, int tz, bool residentOnly)
{
    const int index = tz * tilesX + tx;
    Tile& tile = tiles[static_cast<size_t>(index)];
    if (tile.drawLod == kNone || tile.drawn)
        return;
    const int lod = tile.drawLod;
    if (tile.bufferSlot == kNone || tile.bufferLod != tile.drawLod) {
        if (residentOnly)
            return;
        AcquireTileBuffer(index, tile);
        FillTileBuffer(pools[lod].buffers[tile.bufferSlot].Get(), tx, tz, lod);
    }
    Device& device = *CurrentDevice;
    Pool& pool = pools[lod];
    device.SetLineStream(pool.buffers[tile.bufferSlot].Get());
    // The order is that of BuildSeam's sides: z + 1, z - 1, x - 1, x + 1. The seams are looked up
    // by the same index below.
    const int neighbours[4] = {TileIndex(tx, tz + 1), TileIndex(tx, tz - 1), TileIndex(tx - 1, tz),
                               TileIndex(tx + 1, tz)};
    bool needSeams = false;
    // The finer tile does the stitching: it bends its edge to the coarser neighbour, which is
    // drawn as usual. A tile at level 0 has no seams to look up and skips the test.
    if (lod > 0)
        for (int n : neighbours)
            if (tiles[static_cast<size_t>(n)].drawLod < lod)
                needSeams = true;
    const int n = kSide[lod];
    const auto vertexCount = static_cast<uint32_t>(n * n);
    const int stripCount = needSeams ? InnerStripIndexCount(lod) : WholeStripIndexCount(lod);
    device.SetIndices(needSeams ? innerStrips[lod].Get() : wholeStrips[lod].Get());
    // A strip of k indices holds k - 2 triangles, the degenerate ones that join its rows included,
    // and trianglesDrawn counts those too.
    device.DrawIndexedTriStrip(vertexCount, static_cast<uint32_t>(stripCount - 2));
    trianglesDrawn += stripCount - 2;
    if (needSeams)
        for (int side = 0; side < 4; ++side) {
            const int other = tiles[static_cast<size_t>(neighbours[side])].drawLod;
            // For a level 2 tile whose neighbours are at 2, 0, out of sight (255) and 1, the seams
            // are those to levels 2, 0, 2 and 1.
            const int coarse = other < lod ? other : lod;
            const int count = SeamStripIndexCount(n, kSide[coarse]);
            device.SetIndices(seams[lod][coarse][side].Get());
            device.DrawIndexedTriStrip(vertexCount, static_cast<uint32_t>(count - 2));
            trianglesDrawn += count - 2;
        }
    tile.drawn = 1;
    ++tilesDrawn;
    // Moving the slot to the back keeps the in-use list ordered from least to most recently drawn;
    // AcquireTileBuffer takes from the front.
    pool.inUse.erase(std::remove(pool.inUse.begin(), pool.inUse.end(), static_cast<int>(tile.bufferSlot)),
                     pool.inUse.end());
    pool.inUse.push_back(tile.bufferSlot);
}

// Uses the levels ChooseFrameLods last set and does not choose them itself. The texture, mapping
// and render mode must be set before, since the pass count is read from the render mode.
void Terrain::DrawTiles(DrawContext&, const GridRect& tileRect, bool clearMarks)
{
    Device* device = CurrentDevice;
    if (!device || !CreateDeviceObjects())
        return;
    const int x0 = std::max(tileRect.left, 0), x1 = std::min(tileRect.right, tilesX);
    const int z0 = std::max(tileRect.top, 0), z1 = std::min(tileRect.bottom, tilesZ);
    // The ground leaves its tiles marked as drawn; a layer laid over the same tiles has to clear
    // the marks or nothing of it would be drawn.
    if (clearMarks)
        for (int tz = z0; tz < z1; ++tz)
            for (int tx = x0; tx < x1; ++tx)
                tiles[static_cast<size_t>(tz * tilesX + tx)].drawn = 0;
    auto all = [&](bool resident) {
        for (int tz = z0; tz < z1; ++tz)
            for (int tx = x0; tx < x1; ++tx)
                DrawTile(tx, tz, resident);
    };
    auto unmark = [&] {
        for (int tz = z0; tz < z1; ++tz)
            for (int tx = x0; tx < x1; ++tx)
                tiles[static_cast<size_t>(tz * tilesX + tx)].drawn = 0;
    };
    const int passes = device->GetPassCount(device->RenderMode);
    if (passes < 2) {
        device->BeginPass(0);
        // Tiles that already hold a buffer go first. Otherwise a tile without one could take over
        // a buffer whose owner is still to be drawn, and that owner would have to be filled again
        // in the same pass.
        all(true);
        all(false);
        device->EndPass();
        return;
    }
    // Each pass draws every tile; the marks of a pass are cleared for the next, except after the last.
    for (bool resident : {true, false})
        for (int p = 0; p < passes; ++p) {
            device->BeginPass(p);
            all(resident);
            if (p != passes - 1 || resident)
                unmark();
            device->EndPass();
        }
}

void Terrain::DrawBorders(DrawContext&)
{
    Device* device = CurrentDevice;
    if (!device || !CreateDeviceObjects())
        return;
    // The copy is made after BuildBorders has changed the vertices or the buffers were created
    // anew; other frames reuse the buffers.
    if (borderDirty) {
        for (size_t q = 0; q < 4; ++q) {
            void* target = nullptr;
            const GfxResult locked = borderBuffers[q]->Lock(0, 0, &target, 0);
            if (GfxFailed(locked) || !target)
                LogDirectXError(locked);
            std::memcpy(target, &borderVertices[q * 16], 16 * sizeof(Vertex));
            borderBuffers[q]->Unlock();
        }
        borderDirty = false;
    }
    if (borderLightmap) {
        // Every border vertex takes the border lightmap's colour at (0, 0).
        Matrix zero = Matrix::Identity();
        zero._11 = zero._22 = zero._33 = zero._44 = 0.0f;
        device->SetWorldToLMapUV(zero);
    }
    // At least one pass is made, even when the render mode reports none.
    const int passes = std::max(1, device->GetPassCount(device->RenderMode));
    for (int p = 0; p < passes; ++p) {
        device->BeginPass(p);
        device->SetIndices(borderStrip.Get());
        for (int q = 0; q < 4; ++q) {
            device->SetLineStream(borderBuffers[q].Get());
            // The 28 indices of the shared strip make 26 triangles over the 16 vertices.
            device->DrawIndexedTriStrip(16, 26);
        }
        device->EndPass();
    }
}

void Terrain::DrawRegionLayer(DrawContext& context, const Box& box, Texture* mask, Texture* texture,
                              const Matrix& mapping, const Matrix& maskMapping)
{
    Device* device = CurrentDevice;
    if (!device || device->GetCaptureState() == CaptureCaptured || width < 2)
        return;
    // Whole tiles are drawn, so the layer covers more ground than the box; the mask decides what
    // of it shows.
    const GridRect tileRect = WorldBoxToTileRect(box);
    if (tileRect.Width() <= 0 || tileRect.Height() <= 0)
        return;
    const Settings* settings = Settings::Get();
    device->SetTexture0(texture);
    device->SetTexture2(mask);
    device->SetTexture3(Resources::GetTexture("data\\default\\default_near_detail.jpg"));
    device->SetWorldToUV(mapping);
    device->SetWorldToMaskUV(maskMapping);
    // Tile vertices are stored in world coordinates, so no object transform may be left in force.
    context.ApplyWorld(Matrix::Identity());
    // With the back picture on, Draw returns before it draws any ground tiles, and the layer takes
    // a render mode of its own for that case.
    device->SetRenderMode(settings && settings->IsBackPictureEnabled() ? RenderModeRegionZ : RenderModeRegion);
    DrawTiles(context, tileRect, true);
}

void Terrain::DrawOverlayLayer(DrawContext& context, const Box& box, Texture* texture, const Matrix& mapping)
{
    Device* device = CurrentDevice;
    if (!device || device->GetCaptureState() == CaptureCaptured || width < 2)
        return;
    const GridRect tileRect = WorldBoxToTileRect(box);
    if (tileRect.Width() <= 0 || tileRect.Height() <= 0)
        return;
    const Settings* settings = Settings::Get();
    device->SetTexture0(texture);
    device->SetWorldToUV(mapping);
    context.ApplyWorld(Matrix::Identity());
    device->SetRenderMode(settings && settings->IsBackPictureEnabled() ? RenderModeHeightmapZ : RenderModeHeightmap);
    DrawTiles(context, tileRect, true);
}

// Sets up the ground's state and chooses the levels before anything is drawn. Layers drawn
// afterwards depend on those levels, so ChooseFrameLods runs even when the back picture replaces
// the ground.
void Terrain::Draw(DrawContext& context)
{
    Device* device = CurrentDevice;
    if (!device || device->GetCaptureState() == CaptureCaptured || width < 2)
        return;
    // Must come before the textures are set, since it may load them.
    EnsureTextures();
    device->SetTexture0(groundTexture);
    device->SetTexture2(nearDetailTexture);
    device->SetTexture3(farDetailTexture);
    device->SetWorldToUV(groundMapping);
    device->SetWorldToDetailUV(detailMapping);
    context.ApplyWorld(Matrix::Identity());
    device->SetRenderMode(terrainLightmap ? RenderModeTerrainLmap0 : RenderModeTerrain);
    ChooseFrameLods(context);
    const Settings* settings = Settings::Get();
    if (settings && settings->IsBackPictureEnabled()) {
        SceneHost::Get().DrawBackPicture(context);
        return;
    }
    // Reset here and not in DrawTiles, so layers drawn later add to the counts until the next
    // Draw.
    tilesDrawn = 0;
    trianglesDrawn = 0;
    DrawTiles(context, GridRect(0, 0, tilesX, tilesZ), false);
    DrawBorders(context);
    if (!SceneHost::Get().IsWalkthroughRunning() && device->GetCaptureState() == CaptureNone) {
        const float X = extent.x, Z = extent.z;
        // Five points close the rectangle by repeating the first. The line lies at height 1, above
        // the flat base at 0.
        const LineVertex frame[5] = {{0.0f, 1.0f, 0.0f, kFrameColor},
                                     {0.0f, 1.0f, Z, kFrameColor},
                                     {X, 1.0f, Z, kFrameColor},
                                     {X, 1.0f, 0.0f, kFrameColor},
                                     {0.0f, 1.0f, 0.0f, kFrameColor}};
        device->SetRenderMode(RenderModeLine3D);
        device->DrawLineStrip(frame, 5);
    }
}

std::vector<Terrain::Vertex> Terrain::BuildGridLines(uint32_t color, const DrawContext* view) const
{
    std::vector<Vertex> lines;
    const Settings* settings = Settings::Get();
    float g = settings ? settings->gridSize : 48.0f;
    // Guards the divisions below: a grid size of zero, below 1 or not finite becomes 1, which also
    // bounds the number of lines.
    if (!std::isfinite(g) || g < 1.0f)
        g = 1.0f;
    const Box& b = bounds;
    // One more line than steps, so both edges get one: bounds 2688 wide at a grid of 48 give 56
    // steps and 57 lines.
    const int nx = SaturateToInt32((b.max.x - b.min.x) / g) + 1;
    const int nz = SaturateToInt32((b.max.z - b.min.z) / g) + 1;
    if (!view) {
        lines.reserve(2 * static_cast<size_t>(std::max(0, nx) + std::max(0, nz)));
        for (int i = 0; i < nx; ++i) {
            const float x = b.min.x + static_cast<float>(i) * g;
            lines.push_back(Vertex{x, 0.5f, b.min.z, color});
            lines.push_back(Vertex{x, 0.5f, b.max.z, color});
        }
        for (int i = 0; i < nz; ++i) {
            const float z = b.min.z + static_cast<float>(i) * g;
            lines.push_back(Vertex{b.min.x, 0.5f, z, color});
            lines.push_back(Vertex{b.max.x, 0.5f, z, color});
        }
        return lines;
    }

    const Matrix viewProjection = view->view * view->projection;
    const float halfWidth = static_cast<float>(view->viewport.Width()) * 0.5f;
    const float halfHeight = static_cast<float>(view->viewport.Height()) * 0.5f;
    // The pixel of a point in front of the eye; false behind it (or for a view that is no view).
    auto pixelOf = [&](const Vec3& p, float& x, float& y) {
        const Matrix& m = viewProjection;
        // Points are row vectors, so w comes from the matrix's fourth column. The test below is
        // written as a negation so that a w that is not a number fails it as well.
        const float w = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
        if (!(w > 1e-3f))
            return false;
        // Pixels are measured from the middle of the view with y upwards. That is enough here,
        // since only differences between points are used.
        x = (p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41) / w * halfWidth;
        y = (p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42) / w * halfHeight;
        return std::isfinite(x) && std::isfinite(y);
    };
    // How far apart, across the line's direction on the screen, the line through p and its neighbour one grid step
    // away lie; infinite where the screen cannot tell (behind the eye), so that the line is kept there.
    auto spacing = [&](const Vec3& p, const Vec3& alongLine, const Vec3& toNeighbour) {
        // Projects the point, a second one further along the line and the matching one on the
        // neighbouring line, then takes the distance across the line by a cross product. With u =
        // (10, 0) and d = (3, 4) it is |3 * 0 - 4 * 10| / 10 = 4 pixels.
        float x0 = 0, y0 = 0, xa = 0, ya = 0, xn = 0, yn = 0;
        if (!pixelOf(p, x0, y0) || !pixelOf(p + alongLine, xa, ya) || !pixelOf(p + toNeighbour, xn, yn))
            return std::numeric_limits<float>::infinity();
        const float dx = xn - x0, dy = yn - y0;
        const float ux = xa - x0, uy = ya - y0;
        const float length = std::sqrt(ux * ux + uy * uy);
        // A line seen end-on has no direction on the screen, so the plain distance between the two
        // points is used.
        if (!(length > 1e-4f))
            return std::sqrt(dx * dx + dy * dy);
        return std::fabs(dx * uy - dy * ux) / length;
    };
    // Whether the line of that number is drawn where its lines lie that many pixels apart.
    auto kept = [](int number, float pixels) {
        int level = 0;
        while (level < 30 && !(pixels * static_cast<float>(1 << level) >= kGridLinePixels))
            ++level;
        return number % (1 << level) == 0;
    };
    // Each line in pieces along it, each piece judged at its middle; the pieces kept in a row join into one segment.
    constexpr int kMaxPieces = 64;
    auto addLines = [&](int count, int across, bool constantX) {
        // One piece per grid step along the line, at least 1 and at most kMaxPieces: 57 crossing
        // lines give 56 pieces.
        const int pieces = std::clamp(across - 1, 1, kMaxPieces);
        const float start = constantX ? b.min.z : b.min.x;
        const float length = constantX ? b.max.z - b.min.z : b.max.x - b.min.x;
        const Vec3 along = constantX ? Vec3(0.0f, 0.0f, g) : Vec3(g, 0.0f, 0.0f);
        const Vec3 neighbour = constantX ? Vec3(g, 0.0f, 0.0f) : Vec3(0.0f, 0.0f, g);
        auto point = [&](float position, float t) {
            return constantX ? Vec3(position, 0.5f, t) : Vec3(t, 0.5f, position);
        };
        for (int i = 0; i < count; ++i) {
            const float position = (constantX ? b.min.x : b.min.z) + static_cast<float>(i) * g;
            // True while the last two points in the list are a segment of this line that the next
            // piece may lengthen. It starts false for each line so that segments of different
            // lines do not join.
            bool open = false;
            for (int piece = 0; piece < pieces; ++piece) {
                const float t0 = start + length * static_cast<float>(piece) / static_cast<float>(pieces);
                const float t1 = start + length * static_cast<float>(piece + 1) / static_cast<float>(pieces);
                if (!kept(i, spacing(point(position, 0.5f * (t0 + t1)), along, neighbour))) {
                    open = false;
                    continue;
                }
                const Vec3 end = point(position, t1);
                if (open) {
                    // Moves the end of the open segment instead of adding points, so a line kept
                    // over its full length is still just two points.
                    lines.back() = Vertex{end.x, end.y, end.z, color};
                    continue;
                }
                const Vec3 begin = point(position, t0);
                lines.push_back(Vertex{begin.x, begin.y, begin.z, color});
                lines.push_back(Vertex{end.x, end.y, end.z, color});
                open = true;
            }
        }
    };
    addLines(nx, nz, true);
    addLines(nz, nx, false);
    return lines;
}

void Terrain::DrawGrid(DrawContext& context)
{
    Device* device = CurrentDevice;
    if (!device)
        return;
    const Settings* settings = Settings::Get();
    const std::vector<Vertex> lines = BuildGridLines(settings ? settings->GetGridColor() : 0xC0B8DBFEu, &context);
    // Returns before the transform is pushed, so the push and pop below stay paired.
    if (lines.empty())
        return;
    context.PushTransform(Matrix::Identity(), true);
    context.ApplyWorld(Matrix::Identity());
    device->SetRenderMode(RenderModeLine3D);
    // The points are copied as raw bytes. The check covers the size alone; the fields of both
    // types must also stay in the same order.
    static_assert(sizeof(Vertex) == sizeof(LineVertex));
    std::vector<LineVertex> list(lines.size());
    std::memcpy(list.data(), lines.data(), lines.size() * sizeof(Vertex));
    device->DrawLineList(list.data(), static_cast<uint32_t>(list.size()));
    context.PopTransform();
}
