#include "engine/soft/SoftTiles.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// A picture is at most 65,536 rows high (SetRasterViewport).
constexpr int32_t kMaxTiles = 65536 / SoftTiles::kTileRows;
// Working vertices of a vertex block (a draw of more takes a block of its own size).
constexpr uint32_t kVertexBlock = 65536;
constexpr uint32_t kStateBlock = 64;
// Items filed before sleeping workers are woken (they wake at Finish in any case).
constexpr uint32_t kWakeItems = 16;
// Checks of new work before a worker with nothing to do sleeps.
constexpr int kSpins = 2000;
// Past these a frame is finished early (a scene that never ends).
constexpr size_t kMaxFrameItems = size_t{1} << 22;
constexpr size_t kMaxFrameVertices = size_t{1} << 22;

enum ItemKind : uint8_t
{
    KindTriangle,
    KindLine,
    KindDepthLine,
};

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// The row of a y coordinate, as the rasterizer's walk counts them.
int32_t RowOf(float y)
{
    return static_cast<int32_t>(std::floor(y + 0.5f));
}

// The pixel row of a line's end, as the line walk takes it.
int32_t LineRowOf(float y, int32_t height)
{
    return std::clamp(static_cast<int32_t>(std::clamp(y + 0.5f, 0.0f, 1.0e9f)), 0, height - 1);
}

} // namespace

// What a draw's primitives are drawn with: the routines, the targets and the
// texture levels of the state block when the draw was filed.
struct SoftTiles::State
{
    RasterTriangleRoutine triangle = nullptr;
    SpanRoutine span = nullptr;
    SpanRoutine shortSpan = nullptr;
    SpanRoutine shortSpanOf = nullptr;
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
    float widthF = 0.0f;
    float heightF = 0.0f;
    uint32_t* colorBits = nullptr;
    uint32_t colorPitch = 0;
    uint32_t* depthBits = nullptr;
    uint32_t depthPitch = 0;
    std::array<RasterTextureLevel, kRasterMaxLevels> levels0{};
    RasterTextureLevel level1;
    RasterTextureLevel level2;
};

// One primitive in a tile's list.
struct SoftTiles::Item
{
    const RasterVertex* a;
    const RasterVertex* b;
    const RasterVertex* c;
    const State* state;
    uint8_t kind;
    uint8_t level;
};

// A block of a list of items. The thread that fills it counts them; once the
// list goes on in another block, the count is sealed and the next block set
// (both before any item of the next block is published), which is how a
// drawing thread knows where the block ends.
struct SoftTiles::ItemBlock
{
    static constexpr uint32_t kItems = 254;
    Item items[kItems];
    uint32_t count = 0;
    std::atomic<uint32_t> sealed{0};
    std::atomic<ItemBlock*> next{nullptr};
};

struct SoftTiles::VertexBlock
{
    std::unique_ptr<RasterVertex[]> vertices;
    uint32_t capacity = 0;
    uint32_t used = 0;
};

struct SoftTiles::StateBlock
{
    State states[kStateBlock];
    uint32_t used = 0;
};

// A tile's list: filed by the calling thread, published a draw at a time, and
// drawn by whoever holds it (busy) up to what was published.
struct SoftTiles::Tile
{
    // The filing thread's side.
    alignas(64) ItemBlock* first = nullptr;
    ItemBlock* last = nullptr;
    uint32_t filed = 0;
    std::atomic<uint32_t> published{0};
    // The drawing side.
    alignas(64) std::atomic<bool> busy{false};
    std::atomic<uint32_t> drawn{0};
    ItemBlock* readBlock = nullptr;
    uint32_t readIndex = 0;
};

// The items a part of a large draw filed for one tile.
struct SoftTiles::Chain
{
    int32_t tile = 0;
    ItemBlock* first = nullptr;
    ItemBlock* last = nullptr;
    uint32_t count = 0;
};

// What one thread fills: its vertex and item blocks, and the chains of the
// part it files (found by tile, stamped with the part).
struct SoftTiles::Pool
{
    std::vector<std::unique_ptr<VertexBlock>> vertexBlocks;
    size_t vertexBlocksUsed = 0;
    std::vector<std::unique_ptr<ItemBlock>> itemBlocks;
    size_t itemBlocksUsed = 0;
    std::vector<uint32_t> chainOf = std::vector<uint32_t>(kMaxTiles, 0);
    std::vector<uint32_t> chainStamp = std::vector<uint32_t>(kMaxTiles, 0);
    uint32_t stamp = 0;
    // The job whose vertex stage the thread's geometry state holds.
    uint32_t geometryJob = 0;

