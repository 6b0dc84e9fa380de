#include "engine/draw/RegionMask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/image/ImageUtils.h"
#include "core/math/MathUtil.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapWorkers.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Formats.h"
#include "platform/process/LargePages.h"

namespace {

constexpr uint16_t kInside = 0xFFFF;
constexpr int32_t kMinSide = 64;
constexpr int32_t kMaxSide = 512;
constexpr int32_t kTexelsPerUnit = 4;

struct ActiveEdge
{
    float x;
    float dx;
    int first; // the edge runs from point `first` to the next point
};

// An edge that joins the walk at a row, and the row it leaves at.
struct Joining
{
    int edge;
    int32_t leaves;
};

// The lists a scan conversion works in. An open draws the mask of every region, path, pond and stream it holds: a
// thread keeps these from one mask to the next for outlines up to kKeptScanPoints points, so that each mask does not
// allocate its dozen lists again.
struct ScanLists
{
    std::vector<Joining> joining, joins;
    std::vector<int32_t> joinRows;
    std::vector<size_t> firstJoin, next;
    std::vector<ActiveEdge> active, sorted;
    std::vector<int32_t> leaving, sortedLeaving;
    std::vector<int> order;
    std::vector<int32_t> limits;
    std::vector<uint8_t> flips;
};

constexpr int kKeptScanPoints = 4096;

int32_t SideFor(float extent)
{
    return NextPowerOfTwo(SaturateToInt32(static_cast<double>(kTexelsPerUnit) * extent), kMinSide, kMaxSide);
}

// A span end limited to 0..width (an edge far outside, or one whose steps overflowed, stops at the
// texture's side).
// Rows crossed by at least this many edges are filled by counting crossings rather than sorting them.
constexpr size_t kManyCrossings = 64;

int32_t TexelLimit(double x, int32_t width)
{
    if (!(x > 0.0))
        return 0;
    if (!(x < static_cast<double>(width)))
        return width;
    return static_cast<int32_t>(x);
}

bool HasExtent(float extent)
{
    return std::isfinite(extent) && extent >= kEpsilon;
}

// Clears the one-texel frame of the first `levels` levels; a level of two or fewer texels a row is cleared whole.
void ClearFrames(Texture& mask, uint32_t levels)
{
    levels = std::min(levels, mask.GetLevelCount());
    const int32_t width = mask.GetWidth();
    const int32_t height = mask.GetHeight();
    for (uint32_t level = 0; level < levels; ++level) {
        const int32_t w = std::max(width >> level, 1);
        const int32_t h = std::max(height >> level, 1);
        TextureLock lock(mask, 0, level);
        auto* bits = static_cast<uint8_t*>(lock.Bits());
        const uint32_t pitch = lock.Pitch();
        if (!bits)
            continue;
        if (pitch / 2 <= 2) {
            std::memset(bits, 0, static_cast<size_t>(pitch) * static_cast<size_t>(h));
            continue;
        }
        std::memset(bits, 0, static_cast<size_t>(w) * 2);
        std::memset(bits + static_cast<size_t>(pitch) * static_cast<size_t>(h - 1), 0, static_cast<size_t>(w) * 2);
        for (int32_t y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(bits + static_cast<size_t>(pitch) * static_cast<size_t>(y));
            row[0] = 0;
            row[w - 1] = 0;
        }
    }
}

// Whether a mask redrawn at the size it already has can keep its device texture: every texel of
// level 0 is written again, and of the lower levels when they are rebuilt from it (a fresh texture
// costs its whole chain cleared and paged in again on every drag step). Where they are not rebuilt, a
// fresh texture is the cheaper: its lower levels are never had, and level 0 takes the memory the old
// one leaves.
bool KeepsTexture(const Texture& mask, const RegionMaskLayout& layout, bool rebuildsLevels)
{
    if (!mask.D3DTexture || mask.Width != layout.width || mask.Height != layout.height)
        return false;
    for (const Texture::LockRecord& record : mask.LockRecords)
        if (record.lockCount != 0)
            return false;
    GfxSurfaceDesc desc;
    if (GfxFailed(mask.D3DTexture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A4R4G4B4)
        return false;
    const uint32_t levels = mask.D3DTexture->GetLevelCount();
    const uint32_t fullChain =
        static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(std::max(layout.width, layout.height))));
    return levels == fullChain && (rebuildsLevels || levels == 1);
}

