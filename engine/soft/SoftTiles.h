#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/soft/SoftRasterizer.h"

// A frame of the software device drawn on every core. The device's calls stay
// on the calling thread, which only hands each draw over as work: its vertex
// stage, clipping, culling, set-up and filing run on the worker threads, in
// batches of draws (a large draw in parts, its vertices before its
// triangles). What a piece of work accepts is filed by screen tile (bands of
// GetTileRows() rows across the picture) into lists of its own, which are joined
// to the tiles in the order the work was handed over, so every tile holds its
// primitives in submission order, with the state each is drawn in. The
// workers draw whole tiles, each tile's primitives in that order, as soon as
// they are joined; Finish waits for the rest, the calling thread sleeping
// meanwhile. A triangle is set up once: one that touches a single
// tile is set up by that tile, one that crosses tiles where it is filed, with
// its edges' values at the first row of each tile it crosses, stepped there
// row by row as the walk steps them. Each tile draws only its own rows, so
// every pixel gets the values, and sees the pixels before it, as when the
// frame is drawn on one thread: the picture is the same, byte for byte.
//
// The work reads what the draw read when it was handed over: the state
// block's values are copied, the buffers' memory is read in place (the
// device lets the work finish before it writes or frees a buffer the work
// will read: WillRead, FinishGeometry).
//
// Vertices, set-ups, states and the tiles' lists live in blocks that are kept
// from frame to frame and are not cleared, a batch's in blocks of its own
// (a draw's vertices in room of the thread that runs it, the ones its filed
// primitives name copied to its batch's): after the first frames filing
// allocates nothing.
class SoftTiles
{
public:
    // Rows of a tile of a picture too short for tiles of twice as many rows
    // to keep every worker busy, and the fewest rows of a tile.
    static constexpr int32_t kTileRows = 16;
    // Tiles per worker a picture must have in tiles of twice kTileRows rows
    // to take them.
    static constexpr int32_t kTallTilesPerWorker = 4;

    // A piece of geometry work: runs with a state block of the running
    // thread's own (its counters add up over the frame); begin and end are
    // the piece's range of the job.
    using Work = void (*)(void* job, uint32_t begin, uint32_t end, RasterState& own);

    // workers: the threads that draw (at least 1).
    explicit SoftTiles(int32_t workers);
    SoftTiles(const SoftTiles&) = delete;
    SoftTiles& operator=(const SoftTiles&) = delete;
    // Waits for the frame, then stops the workers.
    ~SoftTiles();

    int32_t GetWorkerCount() const { return workerCount; }

    // Rows of a tile: kTileRows, or twice as many in a picture of the given
    // height that has kTallTilesPerWorker such tiles per worker. Each
    // triangle crossing tiles costs every tile it crosses an item and a
    // start, and a set-up for them all; in fewer tiles the last ones drawn
    // keep the workers waiting for them. Finishes the frame when the rows
    // change.
    void FitTiles(int32_t height);
    int32_t GetTileRows() const { return tileRows; }

    // ---- Handing work over (the calling thread) ----

    // Memory of the frame that stays until Finish, not cleared: bytes aligned
    // to 64, and working vertices.
    void* FrameBytes(size_t bytes);
    RasterVertex* FrameVertices(uint32_t count);
    // Finishes a frame grown past its limits. Asked before a draw takes any
    // of the frame's memory (its kept vertices too), so that nothing the draw
    // took is taken back under it.
    void MakeRoom();
    // A draw will draw into the colour target of state (for DrawsInto).
    void NoteDraw(const RasterState& state);
    // A number that no other frame of any tiles has had: what was taken from
    // the frame's memory under one number stays until the number changes.
    uint64_t GetFrameStamp() const { return frameStamp; }
    // Work on the job's range. Pieces of work are gathered into batches run
    // one after the other by one thread, until a batch weighs kBatchWeight;
    // alone: the piece is a batch of its own. after: the piece waits until
    // that count is 0 (the triangles of a large draw for its vertices, which
    // were handed over before them).
    void AddWork(Work work, void* job, uint32_t begin, uint32_t end, uint32_t weight, bool alone,
                 const std::atomic<uint32_t>* after = nullptr);
    // Hands the batch being gathered to the workers.
    void Flush();
    // The work handed over reads memory starting at bytes (a buffer's).
    void ReadsFrom(const void* bytes);
    // Whether work not done yet reads memory starting at bytes.
    bool WillRead(const void* bytes) const;
    // Waits until every piece of work handed over is done and joined to the
    // tiles.
    void FinishGeometry();

