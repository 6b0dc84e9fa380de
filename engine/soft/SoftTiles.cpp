#include "engine/soft/SoftTiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/process/CpuPause.h"
#include "platform/process/LargePages.h"

namespace {

// A picture is at most 65,536 rows high (SetRasterViewport).
constexpr int32_t kMaxTiles = 65536 / SoftTiles::kTileRows;
// Bytes of a block of a batch's memory and of the calling thread's (a request
// for more takes a block of its own size). In large pages a block is backed
// whole once touched: a batch's blocks are small enough that most of each is
// used.
constexpr size_t kUnitBlock = size_t{1} << 17;
constexpr size_t kFrameBlock = size_t{1} << 20;
// Batches of a block of batches, and the blocks a frame may have: past them the frame is finished early.
constexpr uint32_t kUnitsPerBlock = 256;
constexpr uint32_t kMaxUnitBlocks = 1024;
// Checks of new work before a thread with nothing to do sleeps (about ten
// microseconds: the time it takes to wake it again).
constexpr int kSpins = 200;
// Checks of a count a piece of work waits for before the thread gives up its time slice.
constexpr int kWaitSpins = 64;
// Past these a frame is finished early (a scene that never ends).
constexpr size_t kMaxFrameItems = size_t{1} << 22;
constexpr size_t kMaxFrameVertices = size_t{1} << 22;

enum ItemKind : uint8_t
{
    KindTriangle,
    KindSetUp,
    KindLine,
    KindDepthLine,
};

// The pixel row of a line's end, as the line walk takes it.
int32_t LineRowOf(float y, int32_t height)
{
    return std::clamp(static_cast<int32_t>(std::clamp(y + 0.5f, 0.0f, 1.0e9f)), 0, height - 1);
}

// The frames of every tiles are numbered from one count.
std::atomic<uint64_t> frameStamps{0};

// Memory of a pointer's own hash in the table of read buffers.
size_t SlotOf(const void* bytes, size_t mask)
{
    auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(bytes));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h) & mask;
}

} // namespace

// One primitive in a tile's list: a triangle's three vertices, a shared
// set-up (in first; in second the sides of the tile), or a line's two
// vertices. Half a cache line: the lists are written by one thread and read
// by another, and an item never straddles two lines. The state's address is
// a multiple of 64, which leaves its low bits for the kind and the unit-0
// level.
struct SoftTiles::Item
{
    static constexpr uintptr_t kKindBits = 2;
    static constexpr uintptr_t kKindMask = (uintptr_t{1} << kKindBits) - 1;
    static constexpr uintptr_t kTagMask = alignof(RasterTileState) - 1;

    Item(const void* itemFirst, const void* itemSecond, const void* itemThird, const RasterTileState* state,
         ItemKind kind, int level)
        : first(itemFirst), second(itemSecond), third(itemThird),
          tagged(reinterpret_cast<uintptr_t>(state) | kind | (static_cast<uintptr_t>(level) << kKindBits))
    {
        static_assert(sizeof(Item) == 32);
        static_assert(uintptr_t{kRasterMaxLevels - 1} << kKindBits <= kTagMask && KindDepthLine <= kKindMask,
                      "the kind and the level fit in the state's low bits");
    }
    Item() = default;

    const RasterTileState* State() const { return reinterpret_cast<const RasterTileState*>(tagged & ~kTagMask); }
    uint8_t Kind() const { return static_cast<uint8_t>(tagged & kKindMask); }
    int Level() const { return static_cast<int>((tagged & kTagMask) >> kKindBits); }

    const void* first;
    const void* second;
    const void* third;
    uintptr_t tagged;
};

// A block of a list of items. The thread that fills it counts them; once the
// list goes on in another block, the count is sealed and the next block set
// (both before any item of the next block is published), which is how a
// drawing thread knows where the block ends.
struct SoftTiles::ItemBlock
{
    // With the count and the links, a block fills 2,000 of its 2,048 bytes.
    static constexpr uint32_t kItems = 62;
    Item items[kItems];
    uint32_t count = 0;
    std::atomic<uint32_t> sealed{0};
    std::atomic<ItemBlock*> next{nullptr};
};