    RasterVertex* Vertices(uint32_t count)
    {
        if (vertexBlocksUsed > 0) {
            VertexBlock& current = *vertexBlocks[vertexBlocksUsed - 1];
            if (current.capacity - current.used >= count) {
                RasterVertex* room = current.vertices.get() + current.used;
                current.used += count;
                return room;
            }
        }
        // The next free block large enough, or a new one.
        size_t found = vertexBlocksUsed;
        while (found < vertexBlocks.size() && vertexBlocks[found]->capacity < count)
            ++found;
        if (found == vertexBlocks.size()) {
            auto block = std::make_unique<VertexBlock>();
            block->capacity = std::max(kVertexBlock, count);
            block->vertices = std::make_unique<RasterVertex[]>(block->capacity);
            vertexBlocks.push_back(std::move(block));
        }
        std::swap(vertexBlocks[vertexBlocksUsed], vertexBlocks[found]);
        VertexBlock& block = *vertexBlocks[vertexBlocksUsed++];
        block.used = count;
        return block.vertices.get();
    }

    ItemBlock* TakeItemBlock()
    {
        if (itemBlocksUsed == itemBlocks.size())
            itemBlocks.push_back(std::make_unique<ItemBlock>());
        ItemBlock* block = itemBlocks[itemBlocksUsed++].get();
        block->count = 0;
        block->sealed.store(0, std::memory_order_relaxed);
        block->next.store(nullptr, std::memory_order_relaxed);
        return block;
    }

    // Appends to a list of blocks.
    void Append(ItemBlock*& first, ItemBlock*& last, const Item& item)
    {
        if (!last) {
            first = last = TakeItemBlock();
        } else if (last->count == ItemBlock::kItems) {
            ItemBlock* block = TakeItemBlock();
            last->sealed.store(last->count, std::memory_order_relaxed);
            last->next.store(block, std::memory_order_release);
            last = block;
        }
        last->items[last->count++] = item;
    }

    void Recycle()
    {
        for (size_t i = 0; i < vertexBlocksUsed; ++i)
            vertexBlocks[i]->used = 0;
        vertexBlocksUsed = 0;
        itemBlocksUsed = 0;
    }
};

// A part of a large draw: what it filed, tile by tile, in the order the tiles
// were first touched.
struct SoftTiles::Part
{
    Pool* pool = nullptr;
    std::vector<Chain> chains;
    size_t items = 0;
    size_t vertices = 0;
};

struct SoftTiles::GeometryJob
{
    const std::function<void(uint32_t, int32_t)>* work = nullptr;
    uint32_t count = 0;
    std::atomic<uint32_t> next{0};
    std::atomic<uint32_t> done{0};
};

namespace {

// The part of a large draw the calling thread files, if any.
thread_local void* filingPart = nullptr;

} // namespace

SoftTiles::SoftTiles(int32_t workersAsked) : tiles(std::make_unique<Tile[]>(kMaxTiles)), isTouched(kMaxTiles, 0)
{
    const int32_t count = std::max(workersAsked, 1);
    workerCount = count;
    touched.reserve(kMaxTiles);
    for (int32_t i = 0; i <= count; ++i) {
        workerStates.push_back(std::make_unique<RasterState>());
        geometryStates.push_back(std::make_unique<RasterState>());
        pools.push_back(std::make_unique<Pool>());
    }
    // The vector of threads grows while the first ones run: they are told the count.
    workers.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        workers.emplace_back([this, i, count] { WorkerLoop(i, count); });
}

