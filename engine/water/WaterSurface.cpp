#include "engine/water/WaterSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "core/base/FrameClock.h"
#include "core/io/Resource.h"
#include "core/geometry/GridStrips.h"
#include "engine/device/Device.h"
#include "engine/device/RenderHost.h"
#include "engine/effects/EffectHost.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuffers.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Texture.h"
#include "engine/water/WaterRenderItem.h"

namespace {

// 16-bit indices reach this many vertices.
constexpr int64_t kMaxVertices = 65536;

// The index strip of a grid size, made by one device, and the surfaces that draw with it. Nothing writes a strip
// once it is built, so every surface of that size shares one: a landscape's many streams and ponds hold one strip
// for each size rather than one each.
struct SharedStrip
{
    GfxRef<GfxIndexBuffer> buffer;
    int64_t users = 0;
};

struct SharedStrips
{
    std::mutex mutex;
    // The strips of each size (columns, rows): more than one only while surfaces of a device gone still hold one.
    std::map<std::pair<int32_t, int32_t>, std::vector<SharedStrip>> sizes;
};

SharedStrips& Strips()
{
    // Never destroyed: a surface may outlive the statics of this file.
    static auto* strips = new SharedStrips;
    return *strips;
}

// Whether the buffer was made by the device the surfaces draw on now (a buffer of a device gone answers none).
bool OfCurrentDevice(GfxIndexBuffer* buffer)
{
    if (!buffer || !CurrentDevice || !CurrentDevice->D3DDevice)
        return false;
    GfxRef<GfxDevice> device;
    return !GfxFailed(buffer->GetDevice(device.Put())) && device.Get() == CurrentDevice->D3DDevice;
}

// The strip over a grid of the size, shared: taken from the surfaces of that size on the current device, or made.
GfxRef<GfxIndexBuffer> TakeStrip(int32_t cols, int32_t rows, uint32_t indexCount)
{
    SharedStrips& strips = Strips();
    const std::lock_guard<std::mutex> lock(strips.mutex);
    std::vector<SharedStrip>& ofSize = strips.sizes[{cols, rows}];
    for (SharedStrip& strip : ofSize)
        if (OfCurrentDevice(strip.buffer.Get())) {
            ++strip.users;
            return strip.buffer;
        }
    GfxRef<GfxIndexBuffer> buffer = NewMeshIndexBuffer(MeshBufferBytes(indexCount, sizeof(uint16_t)));
    const GridRect grid(0, 0, cols, rows);
    BuildTriStrip(buffer.Get(), static_cast<int>(indexCount), grid, grid);
    if (buffer)
        ofSize.push_back(SharedStrip{buffer, 1});
    else if (ofSize.empty())
        strips.sizes.erase({cols, rows});
    return buffer;
}

// A surface of the size no longer draws with the strip: the slot is left null, and the last surface lets the strip go.
// The counts of a shared strip change under the lock alone.
void GiveBackStrip(int32_t cols, int32_t rows, GfxRef<GfxIndexBuffer>& buffer)
{
    if (!buffer)
        return;
    SharedStrips& strips = Strips();
    const std::lock_guard<std::mutex> lock(strips.mutex);
    if (const auto size = strips.sizes.find({cols, rows}); size != strips.sizes.end()) {
        std::vector<SharedStrip>& ofSize = size->second;
        for (auto strip = ofSize.begin(); strip != ofSize.end(); ++strip)
            if (strip->buffer == buffer) {
                if (--strip->users == 0)
                    ofSize.erase(strip);
                break;
            }
        if (ofSize.empty())
            strips.sizes.erase(size);
    }
    buffer.Reset();
}

} // namespace

WaterSurface::WaterSurface() = default;

uint64_t WaterSurface::NextSerial()
{
    static uint64_t serial = 0;
    return ++serial;
}

WaterSurface::~WaterSurface()
{
    Unlink();
    RenderList::Get().Remove(renderItem);
    ReleaseIndices();
}

void WaterSurface::ReleaseIndices()
{
    GiveBackStrip(Cols, Rows, IndexBuffer);
}

std::vector<WaterCell>& WaterSurface::GetCells()
{
    if (Cells.size() != VertexCount)
        Cells.assign(VertexCount, WaterCell{});
    return Cells;
}