// Memory of the tiles' blocks, in large pages where the system has them, given
// back only with the tiles. The drawing threads read set-ups, vertices and
// lists that other threads wrote, spread over many batches' blocks: in 4 KB
// pages most such reads also missed the address cache. Taken from by several
// threads (a batch's memory grows on the thread that runs it): rarely, once
// the first frames have grown the blocks.
struct SoftTiles::Pool
{
    // Bytes of a stretch asked of the system.
    static constexpr size_t kStretch = size_t{4} << 20;

    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool()
    {
        for (void* stretch : stretches)
            std::free(stretch);
    }

    // bytes: a multiple of 64.
    std::byte* Take(size_t bytes)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (static_cast<size_t>(end - cursor) < bytes) {
            const size_t size = std::max(kStretch, (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1));
            void* stretch = std::aligned_alloc(kLargePageBytes, size);
            if (!stretch)
                throw std::bad_alloc();
            AdviseLargePages(stretch, size);
            stretches.push_back(stretch);
            cursor = static_cast<std::byte*>(stretch);
            end = cursor + size;
        }
        std::byte* room = cursor;
        cursor += bytes;
        return room;
    }

    std::mutex mutex;
    std::vector<void*> stretches;
    std::byte* cursor = nullptr;
    std::byte* end = nullptr;
};

// Uncleared memory: working vertices (an aggregate of floats, which the
// bytes may hold as they are) or set-ups.
struct SoftTiles::ByteBlock
{
    ByteBlock(Pool& pool, size_t size) : start(pool.Take((size + 63) & ~size_t{63})), capacity(size) {}
    std::byte* start = nullptr;
    size_t capacity = 0;
    size_t used = 0;
};

// A tile's list: joined to by one thread at a time, published a batch at a
// time, and drawn by whoever holds it (busy) up to what was published.
struct SoftTiles::Tile
{
    // The joining side.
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

// The items a batch filed for one tile.
struct SoftTiles::Chain
{
    int32_t tile = 0;
    ItemBlock* first = nullptr;
    ItemBlock* last = nullptr;
    uint32_t count = 0;
};

// Memory handed out in order from blocks that are kept from frame to frame
// and not cleared: a batch's (its kept vertices, set-ups and item blocks) or
// the calling thread's. A batch of the same draws takes the same memory every
// frame, whichever thread runs it.
struct SoftTiles::Arena
{
    Arena(size_t size, Pool* from) : blockSize(size), pool(from) {}

    void* Take(size_t bytes)
    {
        bytes = (bytes + 63) & ~size_t{63};
        if (used > 0) {
            ByteBlock& current = *blocks[used - 1];
            if (current.capacity - current.used >= bytes) {
                void* room = current.start + current.used;
                current.used += bytes;
                return room;
            }
        }
        // The next free block large enough, or a new one.
        size_t found = used;
        while (found < blocks.size() && blocks[found]->capacity < bytes)
            ++found;
        if (found == blocks.size())
            blocks.push_back(std::make_unique<ByteBlock>(*pool, std::max(blockSize, bytes)));
        std::swap(blocks[used], blocks[found]);
        ByteBlock& block = *blocks[used++];
        block.used = bytes;
        return block.start;
    }

    RasterVertex* Vertices(uint32_t count)
    {
        static_assert(alignof(RasterVertex) <= 64);
        return static_cast<RasterVertex*>(Take(sizeof(RasterVertex) * count));
    }

    ItemBlock* TakeItemBlock()
    {
        auto* block = new (Take(sizeof(ItemBlock))) ItemBlock;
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
        for (size_t i = 0; i < used; ++i)
            blocks[i]->used = 0;
        used = 0;
    }