    // ---- Filing (inside a piece of work, on the thread that runs it) ----

    // Room for vertices and bytes (aligned to 64) that stay until the frame
    // is drawn.
    RasterVertex* MoreVertices(uint32_t count);
    void* MoreBytes(size_t bytes);
    // Room for a draw's working vertices and their outcodes (count each):
    // the running thread's own, kept from frame to frame and taken again by
    // its next draw, so that the vertex stage writes into memory its cache
    // still holds. What is filed keeps the vertices it names (a copy made
    // once a draw): they stay until the frame is drawn.
    RasterVertex* DrawVertices(uint32_t count, uint8_t*& outcodes);
    // A triangle set up by each tile it touches, rows top .. end, drawn with
    // unit-0 level `level`; its vertices stay where they are, or are kept
    // when they are a draw's own (DrawVertices).
    void FileTriangle(const RasterTileState& state, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      int level, int32_t top, int32_t end);
    // A triangle set up once (setUp, drawn by state.shared), rows top .. end;
    // the sides of its first tile at firstSides, the next tile's sidesBytes
    // on (asked for ahead of the drawing of each tile).
    void FileSetUp(const RasterTileState& state, const void* setUp, const void* firstSides, size_t sidesBytes,
                   int level, int32_t top, int32_t end);
    // A projected segment; its vertices as a triangle's.
    void FileLine(const RasterTileState& state, const RasterVertex& a, const RasterVertex& b, bool depthTested);

    // ---- The frame ----

    // Something handed over or filed is not drawn yet.
    bool HasPending() const { return pending; }
    // Whether the pixels at bits belong to a target the work handed over draws into.
    bool DrawsInto(const void* bits) const;
    // Waits until everything handed over is drawn, adds the geometry's counters to the state
    // block's, and takes the frame's blocks back for the next frame.
    void Finish();

    // A batch is handed to the workers once its pieces weigh this much (about
    // a triangle each).
    static constexpr uint32_t kBatchWeight = 2048;

private:
    struct Pool;
    struct Item;
    struct ItemBlock;
    struct ByteBlock;
    struct Tile;
    struct Chain;
    struct Arena;
    struct Lookup;
    struct Part;
    struct Entry;
    struct Unit;
    struct UnitBlock;
    struct Scratch;

    // A vertex that stays until the frame is drawn: one of the running
    // draw's own vertices (DrawVertices) is copied once, any other is itself.
    const RasterVertex& Keep(const RasterVertex& vertex);