SoftTiles::~SoftTiles()
{
    Finish();
    stopping.store(true);
    epoch.fetch_add(1);
    epoch.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

// ---- Filing

RasterVertex* SoftTiles::BeginDraw(const RasterState& s, RasterTriangleRoutine triangle, uint32_t count)
{
    if (frameItems > kMaxFrameItems || frameVertices > kMaxFrameVertices)
        Finish();
    if (stateBlocksUsed == 0 || stateBlocks[stateBlocksUsed - 1]->used == kStateBlock) {
        if (stateBlocksUsed == stateBlocks.size())
            stateBlocks.push_back(std::make_unique<StateBlock>());
        stateBlocks[stateBlocksUsed++]->used = 0;
    }
    StateBlock& block = *stateBlocks[stateBlocksUsed - 1];
    State& state = block.states[block.used++];
    state.triangle = triangle;
    state.span = s.span;
    state.shortSpan = s.shortSpan;
    state.shortSpanOf = s.shortSpanOf;
    state.flags = s.flags;
    state.width = s.width;
    state.height = s.height;
    state.widthF = s.widthF;
    state.heightF = s.heightF;
    state.colorBits = s.colorBits;
    state.colorPitch = s.colorPitch;
    state.depthBits = s.depthBits;
    state.depthPitch = s.depthPitch;
    state.levels0 = s.unit0.levels;
    state.level1 = s.unit1.levels[0];
    state.level2 = s.unit2.levels[0];
    drawState = &state;
    if (s.colorBits && s.height > 0) {
        const auto* begin = reinterpret_cast<const uint8_t*>(s.colorBits);
        const uint8_t* end = begin + static_cast<size_t>(s.colorPitch) * 4 * static_cast<size_t>(s.height);
        targetBegin = targetBegin ? std::min(targetBegin, begin) : begin;
        targetEnd = std::max(targetEnd, end);
    }
    return count > 0 ? MoreVertices(count) : nullptr;
}

RasterVertex* SoftTiles::MoreVertices(uint32_t count)
{
    if (auto* part = static_cast<Part*>(filingPart)) {
        part->vertices += count;
        return part->pool->Vertices(count);
    }
    frameVertices += count;
    return pools.back()->Vertices(count);
}

void SoftTiles::AddToTile(int32_t index, const Item& item)
{
    Tile& tile = tiles[static_cast<size_t>(index)];
    pools.back()->Append(tile.first, tile.last, item);
    ++tile.filed;
    if (!isTouched[static_cast<size_t>(index)]) {
        isTouched[static_cast<size_t>(index)] = 1;
        touched.push_back(index);
    }
    ++itemsSinceWake;
    ++frameItems;
    filedSinceFinish = true;
}

void SoftTiles::File(const Item& item, int32_t top, int32_t end)
{
    const int32_t firstTile = top / kTileRows;
    const int32_t lastTile = (end - 1) / kTileRows;
    auto* part = static_cast<Part*>(filingPart);
    if (!part) {
        for (int32_t tile = firstTile; tile <= lastTile; ++tile)
            AddToTile(tile, item);
        return;
    }
    Pool& pool = *part->pool;
    for (int32_t tile = firstTile; tile <= lastTile; ++tile) {
        const auto at = static_cast<size_t>(tile);
        if (pool.chainStamp[at] != pool.stamp) {
            pool.chainStamp[at] = pool.stamp;
            pool.chainOf[at] = static_cast<uint32_t>(part->chains.size());
            part->chains.push_back(Chain{tile, nullptr, nullptr, 0});
        }
        Chain& chain = part->chains[pool.chainOf[at]];
        pool.Append(chain.first, chain.last, item);
        ++chain.count;
        ++part->items;
    }
}

void SoftTiles::FileTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, int level)
{
    const State& state = *drawState;
    // The rows the walk draws: from the upper vertex's row up to, not
    // including, the lower vertex's.
    const int32_t top = std::max(RowOf(std::min({a.y, b.y, c.y})), 0);
    const int32_t end = std::min(RowOf(std::max({a.y, b.y, c.y})), state.height);
    if (top >= end || !state.span)
        return;
    File(Item{&a, &b, &c, &state, KindTriangle, static_cast<uint8_t>(level)}, top, end);
}

void SoftTiles::FileLine(const RasterVertex& a, const RasterVertex& b, bool depthTested)
{
    const State& state = *drawState;
    if (state.width <= 0 || state.height <= 0 || !state.colorBits || (depthTested && !state.depthBits))
        return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    const int32_t rowA = LineRowOf(a.y, state.height);
    const int32_t rowB = LineRowOf(b.y, state.height);
    File(Item{&a, &b, nullptr, &state, depthTested ? KindDepthLine : KindLine, 0}, std::min(rowA, rowB),
         std::max(rowA, rowB) + 1);
}

void SoftTiles::EndDraw()
{
    drawState = nullptr;
    Publish(false);
}

void SoftTiles::Publish(bool wakeAlways)
{
    int32_t used = usedTiles.load(std::memory_order_relaxed);
    for (const int32_t index : touched)
        used = std::max(used, index + 1);
    usedTiles.store(used, std::memory_order_release);
    for (const int32_t index : touched) {
        Tile& tile = tiles[static_cast<size_t>(index)];
        tile.published.store(tile.filed, std::memory_order_release);
        isTouched[static_cast<size_t>(index)] = 0;
    }
    touched.clear();
    epoch.fetch_add(1);
    if ((wakeAlways || itemsSinceWake >= kWakeItems) && sleepers.load() > 0) {
        itemsSinceWake = 0;
        epoch.notify_all();
    }
}