    std::vector<std::unique_ptr<ByteBlock>> blocks;
    size_t used = 0;
    size_t blockSize;
    Pool* pool;
};

// The tiles' chains of the batch a thread files, found by tile, stamped with
// the batch.
struct SoftTiles::Lookup
{
    std::vector<uint32_t> chainOf = std::vector<uint32_t>(kMaxTiles, 0);
    std::vector<uint32_t> chainStamp = std::vector<uint32_t>(kMaxTiles, 0);
    uint32_t stamp = 0;
};

// What a batch filed, tile by tile, in the order the tiles were first
// touched, with the memory it filed from and the lookup of the thread running
// it.
struct SoftTiles::Part
{
    Arena arena{kUnitBlock, nullptr};
    Lookup* lookup = nullptr;
    std::vector<Chain> chains;
    size_t items = 0;
    size_t vertices = 0;
};

// A thread's room for the vertices of the draw it runs, and the copies of
// them kept for the tiles, found by vertex, stamped with the draw.
struct SoftTiles::Scratch
{
    std::vector<RasterVertex> vertices;
    std::vector<uint8_t> outcodes;
    std::vector<const RasterVertex*> kept;
    std::vector<uint32_t> keptStamp;
    uint32_t stamp = 0;
    // The running draw's vertices: 0 .. count.
    uint32_t count = 0;
    // Room of the running batch for copies, a cache line each (a tile that
    // draws a triangle reads whole lines written by another thread).
    std::byte* room = nullptr;
    std::byte* roomEnd = nullptr;