// ScanConvertPolygon, told whether level 0 reads as zero already (a mask just made), so that it is not cleared twice.
void FillPolygon(Texture& mask, const Vec2* p, int n, int smoothingPasses, bool levelZeroClear);

// What RenderRegionMask leaves to do after its texture is made: level 0 filled and the frames cleared. Only the
// first level of a mask just made on the software device is reached (its lower levels read as zero as made).
void FillMask(Texture& mask, const std::vector<Vec2>& points, int smoothingPasses, bool made, bool rebuildsLevels)
{
    FillPolygon(mask, points.data(), static_cast<int>(points.size()), smoothingPasses, made);
    if (rebuildsLevels)
        mask.BuildMipmaps(ImageFilter::Linear);
    ClearFrames(mask, made && !rebuildsLevels ? 1 : mask.GetLevelCount());
}

// A mask whose texels are left to the end of the batch; it holds a count of its texture until then.
struct PendingMask
{
    Texture* mask = nullptr;
    std::vector<Vec2> points;
    int smoothingPasses = 0;
    bool made = false;
};

// The batches a thread holds and the masks they left: those of the thread that reads the records (a mask drawn on
// another thread meanwhile is drawn at once).
struct MaskBatch
{
    int depth = 0;
    std::vector<PendingMask> pending;
    // Each texture's place in pending: it is filled once, by one thread.
    std::unordered_map<const Texture*, size_t> places;
};

MaskBatch& Batch()
{
    thread_local MaskBatch batch;
    return batch;
}

SharedLightmapWorkers& MaskWorkers()
{
    static SharedLightmapWorkers workers(RegionMaskBatch::kMostThreads);
    return workers;
}

void Defer(Texture& mask, std::vector<Vec2>&& points, int smoothingPasses, bool made)
{
    MaskBatch& batch = Batch();
    const auto [place, added] = batch.places.try_emplace(&mask, batch.pending.size());
    if (added) {
        batch.pending.emplace_back();
        AssignResource(batch.pending.back().mask, &mask);
    }
    PendingMask& pending = batch.pending[place->second];
    pending.points = std::move(points);
    pending.smoothingPasses = smoothingPasses;
    // A texture kept since a mask left to the batch was made still reads as zero.
    pending.made = made || (!added && pending.made);
}

// Fills the mask now when it was left to the batch, so that what is done to it next comes after.
void FillPendingNow(Texture& mask)
{
    MaskBatch& batch = Batch();
    const auto place = batch.places.find(&mask);
    if (place == batch.places.end())
        return;
    PendingMask& pending = batch.pending[place->second];
    batch.places.erase(place);
    FillMask(mask, pending.points, pending.smoothingPasses, pending.made, false);
    AssignResource(pending.mask, static_cast<Texture*>(nullptr));
    pending.points = {};
}

} // namespace

RegionMaskBatch::RegionMaskBatch()
{
    ++Batch().depth;
}

RegionMaskBatch::~RegionMaskBatch()
{
    MaskBatch& batch = Batch();
    if (--batch.depth > 0)
        return;
    std::vector<PendingMask> pending = std::move(batch.pending);
    batch.pending.clear();
    batch.places.clear();
    if (pending.empty())
        return;
    // Each mask's work reads and writes that mask alone (the smoothing's and scan conversion's lists are each
    // thread's own), and no frame has drawn from a texture made while the records were read. A mask's first level
    // takes its memory on the thread that fills it, from that thread's heap, in large pages as the first thread's.
    const auto fill = [&pending](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            if (PendingMask& p = pending[i]; p.mask) {
                KeepThreadHeapInLargePages();
                FillMask(*p.mask, p.points, p.smoothingPasses, p.made, false);
            }
        }
    };
    SharedLightmapWorkers& shared = MaskWorkers();
    std::unique_lock<std::mutex> lock(shared.Mutex(), std::try_to_lock);
    LightmapWorkers* workers = lock.owns_lock() ? shared.Get() : nullptr;
    if (workers)
        workers->Run(pending.size(), 1, [&fill](size_t first, size_t last, int32_t) { fill(first, last); });
    else
        fill(0, pending.size());
    if (lock.owns_lock())
        lock.unlock();
    for (PendingMask& p : pending)
        AssignResource(p.mask, static_cast<Texture*>(nullptr));
}

