#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/soft/SoftRasterizer.h"

// A frame of the software device drawn on every core. The device's calls stay
// on the calling thread, and so do the vertex stage, the clipping and the
// culling of the rasterizer's pipelines; what they accept is filed here by
// screen tile (bands of kTileRows rows across the picture), in the order it
// was submitted, with the state it is drawn in. Worker threads draw whole
// tiles, each tile's primitives in that order, while the calling thread goes
// on filing; Finish waits for the rest, the calling thread drawing tiles too.
// A primitive is walked from its first row in every tile it touches and
// writes only that tile's rows, so every pixel gets the values, and sees the
// pixels before it, as when the frame is drawn on one thread: the picture is
// the same, byte for byte.
//
// Vertices, states and the tiles' lists live in blocks that are kept from
// frame to frame: after the first frames filing allocates nothing.
class SoftTiles
{
public:
    // Rows of a tile.
    static constexpr int32_t kTileRows = 16;

    // workers: the threads that draw (at least 1).
    explicit SoftTiles(int32_t workers);
    SoftTiles(const SoftTiles&) = delete;
    SoftTiles& operator=(const SoftTiles&) = delete;
    // Waits for the frame, then stops the workers.
    ~SoftTiles();

    int32_t GetWorkerCount() const { return workerCount; }

    // ---- Filing (the calling thread, from the rasterizer's pipelines) ----

    // A draw starts: the state its primitives are drawn in (routines, flags,
    // targets, texture levels), the routine of its triangles (none for
    // lines), and room for count working vertices, which stay where they are
    // until the frame is drawn.
    RasterVertex* BeginDraw(const RasterState& state, RasterTriangleRoutine triangle, uint32_t count);
    // Room for more vertices of the draw (clipped polygons and segments).
    RasterVertex* MoreVertices(uint32_t count);
    // An accepted triangle whose vertices the draw's room holds, drawn with
    // unit-0 level `level`.
    void FileTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int level);
    // A projected segment whose vertices the draw's room holds.
    void FileLine(const RasterVertex& a, const RasterVertex& b, bool depthTested);
    // The draw ends: its tiles go to the workers.
    void EndDraw();

    // Something filed is not drawn yet.
    bool HasPending() const { return filedSinceFinish; }
    // Whether the pixels at bits belong to a target the filed work draws into.
    bool DrawsInto(const void* bits) const;
    // Waits until everything filed is drawn, drawing tiles itself meanwhile,
    // and takes the frame's blocks back for the next frame.
    void Finish();

private:
    struct State;
    struct Item;
    struct ItemBlock;
    struct VertexBlock;
    struct StateBlock;
    struct Tile;

    // Draws what is filed and not drawn of tiles nobody else is drawing;
    // false when it found none.
    bool DrawAvailable(RasterState& state, int32_t start);
    void DrawItems(RasterState& state, Tile& tile, uint32_t from, uint32_t to);
    // count: the workers there are.
    void WorkerLoop(int32_t worker, int32_t count);
    // Publishes the tiles filed since the last publishing and wakes the
    // workers when enough waits for them (or always).
    void Publish(bool wakeAlways);
    void AddToTile(int32_t tile, const Item& item);
    ItemBlock* TakeItemBlock();
    // Takes the blocks of the frame back (nothing pending, nobody drawing).
    void Recycle();

    int32_t workerCount = 1;
    std::vector<std::thread> workers;
    // One state block per worker and one for the calling thread.
    std::vector<std::unique_ptr<RasterState>> workerStates;
    std::unique_ptr<Tile[]> tiles;
    // Tiles that hold items of this frame: 0 .. usedTiles.
    std::atomic<int32_t> usedTiles{0};
    // Tiles filed into since the last publishing.
    std::vector<int32_t> touched;
    std::vector<uint8_t> isTouched;
    uint32_t itemsSinceWake = 0;

    std::vector<std::unique_ptr<VertexBlock>> vertexBlocks;
    size_t vertexBlocksUsed = 0;
    std::vector<std::unique_ptr<StateBlock>> stateBlocks;
    size_t stateBlocksUsed = 0;
    std::vector<std::unique_ptr<ItemBlock>> itemBlocks;
    size_t itemBlocksUsed = 0;
    const State* drawState = nullptr;
    // The targets of the frame's draws (colour pixels from .. to).
    const uint8_t* targetBegin = nullptr;
    const uint8_t* targetEnd = nullptr;
    bool filedSinceFinish = false;
    // Filed items and vertices since the last Finish: past a limit the frame
    // is finished early, so that a scene that never ends keeps its memory.
    size_t frameItems = 0;
    size_t frameVertices = 0;

    std::atomic<uint32_t> epoch{0};
    std::atomic<int32_t> sleepers{0};
    std::atomic<bool> stopping{false};
};