    void Grow(size_t size)
    {
        vertices.resize(size);
        outcodes.resize(size);
        kept.resize(size);
        keptStamp.resize(size, 0);
    }
};

namespace {

// Bytes a copy of a vertex takes, and copies taken from a batch's memory at once.
constexpr size_t kKeptBytes = 64;
static_assert(sizeof(RasterVertex) <= kKeptBytes);
constexpr uint32_t kKeptAtOnce = 64;

} // namespace

// A piece of work in a batch.
struct SoftTiles::Entry
{
    Work work;
    void* job;
    uint32_t begin;
    uint32_t end;
    const std::atomic<uint32_t>* after;
    Entry* next;
};

// A batch: its pieces in order, run by one thread, what they filed, and
// whether it is done. Lines of its own: the thread that runs a batch writes
// its counts and its memory's while the calling thread fills the next batch
// and other threads run the ones beside it.
struct alignas(64) SoftTiles::Unit
{
    Entry* first = nullptr;
    Entry* last = nullptr;
    uint32_t weight = 0;
    Part part;
    std::atomic<uint32_t> done{0};
};

struct SoftTiles::UnitBlock
{
    Unit units[kUnitsPerBlock];
};

namespace {

// The batch the running thread files into, if any, and its room for the
// vertices of its draws.
thread_local void* filingPart = nullptr;
thread_local void* filingScratch = nullptr;

} // namespace

SoftTiles::SoftTiles(int32_t workersAsked)
    : pool(std::make_unique<Pool>()), tiles(std::make_unique<Tile[]>(kMaxTiles)), isTouched(kMaxTiles, 0)
{
    const int32_t count = std::max(workersAsked, 1);
    workerCount = count;
    frameStamp = frameStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    touched.reserve(kMaxTiles);
    // The blocks of batches are found by index while the calling thread adds
    // more: the vector never grows past its first size.
    unitBlocks.resize(kMaxUnitBlocks);
    for (int32_t i = 0; i <= count; ++i) {
        workerStates.push_back(std::make_unique<RasterState>());
        geometryStates.push_back(std::make_unique<RasterState>());
        lookups.push_back(std::make_unique<Lookup>());
        scratches.push_back(std::make_unique<Scratch>());
    }
    frameArena = std::make_unique<Arena>(kFrameBlock, pool.get());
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

void SoftTiles::FitTiles(int32_t height)
{
    const int32_t rows = height >= 2 * kTileRows * kTallTilesPerWorker * workerCount ? 2 * kTileRows : kTileRows;
    if (rows == tileRows)
        return;
    Finish();
    tileRows = rows;
}

// ---- Handing work over

void* SoftTiles::FrameBytes(size_t bytes)
{
    pending = true;
    return frameArena->Take(bytes);
}

RasterVertex* SoftTiles::FrameVertices(uint32_t count)
{
    pending = true;
    frameVertices.fetch_add(count, std::memory_order_relaxed);
    return frameArena->Vertices(count);
}

void SoftTiles::MakeRoom()
{
    if (frameItems.load(std::memory_order_relaxed) > kMaxFrameItems ||
        frameVertices.load(std::memory_order_relaxed) > kMaxFrameVertices ||
        unitsBegun - frameBase + 2 >= uint64_t{kMaxUnitBlocks} * kUnitsPerBlock)
        Finish();
}

void SoftTiles::NoteDraw(const RasterState& s)
{
    pending = true;
    if (s.colorBits && s.height > 0) {
        const auto* begin = reinterpret_cast<const uint8_t*>(s.colorBits);
        const uint8_t* end = begin + static_cast<size_t>(s.colorPitch) * 4 * static_cast<size_t>(s.height);
        targetBegin = targetBegin ? std::min(targetBegin, begin) : begin;
        targetEnd = std::max(targetEnd, end);
    }
}

SoftTiles::Unit& SoftTiles::UnitAt(uint64_t number) const
{
    const auto index = static_cast<uint32_t>(number - frameBase);
    return unitBlocks[index / kUnitsPerBlock]->units[index % kUnitsPerBlock];
}

SoftTiles::Unit& SoftTiles::OpenUnit()
{
    const auto index = static_cast<uint32_t>(unitsBegun++ - frameBase);
    std::unique_ptr<UnitBlock>& block = unitBlocks[index / kUnitsPerBlock];
    if (!block) {
        block = std::make_unique<UnitBlock>();
        for (Unit& made : block->units)
            made.part.arena.pool = pool.get();
    }
    Unit& unit = block->units[index % kUnitsPerBlock];
    unit.first = unit.last = nullptr;
    unit.weight = 0;
    unit.part.arena.Recycle();
    unit.part.chains.clear();
    unit.part.items = unit.part.vertices = 0;
    unit.done.store(0, std::memory_order_relaxed);
    open = &unit;
    return unit;
}

void SoftTiles::CloseUnit()
{
    if (!open)
        return;
    open = nullptr;
    unitsPublished.store(unitsBegun, std::memory_order_seq_cst);
    epoch.fetch_add(1, std::memory_order_release);
    Wake(1);
}

void SoftTiles::AddWork(Work work, void* job, uint32_t begin, uint32_t end, uint32_t weight, bool alone,
                        const std::atomic<uint32_t>* after)
{
    pending = true;
    if (alone)
        CloseUnit();
    Unit& unit = open ? *open : OpenUnit();
    auto* entry = static_cast<Entry*>(FrameBytes(sizeof(Entry)));
    *entry = Entry{work, job, begin, end, after, nullptr};
    if (unit.last)
        unit.last->next = entry;
    else
        unit.first = entry;
    unit.last = entry;
    unit.weight += weight;
    if (alone || unit.weight >= kBatchWeight)
        CloseUnit();
}

void SoftTiles::Flush()
{
    CloseUnit();
}

void SoftTiles::ReadsFrom(const void* bytes)
{
    if (!bytes)
        return;
    if ((readCount + 1) * 2 > readTable.size()) {
        // Twice the room, every pointer placed again.
        std::vector<const void*> old = std::move(readTable);
        readTable.assign(std::max<size_t>(64, old.size() * 2), nullptr);
        readCount = 0;
        for (const void* kept : old)
            if (kept)
                ReadsFrom(kept);
    }
    const size_t mask = readTable.size() - 1;
    for (size_t slot = SlotOf(bytes, mask);; slot = (slot + 1) & mask) {
        if (readTable[slot] == bytes)
            return;
        if (!readTable[slot]) {
            readTable[slot] = bytes;
            ++readCount;
            return;
        }
    }
}

bool SoftTiles::WillRead(const void* bytes) const
{
    if (readCount == 0 || !bytes)
        return false;
    const size_t mask = readTable.size() - 1;
    for (size_t slot = SlotOf(bytes, mask);; slot = (slot + 1) & mask) {
        if (readTable[slot] == bytes)
            return true;
        if (!readTable[slot])
            return false;
    }
}

void SoftTiles::FinishGeometry()
{
    Flush();
    const uint64_t published = unitsPublished.load(std::memory_order_relaxed);
    WaitUntil([&] { return unitsJoined.load(std::memory_order_acquire) >= published; });
    if (readCount > 0) {
        std::fill(readTable.begin(), readTable.end(), nullptr);
        readCount = 0;
    }
}

// ---- Running work

bool SoftTiles::RunUnit(int32_t worker)
{
    // A number is taken once: one below the published count when it was
    // taken is published in the frame being drawn.
    uint64_t index = nextUnit.load(std::memory_order_relaxed);
    for (;;) {
        if (index >= unitsPublished.load(std::memory_order_acquire))
            return false;
        if (nextUnit.compare_exchange_weak(index, index + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            break;
    }
    // More batches waiting: another sleeping worker takes the next.
    if (index + 1 < unitsPublished.load(std::memory_order_relaxed))
        Wake(1);
    Unit& unit = UnitAt(index);
    Lookup& lookup = *lookups[static_cast<size_t>(worker)];
    unit.part.lookup = &lookup;
    ++lookup.stamp;
    RasterState& own = *geometryStates[static_cast<size_t>(worker)];
    filingPart = &unit.part;
    Scratch& scratch = *scratches[static_cast<size_t>(worker)];
    scratch.room = scratch.roomEnd = nullptr;
    filingScratch = &scratch;
    for (const Entry* entry = unit.first; entry; entry = entry->next) {
        if (entry->after) {
            for (int spins = 0; entry->after->load(std::memory_order_acquire) != 0; ++spins) {
                if (spins < kWaitSpins)
                    CpuPause();
                else
                    std::this_thread::yield();
            }
        }
        entry->work(entry->job, entry->begin, entry->end, own);
    }
    filingPart = nullptr;
    filingScratch = nullptr;
    unit.done.store(1, std::memory_order_seq_cst);
    unitsDone.fetch_add(1, std::memory_order_seq_cst);
    TryJoin();
    return true;
}

void SoftTiles::TryJoin()
{
    for (;;) {
        if (joining.exchange(true, std::memory_order_seq_cst))
            return;
        // A batch done after this count was read may have found the joining
        // taken: counted again below.
        const uint64_t doneBefore = unitsDone.load(std::memory_order_seq_cst);
        uint64_t joined = unitsJoined.load(std::memory_order_relaxed);
        const uint64_t published = unitsPublished.load(std::memory_order_acquire);
        bool any = false;
        while (joined < published && UnitAt(joined).done.load(std::memory_order_acquire) != 0) {
            JoinUnit(UnitAt(joined));
            ++joined;
            any = true;
        }
        if (any)
            PublishTiles();
        unitsJoined.store(joined, std::memory_order_release);
        joining.store(false, std::memory_order_seq_cst);
        if (any)
            Progress();
        // A batch done meanwhile may have found the joining taken: look again.
        // The count, not the batch, is asked: once the joining is let go
        // another thread may join the rest and the frame end, and the batch's
        // number no longer be one of the frame's.
        if (unitsDone.load(std::memory_order_seq_cst) == doneBefore)
            return;
    }
}

void SoftTiles::JoinUnit(Unit& unit)
{
    const Part& part = unit.part;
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
    frameItems.fetch_add(part.items, std::memory_order_relaxed);
    frameVertices.fetch_add(part.vertices, std::memory_order_relaxed);
}

void SoftTiles::PublishTiles()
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
    const size_t published = touched.size();
    touched.clear();
    epoch.fetch_add(1, std::memory_order_release);
    Wake(published);
}

void SoftTiles::Wake(size_t wanted)
{
    // Each worker woken for nothing costs a wake-up and a spin: only as many
    // as there is work for.
    const int32_t asleep = sleepers.load();
    if (asleep <= 0)
        return;
    if (wanted >= static_cast<size_t>(asleep)) {
        epoch.notify_all();
        return;
    }
    for (size_t i = 0; i < wanted; ++i)
        epoch.notify_one();
}

void SoftTiles::Progress()
{
    progress.fetch_add(1, std::memory_order_seq_cst);
    if (finishing.load(std::memory_order_seq_cst))
        progress.notify_all();
}

template <class Done>
void SoftTiles::WaitUntil(Done done)
{
    for (;;) {
        const uint32_t seen = progress.load(std::memory_order_seq_cst);
        if (done())
            return;
        // Progress after seen was read wakes the wait; none comes without
        // the flag seen by whoever makes it.
        finishing.store(true, std::memory_order_seq_cst);
        if (progress.load(std::memory_order_seq_cst) == seen && !done())
            progress.wait(seen);
        finishing.store(false, std::memory_order_relaxed);
    }
}

// ---- Filing

RasterVertex* SoftTiles::MoreVertices(uint32_t count)
{
    if (auto* part = static_cast<Part*>(filingPart)) {
        part->vertices += count;
        return part->arena.Vertices(count);
    }
    return FrameVertices(count);
}

void* SoftTiles::MoreBytes(size_t bytes)
{
    if (auto* part = static_cast<Part*>(filingPart))
        return part->arena.Take(bytes);
    return FrameBytes(bytes);
}

RasterVertex* SoftTiles::DrawVertices(uint32_t count, uint8_t*& outcodes)
{
    auto* scratch = static_cast<Scratch*>(filingScratch);
    if (!scratch) {
        outcodes = static_cast<uint8_t*>(MoreBytes(count));
        return MoreVertices(count);
    }
    if (scratch->vertices.size() < count)
        scratch->Grow(count);
    if (++scratch->stamp == 0) {
        std::fill(scratch->keptStamp.begin(), scratch->keptStamp.end(), 0);
        scratch->stamp = 1;
    }
    scratch->count = count;
    outcodes = scratch->outcodes.data();
    return scratch->vertices.data();
}

const RasterVertex& SoftTiles::Keep(const RasterVertex& vertex)
{
    auto* scratch = static_cast<Scratch*>(filingScratch);
    if (!scratch || scratch->count == 0)
        return vertex;
    const auto at = reinterpret_cast<uintptr_t>(&vertex);
    const auto begin = reinterpret_cast<uintptr_t>(scratch->vertices.data());
    if (at < begin || at >= begin + sizeof(RasterVertex) * scratch->count)
        return vertex;
    const size_t index = (at - begin) / sizeof(RasterVertex);
    if (scratch->keptStamp[index] != scratch->stamp) {
        if (scratch->room == scratch->roomEnd) {
            auto* part = static_cast<Part*>(filingPart);
            part->vertices += kKeptAtOnce;
            scratch->room = static_cast<std::byte*>(part->arena.Take(kKeptBytes * kKeptAtOnce));
            scratch->roomEnd = scratch->room + kKeptBytes * kKeptAtOnce;
        }
        auto* copy = new (scratch->room) RasterVertex(vertex);
        scratch->room += kKeptBytes;
        scratch->kept[index] = copy;
        scratch->keptStamp[index] = scratch->stamp;
    }
    return *scratch->kept[index];
}

void SoftTiles::File(const Item& filed, int32_t top, int32_t end, size_t sidesBytes)
{
    auto* part = static_cast<Part*>(filingPart);
    if (!part)
        return;
    const int32_t firstTile = top / tileRows;
    const int32_t lastTile = (end - 1) / tileRows;
    Lookup& lookup = *part->lookup;
    Item item = filed;
    for (int32_t tile = firstTile; tile <= lastTile; ++tile) {
        if (sidesBytes != 0)
            item.second = static_cast<const char*>(filed.second) + sidesBytes * static_cast<size_t>(tile - firstTile);
        const auto at = static_cast<size_t>(tile);
        if (lookup.chainStamp[at] != lookup.stamp) {
            lookup.chainStamp[at] = lookup.stamp;
            lookup.chainOf[at] = static_cast<uint32_t>(part->chains.size());
            part->chains.push_back(Chain{tile, nullptr, nullptr, 0});
        }
        Chain& chain = part->chains[lookup.chainOf[at]];
        part->arena.Append(chain.first, chain.last, item);
        ++chain.count;
        ++part->items;
    }
}

void SoftTiles::FileTriangle(const RasterTileState& state, const RasterVertex& a, const RasterVertex& b,
                             const RasterVertex& c, int level, int32_t top, int32_t end)
{
    top = std::max(top, 0);
    end = std::min(end, state.height);
    if (top >= end || !state.span)
        return;
    File(Item{&Keep(a), &Keep(b), &Keep(c), &state, KindTriangle, level}, top, end);
}

void SoftTiles::FileSetUp(const RasterTileState& state, const void* setUp, const void* firstSides, size_t sidesBytes,
                          int level, int32_t top, int32_t end)
{
    // The sides are counted from the set-up's first tile, that of top (its
    // rows lie in the picture; were they not, only the fetching ahead would
    // miss).
    top = std::max(top, 0);
    end = std::min(end, state.height);
    if (top >= end || !state.span)
        return;
    File(Item{setUp, firstSides, nullptr, &state, KindSetUp, level}, top, end, sidesBytes);
}

void SoftTiles::FileLine(const RasterTileState& state, const RasterVertex& a, const RasterVertex& b, bool depthTested)
{
    if (state.width <= 0 || state.height <= 0 || !state.colorBits || (depthTested && !state.depthBits))
        return;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return;
    const int32_t rowA = LineRowOf(a.y, state.height);
    const int32_t rowB = LineRowOf(b.y, state.height);
    File(Item{&Keep(a), &Keep(b), nullptr, &state, depthTested ? KindDepthLine : KindLine, 0}, std::min(rowA, rowB),
         std::max(rowA, rowB) + 1);
}

bool SoftTiles::DrawsInto(const void* bits) const
{
    const auto* at = static_cast<const uint8_t*>(bits);
    return targetBegin && at >= targetBegin && at < targetEnd;
}

// ---- Drawing

void SoftTiles::FetchAhead(const Item& item, const RasterTileState* drawnIn)
{
    // Another thread wrote what it names: its set-up (the head and the first
    // tiles' sides) or its vertices are most likely in another core's cache.
    if (item.Kind() == KindSetUp) {
        // The head (three lines in the vector form) and the sides of the
        // tile drawn.
        const auto* bytes = static_cast<const char*>(item.first);
        for (int line = 0; line < 3; ++line)
            __builtin_prefetch(bytes + 64 * line);
        __builtin_prefetch(item.second);
        __builtin_prefetch(static_cast<const char*>(item.second) + 63);
    } else {
        // A working vertex is most often in two lines.
        const void* vertices[3] = {item.first, item.second, item.third};
        for (const void* vertex : vertices) {
            if (vertex) {
                __builtin_prefetch(vertex);
                __builtin_prefetch(static_cast<const char*>(vertex) + sizeof(RasterVertex) - 1);
            }
        }
    }
    if (item.State() != drawnIn)
        __builtin_prefetch(item.State());
}

namespace {

// A place in a tile's list, stepped as the list is read: a sealed block goes
// on in the next one.
template <class Block>
const auto& NextItem(Block*& block, uint32_t& index)
{
    Block* next = block->next.load(std::memory_order_acquire);
    if (next && index == block->sealed.load(std::memory_order_relaxed)) {
        block = next;
        index = 0;
    }
    return block->items[index++];
}

} // namespace

void SoftTiles::DrawItems(RasterState& s, Tile& tile, uint32_t from, uint32_t to)
{
    const int32_t index = static_cast<int32_t>(&tile - tiles.get());
    if (from == 0) {
        tile.readBlock = tile.first;
        tile.readIndex = 0;
    }
    // The memory of the items a few places ahead of the one drawn is asked
    // for while it is drawn: a small triangle is drawn in less time than its
    // vertices take to come from another core's cache.
    ItemBlock* aheadBlock = tile.readBlock;
    uint32_t aheadIndex = tile.readIndex;
    uint32_t ahead = from;
    const RasterTileState* aheadState = nullptr;
    auto fetchNext = [&] {
        const Item& item = NextItem(aheadBlock, aheadIndex);
        FetchAhead(item, aheadState);
        aheadState = item.State();
        ++ahead;
    };
    while (ahead < to && ahead < from + kFetchAhead)
        fetchNext();
    const RasterTileState* applied = nullptr;
    for (uint32_t i = from; i < to; ++i) {
        const Item& item = NextItem(tile.readBlock, tile.readIndex);
        if (ahead < to)
            fetchNext();
        const RasterTileState& state = *item.State();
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
            s.unit1.levels[0] = state.unit1;
            s.unit2.levels[0] = state.unit2;
            s.tile = index;
            s.firstRow = std::min(index * tileRows, state.height);
            s.endRow = std::min(s.firstRow + tileRows, state.height);
        }
        switch (item.Kind()) {
        case KindTriangle:
            s.current = state.unit0[item.Level()];
            state.triangle(s, *static_cast<const RasterVertex*>(item.first),
                           *static_cast<const RasterVertex*>(item.second),
                           *static_cast<const RasterVertex*>(item.third));
            break;
        case KindSetUp:
            s.current = state.unit0[item.Level()];
            state.shared(s, item.first);
            break;
        default:
            DrawRasterLine(s, *static_cast<const RasterVertex*>(item.first),
                           *static_cast<const RasterVertex*>(item.second), item.Kind() == KindDepthLine);
            break;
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
        if (drawn < published)
            Progress();
    }
    return any;
}

void SoftTiles::WorkerLoop(int32_t worker, int32_t count)
{
    RasterState& s = *workerStates[static_cast<size_t>(worker)];
    for (;;) {
        // The stop is asked after the count is read: a stop that comes
        // between the two has moved the count, and the sleep below ends at
        // once. Asked before, the count could already be the stop's, and the
        // sleep never end.
        const uint32_t seen = epoch.load(std::memory_order_acquire);
        if (stopping.load(std::memory_order_acquire))
            return;
        // The geometry comes first: the tiles wait for it.
        if (RunUnit(worker))
            continue;
        const int32_t used = usedTiles.load(std::memory_order_relaxed);
        if (DrawAvailable(s, used > 0 ? used * worker / count : 0))
            continue;
        bool changed = false;
        for (int i = 0; i < kSpins && !changed; ++i) {
            CpuPause();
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
    if (!pending) {
        Recycle();
        return;
    }
    FinishGeometry();
    const int32_t used = usedTiles.load(std::memory_order_acquire);
    WaitUntil([&] {
        for (int32_t index = 0; index < used; ++index) {
            Tile& tile = tiles[static_cast<size_t>(index)];
            if (tile.busy.load(std::memory_order_acquire) ||
                tile.drawn.load(std::memory_order_acquire) != tile.published.load(std::memory_order_relaxed))
                return false;
        }
        return true;
    });
    // Every piece of work is done: the geometry's counters are the frame's.
    RasterCounters& sum = TheRasterState.counters;
    for (const std::unique_ptr<RasterState>& geometry : geometryStates) {
        RasterCounters& counters = geometry->counters;
        sum.submitted += counters.submitted;
        sum.rejected += counters.rejected;
        sum.culled += counters.culled;
        sum.drawn += counters.drawn;
        sum.empty += counters.empty;
        sum.transformed += counters.transformed;
        sum.clipped += counters.clipped;
        counters = RasterCounters{};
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
    frameArena->Recycle();
    // Every thread's room as large as the largest draw's so far: which
    // thread runs a draw changes from frame to frame, and a frame like the
    // last then allocates nothing.
    size_t largest = 0;
    for (const std::unique_ptr<Scratch>& scratch : scratches)
        largest = std::max(largest, scratch->vertices.size());
    for (const std::unique_ptr<Scratch>& scratch : scratches)
        if (scratch->vertices.size() < largest)
            scratch->Grow(largest);
    frameStamp = frameStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    // Every batch begun was handed over, taken and joined.
    open = nullptr;
    frameBase = unitsBegun;
    targetBegin = targetEnd = nullptr;
    pending = false;
    frameItems.store(0, std::memory_order_relaxed);
    frameVertices.store(0, std::memory_order_relaxed);
    if (readCount > 0) {
        std::fill(readTable.begin(), readTable.end(), nullptr);
        readCount = 0;
    }
}