void RegionMaskBatch::SetThreads(int32_t count)
{
    MaskWorkers().SetThreads(count);
}

void CreateRegionMaskTexture(Texture*& mask)
{
    const int32_t number = Resources::Get().NextGeneratedNameNumber();
    const std::string name = "__RegionMask" + std::to_string(number) + "__";
    Texture* texture = Resources::CreateTexture(name, 4, 4, 0, D3DFMT_A4R4G4B4);
    AssignResource(mask, texture);
}

void ReleaseRegionMaskTexture(Texture*& mask)
{
    Texture* released = mask;
    AssignResource(mask, static_cast<Texture*>(nullptr));
    if (released && released->refCount == 1 && released->IsLoaded())
        released->Unload();
}

void RegionMaskSetup(RegionMaskLayout& layout, const Vec3List&, const Box& bounds)
{
    const float dx = bounds.max.x - bounds.min.x;
    const float dz = bounds.max.z - bounds.min.z;
    layout.width = SideFor(dx);
    layout.height = SideFor(dz);
    if (CurrentDevice && CurrentDevice->LowMemory) {
        layout.width /= 2;
        layout.height /= 2;
    }
    Matrix m;
    m.TranslateXYZ(-bounds.min.x, 0.0f, -bounds.min.z);
    Matrix scale;
    scale.SetDiagonal(HasExtent(dx) ? static_cast<float>(layout.width - 2) / dx : 0.0f, 0.0f,
                      HasExtent(dz) ? static_cast<float>(layout.height - 2) / dz : 0.0f);
    Matrix shift;
    shift.TranslateXYZ(1.5f, 0.0f, 1.5f);
    layout.toTexels = m * scale * shift;
}

void RenderRegionMask(Texture* mask, const Vec3List& outline, const Box& bounds, int smoothingPasses)
{
    if (!mask)
        return;
    RegionMaskLayout layout;
    RegionMaskSetup(layout, outline, bounds);
    const bool rebuildsLevels = CurrentDevice && !CurrentDevice->IsSoftware();
    const bool defers = !rebuildsLevels && Batch().depth > 0;
    if (!defers)
        FillPendingNow(*mask);
    const bool made = !KeepsTexture(*mask, layout, rebuildsLevels);
    if (made)
        mask->Create(static_cast<uint32_t>(layout.width), static_cast<uint32_t>(layout.height), 0, D3DFMT_A4R4G4B4);

    std::vector<Vec2> points;
    const bool hasExtent = HasExtent(bounds.max.x - bounds.min.x) && HasExtent(bounds.max.z - bounds.min.z);
    if (hasExtent) {
        points.reserve(static_cast<size_t>(outline.Size()));
        for (const Vec3& p : outline) {
            const Vec3 t = p.TransformCoord(layout.toTexels);
            points.emplace_back(t.x, t.z);
        }
    }
    // A texture just made reads as zero. The lower levels of a mask just made that are not rebuilt read as zero,
    // frames and all: they are left as made, so that the device need not hold memory for levels the software device
    // never draws from.
    if (defers)
        Defer(*mask, std::move(points), smoothingPasses, made);
    else
        FillMask(*mask, points, smoothingPasses, made, rebuildsLevels);
}

void ScanConvertPolygon(Texture& mask, const Vec2* p, int n, int smoothingPasses)
{
    FillPendingNow(mask);
    FillPolygon(mask, p, n, smoothingPasses, false);
}