void WaterSurface::Build(int32_t cols, int32_t rows, float ownerValue, float flow, int32_t)
{
    CubeTexture* cube = nullptr;
    Texture* environment = nullptr;
    RenderHost::Get().GetEnvironmentMap(cube, environment);
    Material = ::Material(Color4(1.0f, 1.0f, 1.0f, 0.85f), environment, RenderModeWater, 0, 1);
    OwnerValue = ownerValue;
    Flow = flow;

    if (cols != Cols || rows != Rows) {
        const bool usable = cols >= 2 && rows >= 2 && static_cast<int64_t>(cols) * rows <= kMaxVertices;
        ReleaseIndices();
        Cols = usable ? cols : 0;
        Rows = usable ? rows : 0;
        VertexBuffer.Reset();
        Colors.Reset();
        VertexCount = 0;
        IndexCount = 0;
        if (usable) {
            VertexCount = static_cast<uint32_t>(cols) * static_cast<uint32_t>(rows);
            IndexCount = static_cast<uint32_t>((2 * rows - 2) * cols + 2 * rows - 4);
            VertexBuffer = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, sizeof(MeshVertex)));
            Colors = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, sizeof(uint32_t)));
            IndexBuffer = TakeStrip(cols, rows, IndexCount);
        }
    }
    // Still water everywhere: the cells are made again when a ripple needs them.
    Cells = {};
}

bool WaterSurface::IsInterior(int32_t cell) const
{
    if (cell < 0 || Cols < 3 || Rows < 3 || cell >= Cols * Rows)
        return false;
    const int32_t row = cell / Cols;
    const int32_t column = cell % Cols;
    return row >= 1 && row < Rows - 1 && column >= 1 && column < Cols - 1;
}

int32_t WaterSurface::CellAt(const Box& bounds, const Vec3& point) const
{
    if (Cols <= 0 || Rows <= 0)
        return -1;
    const float cellWidth = (bounds.max.x - bounds.min.x) / static_cast<float>(Cols);
    const float cellDepth = (bounds.max.z - bounds.min.z) / static_cast<float>(Rows);
    const float x = (point.x - bounds.min.x) / cellWidth;
    const float z = (point.z - bounds.min.z) / cellDepth;
    // A flat box or a point that is no number falls outside every cell (and never reaches the integer
    // conversion).
    if (!std::isfinite(x) || !std::isfinite(z) || x <= -1.0f || z <= -1.0f || x >= static_cast<float>(Cols) ||
        z >= static_cast<float>(Rows))
        return -1;
    const auto column = static_cast<int32_t>(x);
    const auto row = static_cast<int32_t>(z);
    if (column < 1 || column >= Cols - 1 || row < 1 || row >= Rows - 1)
        return -1;
    return row * Cols + column;
}

int32_t WaterSurface::FindNearestVertex(const Vec3& point) const
{
    if (Cols < 3 || Rows < 3 || !VertexBuffer)
        return -1;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t available = lock.CountOf<MeshVertex>();
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t row = 1; row < Rows - 1; ++row) {
        for (int32_t column = 1; column < Cols - 1; ++column) {
            const int32_t index = row * Cols + column;
            if (static_cast<uint32_t>(index) >= available)
                return best;
            const float distance = (vertices[index].position - point).LengthSquared();
            if (best < 0 || distance < bestDistance) {
                best = index;
                bestDistance = distance;
            }
        }
    }
    return best;
}

float WaterSurface::GetHeight(int32_t cell) const
{
    if (cell < 0 || static_cast<size_t>(cell) >= Cells.size())
        return 0.0f;
    return Cells[static_cast<size_t>(cell)].h;
}

void WaterSurface::AddDrop(int32_t cell, float strength)
{
    if (!IsInterior(cell) || !std::isfinite(strength))
        return;
    const float s = std::clamp(strength, -kMaxDropStrength, kMaxDropStrength);
    const int32_t w = Cols;
    std::vector<WaterCell>& cells = GetCells();
    auto at = [&cells](int32_t index) -> float& { return cells[static_cast<size_t>(index)].v; };
    at(cell) -= s;
    for (int32_t n : {cell - w, cell + w, cell - 1, cell + 1})
        at(n) -= s * 0.5f;
    for (int32_t n : {cell - w - 1, cell - w + 1, cell + w - 1, cell + w + 1})
        at(n) -= s * 0.25f;
}

void WaterSurface::AddEdge(WaterSurface* other, int32_t otherCell, int32_t ownCell)
{
    for (const WaterEdge& edge : Edges) {
        if (edge.other == other && edge.otherCell == otherCell)
            return;
    }
    Edges.push_back(WaterEdge{other, otherCell, ownCell});
    if (other && std::find(other->linkedFrom.begin(), other->linkedFrom.end(), this) == other->linkedFrom.end())
        other->linkedFrom.push_back(this);
}

void WaterSurface::ClearRipples()
{
    Cells = {};
    ResetNormals();
    DropOwnEdges();
}

void WaterSurface::DropOwnEdges()
{
    for (const WaterEdge& edge : Edges) {
        if (!edge.other || edge.other == this)
            continue;
        std::vector<WaterSurface*>& back = edge.other->linkedFrom;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
    }
    Edges.clear();
}

void WaterSurface::Unlink()
{
    const std::vector<WaterSurface*> from = std::move(linkedFrom);
    linkedFrom.clear();
    for (WaterSurface* source : from) {
        if (!source || source == this)
            continue;
        std::vector<WaterEdge>& edges = source->Edges;
        edges.erase(std::remove_if(edges.begin(), edges.end(), [this](const WaterEdge& e) { return e.other == this; }),
                    edges.end());
    }
    DropOwnEdges();
}