bool SoftTiles::DrawsInto(const void* bits) const
{
    const auto* at = static_cast<const uint8_t*>(bits);
    return targetBegin && at >= targetBegin && at < targetEnd;
}

// ---- Large draws

void SoftTiles::RunGeometry(uint32_t count, const std::function<void(uint32_t, int32_t)>& work)
{
    if (count == 0)
        return;
    ++jobNumber;
    while (parts.size() < count)
        parts.push_back(std::make_unique<Part>());
    for (uint32_t i = 0; i < count; ++i) {
        parts[i]->chains.clear();
        parts[i]->items = parts[i]->vertices = 0;
    }
    GeometryJob current;
    current.work = &work;
    current.count = count;
    job.store(&current);
    epoch.fetch_add(1);
    if (sleepers.load() > 0)
        epoch.notify_all();
    HelpWithGeometry(workerCount);
    while (current.done.load(std::memory_order_acquire) < count)
        Pause();
    // Nobody may look at the job once it is gone.
    job.store(nullptr);
    while (jobUsers.load() != 0)
        Pause();
}

bool SoftTiles::HelpWithGeometry(int32_t worker)
{
    if (!job.load(std::memory_order_relaxed))
        return false;
    jobUsers.fetch_add(1);
    GeometryJob* current = job.load();
    bool helped = false;
    if (current) {
        Pool& pool = *pools[static_cast<size_t>(worker)];
        for (uint32_t index = current->next.fetch_add(1); index < current->count; index = current->next.fetch_add(1)) {
            Part& part = *parts[index];
            part.pool = &pool;
            ++pool.stamp;
            filingPart = &part;
            (*current->work)(index, worker);
            filingPart = nullptr;
            current->done.fetch_add(1, std::memory_order_release);
            helped = true;
        }
    }
    jobUsers.fetch_sub(1, std::memory_order_release);
    return helped;
}

RasterState& SoftTiles::GeometryState(int32_t worker)
{
    Pool& pool = *pools[static_cast<size_t>(worker)];
    RasterState& state = *geometryStates[static_cast<size_t>(worker)];
    if (pool.geometryJob != jobNumber) {
        // The calling thread's block as it stands for the draw (it does not
        // change while the job runs), with counters of its own.
        pool.geometryJob = jobNumber;
        state = TheRasterState;
        state.counters = RasterCounters{};
    }
    return state;
}

RasterCounters SoftTiles::TakeGeometryCounters()
{
    RasterCounters sum;
    for (size_t i = 0; i < pools.size(); ++i) {
        if (pools[i]->geometryJob != jobNumber)
            continue;
        RasterCounters& counters = geometryStates[i]->counters;
        sum.submitted += counters.submitted;
        sum.rejected += counters.rejected;
        sum.culled += counters.culled;
        sum.drawn += counters.drawn;
        sum.transformed += counters.transformed;
        sum.clipped += counters.clipped;
        counters = RasterCounters{};
    }
    return sum;
}

void SoftTiles::JoinParts(uint32_t count)
{
    for (uint32_t i = 0; i < count && i < parts.size(); ++i) {
        const Part& part = *parts[i];
        for (const Chain& chain : part.chains) {
            Tile& tile = tiles[static_cast<size_t>(chain.tile)];
            if (!tile.last) {
                tile.first = chain.first;
            } else {
                tile.last->sealed.store(tile.last->count, std::memory_order_relaxed);
                tile.last->next.store(chain.first, std::memory_order_release);
            }
            tile.last = chain.last;
            tile.filed += chain.count;
            if (!isTouched[static_cast<size_t>(chain.tile)]) {
                isTouched[static_cast<size_t>(chain.tile)] = 1;
                touched.push_back(chain.tile);
            }
        }
        itemsSinceWake += static_cast<uint32_t>(part.items);
        frameItems += part.items;
        frameVertices += part.vertices;
        filedSinceFinish = filedSinceFinish || part.items > 0;
    }
}

// ---- Drawing