namespace {

void FillPolygon(Texture& mask, const Vec2* p, int n, int smoothingPasses, bool levelZeroClear)
{
    const int32_t width = mask.GetWidth();
    const int32_t height = mask.GetHeight();
    TextureLock lock(mask, 0, 0);
    auto* bits = static_cast<uint8_t*>(lock.Bits());
    const uint32_t pitch = lock.Pitch();
    if (!bits)
        return;
    if (!levelZeroClear)
        std::memset(bits, 0, static_cast<size_t>(pitch) * static_cast<size_t>(height));
    if (!p || n < 3)
        return;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y))
            return;

    // Rows whose centres lie between the lowest and the highest point, within the texture; the
    // limits are taken in double so that far-off points convert safely.
    float lowest = p[0].y, highest = p[0].y;
    for (int i = 1; i < n; ++i) {
        lowest = std::min(lowest, p[i].y);
        highest = std::max(highest, p[i].y);
    }
    const double top = std::ceil(static_cast<double>(lowest) - 0.5);
    const double bottom = std::floor(static_cast<double>(highest) - 0.5);
    const int32_t y0 = static_cast<int32_t>(std::clamp(top, 0.0, static_cast<double>(height)));
    const int32_t y1 = static_cast<int32_t>(std::clamp(bottom, -1.0, static_cast<double>(height - 1)));
    if (y1 < y0)
        return;

    // An edge is crossed by the rows whose centres lie at or above its lower end and below its upper one. It joins
    // the walk at the first of them (at the first row when it starts below it), its crossing worked out at that
    // centre, and leaves it at the first row past them. Each edge is put in the list of the row it joins, so that an
    // outline of many points (a curve has 32 a span) costs its edges once, and the many that no row centre crosses
    // nothing more.
    const auto firstRowAtOrAbove = [y0, y1](float y) {
        const double row = std::ceil(static_cast<double>(y) - 0.5);
        return static_cast<int32_t>(std::clamp(row, static_cast<double>(y0), static_cast<double>(y1) + 1.0));
    };
    // The lists of the rows are one list in row order, each row's edges in the outline's order, found by counting
    // first (a list per row cost an allocation for each row an edge joins at).
    thread_local ScanLists kept;
    ScanLists own;
    ScanLists& lists = n <= kKeptScanPoints ? kept : own;
    std::vector<Joining>& joining = lists.joining;
    std::vector<int32_t>& joinRows = lists.joinRows;
    joining.clear();
    joinRows.clear();
    for (int i = 0; i < n; ++i) {
        const int j = i == n - 1 ? 0 : i + 1;
        const float low = std::min(p[i].y, p[j].y), high = std::max(p[i].y, p[j].y);
        const int32_t joinsAt = firstRowAtOrAbove(low);
        const int32_t leavesAt = firstRowAtOrAbove(high);
        if (joinsAt < leavesAt && joinsAt <= y1) {
            joining.push_back(Joining{i, leavesAt});
            joinRows.push_back(joinsAt - y0);
        }
    }
    std::vector<size_t>& firstJoin = lists.firstJoin;
    firstJoin.assign(static_cast<size_t>(y1 - y0) + 2, 0);
    for (const int32_t row : joinRows)
        ++firstJoin[static_cast<size_t>(row) + 1];
    for (size_t row = 1; row < firstJoin.size(); ++row)
        firstJoin[row] += firstJoin[row - 1];
    std::vector<Joining>& joins = lists.joins;
    joins.resize(joining.size());
    std::vector<size_t>& next = lists.next;
    next.assign(firstJoin.begin(), firstJoin.end() - 1);
    for (size_t e = 0; e < joining.size(); ++e)
        joins[next[static_cast<size_t>(joinRows[e])]++] = joining[e];

    std::vector<ActiveEdge>& active = lists.active;
    std::vector<ActiveEdge>& sorted = lists.sorted;
    std::vector<int32_t>& leaving = lists.leaving;
    std::vector<int32_t>& sortedLeaving = lists.sortedLeaving;
    std::vector<int>& order = lists.order;
    std::vector<int32_t>& limits = lists.limits;
    std::vector<uint8_t>& flips = lists.flips;
    active.clear();
    leaving.clear();
    for (int32_t y = y0; y <= y1; ++y) {
        const float centre = static_cast<float>(y) + 0.5f;
        for (size_t e = 0; e < active.size();) {
            if (leaving[e] <= y) {
                active[e] = active.back();
                active.pop_back();
                leaving[e] = leaving.back();
                leaving.pop_back();
            } else {
                ++e;
            }
        }
        for (size_t k = firstJoin[static_cast<size_t>(y - y0)]; k < firstJoin[static_cast<size_t>(y - y0) + 1]; ++k) {
            const Joining& join = joins[k];
            const int i = join.edge;
            const int j = i == n - 1 ? 0 : i + 1;
            const Vec2& lower = p[i].y < p[j].y ? p[i] : p[j];
            const Vec2& upper = p[i].y < p[j].y ? p[j] : p[i];
            const float dx = (upper.x - lower.x) / (upper.y - lower.y);
            active.push_back(ActiveEdge{dx * (centre - lower.y) + lower.x, dx, i});
            leaving.push_back(join.leaves);
        }
        auto* row = reinterpret_cast<uint16_t*>(bits + static_cast<size_t>(pitch) * static_cast<size_t>(y));
        // Many edges on one row (an outline of many points that crosses the texture again and again): a texel is
        // inside when an odd number of the crossings' first texels lie at or left of it, which is what the pairs of
        // the sorted crossings fill, found without sorting them.
        if (active.size() >= kManyCrossings && active.size() % 2 == 0) {
            limits.clear();
            bool numbers = true;
            for (const ActiveEdge& edge : active) {
                numbers = numbers && !std::isnan(edge.x);
                limits.push_back(TexelLimit(std::ceil(static_cast<double>(edge.x) - 0.5), width));
            }
            if (numbers) {
                flips.assign(static_cast<size_t>(width) + 1, 0);
                for (const int32_t limit : limits)
                    flips[static_cast<size_t>(limit)] ^= 1;
                uint8_t inside = 0;
                for (int32_t x = 0; x < width; ++x) {
                    inside ^= flips[static_cast<size_t>(x)];
                    if (inside)
                        row[x] = kInside;
                }
                for (ActiveEdge& edge : active)
                    edge.x += edge.dx;
                continue;
            }
        }
        // Sorted by x with the rows they leave at kept beside them.
        order.resize(active.size());
        for (size_t e = 0; e < active.size(); ++e)
            order[e] = static_cast<int>(e);
        std::sort(order.begin(), order.end(), [&active](int a, int b) { return active[a].x < active[b].x; });
        sorted.clear();
        sortedLeaving.clear();
        for (int e : order) {
            sorted.push_back(active[static_cast<size_t>(e)]);
            sortedLeaving.push_back(leaving[static_cast<size_t>(e)]);
        }
        active.swap(sorted);
        leaving.swap(sortedLeaving);
        for (size_t e = 0; e + 1 < active.size(); e += 2) {
            // Texels whose centres lie in [left, right): the left edge counts, the right one does not.
            const int32_t left = TexelLimit(std::ceil(static_cast<double>(active[e].x) - 0.5), width);
            const int32_t right = TexelLimit(std::ceil(static_cast<double>(active[e + 1].x) - 0.5), width);
            for (int32_t x = left; x < right; ++x)
                row[x] = kInside;
            active[e].x += active[e].dx;
            active[e + 1].x += active[e + 1].dx;
        }
    }

    if (smoothingPasses > 0) {
        if (pitch == static_cast<uint32_t>(width) * 2) {
            SmoothImage16(reinterpret_cast<uint16_t*>(bits), width, height, smoothingPasses, 0);
        } else {
            std::vector<uint16_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(&texels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                            bits + static_cast<size_t>(pitch) * y, static_cast<size_t>(width) * 2);
            SmoothImage16(texels.data(), width, height, smoothingPasses, 0);
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(bits + static_cast<size_t>(pitch) * y,
                            &texels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                            static_cast<size_t>(width) * 2);
        }
    }
}

} // namespace