void WaterSurface::ResetNormals()
{
    if (Cols < 3 || Rows < 3 || !VertexBuffer)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
    if (lock.CountOf<MeshVertex>() < VertexCount)
        return;
    MeshVertex* vertices = lock.As<MeshVertex>();
    for (int32_t row = 1; row < Rows - 1; ++row) {
        for (int32_t column = 1; column < Cols - 1; ++column)
            vertices[row * Cols + column].normal = Vec3(0.0f, 1.0f, 0.0f);
    }
}

void WaterSurface::Step()
{
    const auto frame = static_cast<int64_t>(FrameClock::GetFrameNumber());
    if (frame == LastFrame)
        return;
    LastFrame = frame;
    const float now = FrameClock::GetRunningTime();
    if (!RenderHost::Get().IsWalkthroughRunning() || now - LastStep < kStepInterval)
        return;

    GetCells();
    Simulate();
    if (Flow > 0.0f && NextShift < now) {
        Shift();
        NextShift = now + (1.0f - Flow) * 0.1f;
    }
    for (const WaterEdge& edge : Edges) {
        if (!edge.other || edge.otherCell < 0 || static_cast<size_t>(edge.otherCell) >= edge.other->GetCells().size() ||
            edge.ownCell < 0 || static_cast<size_t>(edge.ownCell) >= Cells.size())
            continue;
        WaterCell& own = Cells[static_cast<size_t>(edge.ownCell)];
        WaterCell& other = edge.other->Cells[static_cast<size_t>(edge.otherCell)];
        other.h += own.h;
        other.v += own.v;
        own = WaterCell{};
    }
    LastStep = now;
}

void WaterSurface::Simulate()
{
    if (Cols < 3 || Rows < 3)
        return;
    const int32_t w = Cols;
    WaterCell* c = Cells.data();
    for (int32_t row = 1; row < Rows - 1; ++row) {
        for (int32_t column = 1; column < Cols - 1; ++column) {
            const int32_t i = row * w + column;
            const float orthogonal = c[i - w].h + c[i + w].h + c[i + 1].h + c[i - 1].h;
            const float diagonal = c[i - w + 1].h + c[i - w - 1].h + c[i + w + 1].h + c[i + w - 1].h;
            c[i].v = 2.0f * (orthogonal / 6.0f + diagonal / 12.0f - c[i].h) + kDamping * c[i].v;
        }
    }

    // Heights advance in row order and each normal is taken at once, from the block as it stands: the
    // row above and the cells to the left already advanced, the rest not yet.
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
    MeshVertex* vertices = lock.CountOf<MeshVertex>() >= VertexCount ? lock.As<MeshVertex>() : nullptr;
    for (int32_t row = 1; row < Rows - 1; ++row) {
        for (int32_t column = 1; column < Cols - 1; ++column) {
            const int32_t i = row * w + column;
            c[i].h += c[i].v;
            if (!vertices)
                continue;
            const float nx =
                (c[i - w - 1].h + c[i - 1].h + c[i + w - 1].h) - (c[i - w + 1].h + c[i + 1].h + c[i + w + 1].h);
            const float nz =
                (c[i - w - 1].h + c[i - w].h + c[i - w + 1].h) - (c[i + w - 1].h + c[i + w].h + c[i + w + 1].h);
            vertices[i].normal = Vec3(nx, 1.0f, nz);
        }
    }
}

void WaterSurface::Shift()
{
    if (Cols < 3 || Rows < 3)
        return;
    const int32_t w = Cols;
    for (int32_t row = Rows - 2; row >= 1; --row) {
        for (int32_t column = 1; column < Cols - 1; ++column) {
            Cells[static_cast<size_t>(row * w + column)] = Cells[static_cast<size_t>((row - 1) * w + column)];
            Cells[static_cast<size_t>((row - 1) * w + column)].v = 0.0f;
        }
    }
}

void WaterSurface::Draw(DrawContext& context)
{
    if (CurrentDevice && CurrentDevice->GetCaptureState() == CaptureCapturing)
        return;
    if (!EffectHost::Get().IsWaterAnimationStopped())
        Step();
    // The sky's picture of the moment: a time of day chosen after the water was built shows on it at once.
    CubeTexture* cube = nullptr;
    Texture* environment = nullptr;
    RenderHost::Get().GetEnvironmentMap(cube, environment);
    if (Material.Texture != environment)
        AssignResource(Material.Texture, environment);
    // The surface's own item; a second draw before the flush queues one of its own.
    if (!renderItem.IsLent()) {
        renderItem.sortKey = SortKey;
        renderItem.SetTransform(context.TopTransform());
        if (context.AddKeptRenderItem(renderItem))
            return;
    }
    context.AddRenderItem(std::make_unique<WaterRenderItem>(SortKey, context.TopTransform(), this));
}