void SoftTiles::DrawItems(RasterState& s, Tile& tile, uint32_t from, uint32_t to)
{
    const int32_t index = static_cast<int32_t>(&tile - tiles.get());
    if (from == 0) {
        tile.readBlock = tile.first;
        tile.readIndex = 0;
    }
    const State* applied = nullptr;
    for (uint32_t i = from; i < to; ++i) {
        // A sealed block goes on in the next one.
        ItemBlock* next = tile.readBlock->next.load(std::memory_order_acquire);
        if (next && tile.readIndex == tile.readBlock->sealed.load(std::memory_order_relaxed)) {
            tile.readBlock = next;
            tile.readIndex = 0;
        }
        const Item& item = tile.readBlock->items[tile.readIndex++];
        const State& state = *item.state;
        if (&state != applied) {
            applied = &state;
            s.span = state.span;
            s.shortSpan = state.shortSpan;
            s.shortSpanOf = state.shortSpanOf;
            s.flags = state.flags;
            s.width = state.width;
            s.height = state.height;
            s.widthF = state.widthF;
            s.heightF = state.heightF;
            s.colorBits = state.colorBits;
            s.colorPitch = state.colorPitch;
            s.depthBits = state.depthBits;
            s.depthPitch = state.depthPitch;
            s.unit1.levels[0] = state.level1;
            s.unit2.levels[0] = state.level2;
            s.firstRow = std::min(index * kTileRows, state.height);
            s.endRow = std::min(s.firstRow + kTileRows, state.height);
        }
        if (item.kind == KindTriangle) {
            s.current = state.levels0[item.level];
            state.triangle(s, *item.a, *item.b, *item.c);
        } else {
            DrawRasterLine(s, *item.a, *item.b, item.kind == KindDepthLine);
        }
    }
}

bool SoftTiles::DrawAvailable(RasterState& s, int32_t start)
{
    const int32_t used = usedTiles.load(std::memory_order_acquire);
    bool any = false;
    for (int32_t k = 0; k < used; ++k) {
        const int32_t index = (start + k) % used;
        Tile& tile = tiles[static_cast<size_t>(index)];
        if (tile.drawn.load(std::memory_order_relaxed) >= tile.published.load(std::memory_order_relaxed))
            continue;
        if (tile.busy.exchange(true, std::memory_order_acquire))
            continue;
        // Drawn first: a frame's end sets published to 0 before drawn.
        const uint32_t drawn = tile.drawn.load(std::memory_order_acquire);
        const uint32_t published = tile.published.load(std::memory_order_acquire);
        if (drawn < published) {
            DrawItems(s, tile, drawn, published);
            tile.drawn.store(published, std::memory_order_release);
            any = true;
        }
        tile.busy.store(false, std::memory_order_release);
    }
    return any;
}

void SoftTiles::WorkerLoop(int32_t worker, int32_t count)
{
    RasterState& s = *workerStates[static_cast<size_t>(worker)];
    while (!stopping.load(std::memory_order_acquire)) {
        const uint32_t seen = epoch.load(std::memory_order_acquire);
        // A large draw waits for its parts: they come first.
        if (HelpWithGeometry(worker))
            continue;
        const int32_t used = usedTiles.load(std::memory_order_relaxed);
        if (DrawAvailable(s, used > 0 ? used * worker / count : 0))
            continue;
        bool changed = false;
        for (int i = 0; i < kSpins && !changed; ++i) {
            Pause();
            changed = epoch.load(std::memory_order_relaxed) != seen;
        }
        if (changed)
            continue;
        sleepers.fetch_add(1);
        epoch.wait(seen);
        sleepers.fetch_sub(1);
    }
}

void SoftTiles::Finish()
{
    if (!filedSinceFinish) {
        Recycle();
        return;
    }
    Publish(true);
    RasterState& own = *workerStates.back();
    const int32_t used = usedTiles.load(std::memory_order_relaxed);
    for (;;) {
        bool done = true;
        for (int32_t index = 0; index < used && done; ++index) {
            Tile& tile = tiles[static_cast<size_t>(index)];
            done = !tile.busy.load(std::memory_order_acquire) &&
                   tile.drawn.load(std::memory_order_acquire) == tile.published.load(std::memory_order_relaxed);
        }
        if (done)
            break;
        if (!DrawAvailable(own, 0))
            Pause();
    }
    Recycle();
}

void SoftTiles::Recycle()
{
    const int32_t used = usedTiles.load(std::memory_order_relaxed);
    for (int32_t index = 0; index < used; ++index) {
        Tile& tile = tiles[static_cast<size_t>(index)];
        tile.published.store(0, std::memory_order_release);
        tile.drawn.store(0, std::memory_order_release);
        tile.first = tile.last = nullptr;
        tile.filed = 0;
    }
    usedTiles.store(0, std::memory_order_release);
    for (const std::unique_ptr<Pool>& pool : pools)
        pool->Recycle();
    stateBlocksUsed = 0;
    targetBegin = targetEnd = nullptr;
    filedSinceFinish = false;
    frameItems = frameVertices = 0;
    itemsSinceWake = 0;
}
