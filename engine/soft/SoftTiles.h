#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/soft/SoftRasterizer.h"

// A frame of the software device drawn on every core. The device's calls stay
// on the calling thread; what the rasterizer's pipelines accept (transformed,
// clipped and culled as when drawn at once) is filed here by screen tile
// (bands of kTileRows rows across the picture), in the order it was submitted,
// with the state it is drawn in. Worker threads draw whole tiles, each tile's
// primitives in that order, while the calling thread goes on filing; Finish
// waits for the rest, the calling thread drawing tiles too. A primitive is
// walked from its first row in every tile it touches and writes only that
// tile's rows, so every pixel gets the values, and sees the pixels before it,
// as when the frame is drawn on one thread: the picture is the same, byte for
// byte.
//
// A large draw's vertices and triangles are shared out to the workers too
// (RunGeometry): each part of its triangles is filed into lists of its own,
// which are joined to the tiles in the triangles' order once every part is
// done, so the tiles hold what the calling thread alone would have filed.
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
    // Room for more vertices of the draw (clipped polygons and segments); on
    // a worker of RunGeometry, from that worker's blocks.
    RasterVertex* MoreVertices(uint32_t count);
    // An accepted triangle whose vertices stay where they are, drawn with
    // unit-0 level `level`; on a worker of RunGeometry, into the lists of the
    // part it files.
    void FileTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int level);
    // A projected segment whose vertices stay where they are.
    void FileLine(const RasterVertex& a, const RasterVertex& b, bool depthTested);
    // The draw ends: its tiles go to the workers.
    void EndDraw();

    // ---- Large draws ----

    // Runs work(part, worker) for the parts 0 .. count of the current draw on
    // the workers and the calling thread (worker GetWorkerCount()), and
    // returns when every part is done. A part files what it accepts into
    // lists of its own (FileTriangle, MoreVertices on its thread); JoinParts
    // joins them to the tiles.
    void RunGeometry(uint32_t count, const std::function<void(uint32_t part, int32_t worker)>& work);
    // A state block of the worker's own for RunGeometry's parts: the calling
    // thread's block as it stood when the job began, with counters of its own
    // (the calling thread's is worker GetWorkerCount()).
    RasterState& GeometryState(int32_t worker);
    // The counters the parts of the last RunGeometry added up, taken (they
    // count from 0 again).
    RasterCounters TakeGeometryCounters();
    // Joins the lists the parts 0 .. count of the last RunGeometry filed to
    // the tiles, in the parts' order.
    void JoinParts(uint32_t count);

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
    struct Chain;
    struct Pool;
    struct Part;
    struct GeometryJob;

    // Draws what is filed and not drawn of tiles nobody else is drawing;
    // false when it found none.
    bool DrawAvailable(RasterState& state, int32_t start);
    void DrawItems(RasterState& state, Tile& tile, uint32_t from, uint32_t to);
    // count: the workers there are.
    void WorkerLoop(int32_t worker, int32_t count);
    // Runs parts of the geometry job in progress, if any; false when there was none.
    bool HelpWithGeometry(int32_t worker);
    // Publishes the tiles filed since the last publishing and wakes the
    // workers when enough waits for them (or always).
    void Publish(bool wakeAlways);
    void AddToTile(int32_t tile, const Item& item);
    // Files the item in every tile of rows top .. end (the calling thread's
    // tiles, or a part's lists).
    void File(const Item& item, int32_t top, int32_t end);
    // Takes the blocks of the frame back (nothing pending, nobody drawing).
    void Recycle();

    int32_t workerCount = 1;
    std::vector<std::thread> workers;
    // One state block per worker and one for the calling thread.
    std::vector<std::unique_ptr<RasterState>> workerStates;
    std::vector<std::unique_ptr<RasterState>> geometryStates;
    // Blocks of vertices and items per worker and the calling thread's last.
    std::vector<std::unique_ptr<Pool>> pools;
    std::unique_ptr<Tile[]> tiles;
    // Tiles that hold items of this frame: 0 .. usedTiles.
    std::atomic<int32_t> usedTiles{0};
    // Tiles filed into since the last publishing.
    std::vector<int32_t> touched;
    std::vector<uint8_t> isTouched;
    uint32_t itemsSinceWake = 0;

    std::vector<std::unique_ptr<StateBlock>> stateBlocks;
    size_t stateBlocksUsed = 0;
    const State* drawState = nullptr;
    // The parts of the large draw in progress.
    std::vector<std::unique_ptr<Part>> parts;
    std::atomic<GeometryJob*> job{nullptr};
    std::atomic<int32_t> jobUsers{0};
    uint32_t jobNumber = 0;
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