    // The batch of a number (batches are numbered on from frame to frame).
    Unit& UnitAt(uint64_t number) const;
    // Starts a new batch (the calling thread).
    Unit& OpenUnit();
    // Hands the open batch over.
    void CloseUnit();
    // Runs the next piece of handed-over work, if any; false when there was none.
    bool RunUnit(int32_t worker);
    // Joins the done batches in order to the tiles, when no other thread does.
    void TryJoin();
    void JoinUnit(Unit& unit);
    // Draws what is joined and not drawn of tiles nobody else is drawing;
    // false when it found none.
    bool DrawAvailable(RasterState& state, int32_t start);
    void DrawItems(RasterState& state, Tile& tile, uint32_t from, uint32_t to);
    // Asks the caches for what an item reads (its state too unless it is
    // drawnIn).
    static void FetchAhead(const Item& item, const RasterTileState* drawnIn);
    // Items ahead of the one drawn whose memory is asked for.
    static constexpr uint32_t kFetchAhead = 4;
    // count: the workers there are.
    void WorkerLoop(int32_t worker, int32_t count);
    // Publishes the tiles joined since the last publishing and wakes the
    // workers.
    void PublishTiles();
    // Wakes as many sleeping workers as there are new pieces of work (a
    // batch, or tiles to draw); a woken worker that leaves batches behind
    // wakes another.
    void Wake(size_t wanted);
    // A batch was joined or a tile drawn: wakes the calling thread when it
    // waits for the frame.
    void Progress();
    // The calling thread sleeps until done(), waking at each progress: the
    // thread that submits only submits, and the workers, as many as the
    // processor's cores, draw without a further thread competing for them.
    template <class Done>
    void WaitUntil(Done done);
    // Files the item in every tile of rows top .. end, into the lists of the
    // running piece of work.
    // A set-up's item gets in second the sides of each tile, sidesBytes
    // apart from second's.
    void File(const Item& item, int32_t top, int32_t end, size_t sidesBytes = 0);
    // Takes the blocks of the frame back (nothing pending, nobody drawing).
    void Recycle();

    int32_t workerCount = 1;
    int32_t tileRows = kTileRows;
    // The memory of every block below: made first, let go last.
    std::unique_ptr<Pool> pool;
    std::vector<std::thread> workers;
    // One state block per worker and one for the calling thread: for
    // drawing, and for the geometry work.
    std::vector<std::unique_ptr<RasterState>> workerStates;
    std::vector<std::unique_ptr<RasterState>> geometryStates;
    // The chains' lookup per worker and the calling thread's last.
    std::vector<std::unique_ptr<Lookup>> lookups;
    // The draws' own vertices per worker and the calling thread's last.
    std::vector<std::unique_ptr<Scratch>> scratches;
    // The calling thread's memory of the frame.
    std::unique_ptr<Arena> frameArena;
    std::unique_ptr<Tile[]> tiles;
    // Tiles that hold items of this frame: 0 .. usedTiles.
    std::atomic<int32_t> usedTiles{0};

    // ---- Work (batches in blocks, made by the calling thread) ----
    // Batches are numbered on from frame to frame, so that a number taken is
    // never taken again; the frame's first is frameBase.
    std::vector<std::unique_ptr<UnitBlock>> unitBlocks;
    uint64_t frameBase = 0;
    // Batches begun (the calling thread's count, the open one included).
    uint64_t unitsBegun = 0;
    Unit* open = nullptr;
    // Batches handed over: up to published; taken by the next free thread in
    // order; joined to the tiles in order, by one thread at a time.
    std::atomic<uint64_t> unitsPublished{0};
    std::atomic<uint64_t> nextUnit{0};
    std::atomic<uint64_t> unitsJoined{0};
    // Batches done, counted after each is marked done.
    std::atomic<uint64_t> unitsDone{0};
    std::atomic<bool> joining{false};

    // ---- The joining thread's ----
    // Tiles joined into since the last publishing.
    std::vector<int32_t> touched;
    std::vector<uint8_t> isTouched;

    // ---- The calling thread's ----
    // Buffers the work handed over since the geometry was last finished reads.
    std::vector<const void*> readTable;
    size_t readCount = 0;
    // The targets of the frame's draws (colour pixels from .. to).
    const uint8_t* targetBegin = nullptr;
    const uint8_t* targetEnd = nullptr;
    bool pending = false;
    uint64_t frameStamp = 0;
    // Items and vertices filed since the last Finish (by the joining thread):
    // past a limit the frame is finished early, so that a scene that never
    // ends keeps its memory.
    std::atomic<size_t> frameItems{0};
    std::atomic<size_t> frameVertices{0};

    std::atomic<uint32_t> epoch{0};
    std::atomic<int32_t> sleepers{0};
    // Joined batches and drawn tiles counted, and whether the calling thread
    // waits for them.
    std::atomic<uint32_t> progress{0};
    std::atomic<bool> finishing{false};
    std::atomic<bool> stopping{false};
};
