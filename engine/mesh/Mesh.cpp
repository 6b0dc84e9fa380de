#include "engine/mesh/Mesh.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>
#include <utility>

#include "core/base/DirectXErrorLog.h"
#include "core/geometry/GeometricQueries.h"
#include "core/geometry/RayQuery.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "engine/device/Device.h"
#include "engine/draw/DrawHost.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuffers.h"
#include "engine/mesh/MeshRayGrid.h"
#include "engine/model/Model.h"

namespace {

// The colour of the pick normals of the debug overlay.
constexpr uint32_t kHitNormalColor = 0xFFFFFF00u;

// Whole vertices (or indices) that both the count and the buffer hold.
uint32_t Usable(int32_t count, uint32_t held)
{
    return count <= 0 ? 0u : std::min(static_cast<uint32_t>(count), held);
}

void FillWords(GfxVertexBuffer* buffer, uint32_t word)
{
    MeshBufferLock<GfxVertexBuffer> lock(buffer, 0);
    std::fill_n(lock.As<uint32_t>(), lock.CountOf<uint32_t>(), word);
}

// Whether the matrix maps points without a division (its last column 0, 0, 0, 1): a point's share of a segment is
// then the same on both sides.
bool IsAffine(const Matrix& m)
{
    return m._14 == 0.0f && m._24 == 0.0f && m._34 == 0.0f && m._44 == 1.0f;
}

float LargestMagnitude(const Vec3& v)
{
    return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
}

// The length along the segment from start to end in the mesh's space (limit long) beyond which no triangle can give a
// hit the query keeps, nearer than its current one; limit when that is not known. The share of the segment before
// the current hit is the same in the mesh's space, and the room left beyond it is far beyond the rounding of both
// transforms and of the triangle test, at the magnitude of everything involved.
float NearerLimit(const RayQuery& query, const Matrix& world, const Matrix& toMesh, const Box& bounds,
                  const Vec3& start, const Vec3& end, float limit)
{
    if (!query.HasHit() || !IsAffine(world) || !IsAffine(toMesh) || !(query.length > 0.0f))
        return limit;
    const float reach = std::max(LargestMagnitude(bounds.min), LargestMagnitude(bounds.max));
    // The largest world coordinate of the box's points under the matrix.
    const float mapped =
        std::max({std::fabs(world._41) + reach * (std::fabs(world._11) + std::fabs(world._21) + std::fabs(world._31)),
                  std::fabs(world._42) + reach * (std::fabs(world._12) + std::fabs(world._22) + std::fabs(world._32)),
                  std::fabs(world._43) + reach * (std::fabs(world._13) + std::fabs(world._23) + std::fabs(world._33))});
    const float worldScale = std::max({1.0f, LargestMagnitude(query.start), LargestMagnitude(query.end), mapped});
    const float meshScale = std::max({1.0f, reach, LargestMagnitude(start), LargestMagnitude(end)});
    const float share = (query.hitDistance + 1e-3f * worldScale) / query.length;
    const float nearer = share * limit + 1e-3f * meshScale;
    // Anything not finite (a NaN is dropped by the largest-of above) leaves the limit alone.
    const float all = query.hitDistance + query.length + worldScale + meshScale + limit + reach + mapped + start.x +
                      start.y + start.z + end.x + end.y + end.z;
    if (!std::isfinite(all) || !std::isfinite(nearer))
        return limit;
    return std::min(limit, nearer);
}

} // namespace

Plane& PlaneFromTriangle(Plane& out, const Vec3& a, const Vec3& b, const Vec3& c)
{
    Vec3 n = (c - a).Cross(a - b);
    n.NormalizeVec3();
    out = Plane(n.x, n.y, n.z, -a.Dot(n));
    return out;
}

// ---- Construction ----

Mesh::Mesh() = default;

Mesh::Mesh(const Mesh& other)
    : VertexBuffer(other.VertexBuffer), IndexBuffer(other.IndexBuffer), Parts(other.Parts),
      SkinWeights(other.SkinWeights), BindPose(other.BindPose), VertexCount(other.VertexCount),
      IndexCount(other.IndexCount), Material(other.Material), SortMode(other.SortMode), Bounds(other.Bounds),
      sharesBuffers(true), rayGrids(other.SharedRayGrids())
{
}

Mesh::Mesh(const MeshVertex* vertices, const uint16_t* indices, uint16_t indexBase, int32_t vertexCount,
           int32_t indexCount, const ::Material& material, bool vertexLit)
    : VertexCount(std::max(vertexCount, 0)), IndexCount(std::max(indexCount, 0)), Material(material)
{
    if (VertexCount > 0) {
        VertexBuffer = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, sizeof(MeshVertex)));
        MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
        std::memcpy(lock.Data(), vertices, static_cast<size_t>(VertexCount) * sizeof(MeshVertex));
    }
    if (IndexCount > 0) {
        IndexBuffer = NewMeshIndexBuffer(MeshBufferBytes(IndexCount, sizeof(uint16_t)));
        MeshBufferLock<GfxIndexBuffer> lock(IndexBuffer, 0);
        uint16_t* out = lock.As<uint16_t>();
        for (int32_t i = 0; i < IndexCount; ++i)
            out[i] = static_cast<uint16_t>(indices[i] - indexBase);
    }
    ComputeBounds();
    if (vertexLit)
        CreateColorStream();
    else
        SortByParts();
}

Mesh::~Mesh() = default;

GfxRef<GfxVertexBuffer> Mesh::NewColorStream() const
{
    GfxRef<GfxVertexBuffer> buffer = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, sizeof(uint32_t)));
    FillWords(buffer.Get(), 0xFFFFFFFFu);
    return buffer;
}

void Mesh::Create(int32_t vertexCount, int32_t triangleCount, const ::Material& material)
{
    // Whatever the mesh held belonged to other counts.
    VertexBuffer.Reset();
    IndexBuffer.Reset();
    Parts.reset();
    SkinWeights.reset();
    BindPose.reset();
    Colors.Reset();
    LightmapUVs.Reset();
    rayGrids.reset();
    sharesBuffers = false;
    VertexCount = std::max(vertexCount, 0);
    IndexCount = static_cast<int32_t>(std::min<int64_t>(3 * static_cast<int64_t>(std::max(triangleCount, 0)),
                                                        std::numeric_limits<int32_t>::max() / 3 * 3));
    Material = material;
    if (VertexCount > 0)
        VertexBuffer = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, sizeof(MeshVertex)));
    if (IndexCount > 0)
        IndexBuffer = NewMeshIndexBuffer(MeshBufferBytes(IndexCount, sizeof(uint16_t)));
}

void Mesh::CreateGrid(int32_t w, int32_t h, const ::Material& material)
{
    // Below two vertices a side there are no cells (the index formula would
    // give a negative or meaningless number there).
    const bool cells = w >= 2 && h >= 2;
    const int64_t vertices = static_cast<int64_t>(std::max(w, 0)) * std::max(h, 0);
    const int64_t indices = cells ? (6 * static_cast<int64_t>(w) - 6) * (h - 1) : 0;
    if (vertices > std::numeric_limits<int32_t>::max() || indices > std::numeric_limits<int32_t>::max())
        LogDirectXError(E_OUTOFMEMORY);
    Create(static_cast<int32_t>(vertices), static_cast<int32_t>(indices / 3), material);
    if (!IndexBuffer)
        return;
    MeshBufferLock<GfxIndexBuffer> lock(IndexBuffer, 0);
    uint16_t* out = lock.As<uint16_t>();
    for (int32_t r = 0; r + 1 < h; ++r) {
        for (int32_t c = 0; c + 1 < w; ++c) {
            const int32_t i = r * w + c;
            *out++ = static_cast<uint16_t>(i);
            *out++ = static_cast<uint16_t>(i + w);
            *out++ = static_cast<uint16_t>(i + 1);
            *out++ = static_cast<uint16_t>(i + 1);
            *out++ = static_cast<uint16_t>(i + w);
            *out++ = static_cast<uint16_t>(i + w + 1);
        }
    }
}

void Mesh::SetIndexBuffer(GfxRef<GfxIndexBuffer> buffer)
{
    IndexBuffer = std::move(buffer);
    IndexCount = 0;
    rayGrids.reset();
    if (!IndexBuffer)
        return;
    GfxIndexBufferDesc desc;
    const GfxResult result = IndexBuffer->GetDesc(&desc);
    if (GfxFailed(result))
        LogDirectXError(result);
    IndexCount = static_cast<int32_t>(std::min<uint32_t>(desc.Size / 2, std::numeric_limits<int32_t>::max()));
}

// ---- Geometry ----

void Mesh::ComputeBounds()
{
    Bounds.Reset();
    if (VertexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t count = Usable(VertexCount, lock.CountOf<MeshVertex>());
    for (uint32_t i = 0; i < count; ++i)
        Bounds.Extend(vertices[i].position);
}

void Mesh::ExtendBounds(const Matrix& matrix, Box& box) const
{
    if (VertexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t count = Usable(VertexCount, lock.CountOf<MeshVertex>());
    // Each vertex as Vec3::TransformCoord places it and the box grown as Box::Extend grows it, written out here so
    // that the many vertices of an open's models are worked without two calls each: the same sums in the same
    // order and the same comparisons, so the same box to the bit.
    const Matrix m = matrix;
    Vec3 low = box.min, high = box.max;
    for (uint32_t i = 0; i < count; ++i) {
        const Vec3& p = vertices[i].position;
        const float tx = p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41;
        const float ty = p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42;
        const float tz = p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43;
        const float tw = p.x * m._14 + p.y * m._24 + p.z * m._34 + m._44;
        const float x = tx / tw, y = ty / tw, z = tz / tw;
        if (x < low.x)
            low.x = x;
        if (y < low.y)
            low.y = y;
        if (z < low.z)
            low.z = z;
        if (x > high.x)
            high.x = x;
        if (y > high.y)
            high.y = y;
        if (z > high.z)
            high.z = z;
    }
    box.min = low;
    box.max = high;
}

void Mesh::TransformVertices(const Matrix& matrix)
{
    if (VertexCount <= 0 || sharesBuffers)
        return;
    rayGrids.reset();
    // Normals turn with the matrix without its translation (not the inverse
    // transpose): the program only transforms by rotations and uniform scales.
    MeshBufferLock<GfxVertexBuffer> lock(VertexBuffer, 0);
    MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t count = Usable(VertexCount, lock.CountOf<MeshVertex>());
    for (uint32_t i = 0; i < count; ++i) {
        vertices[i].position = vertices[i].position.TransformCoord(matrix);
        vertices[i].normal = vertices[i].normal.TransformNormal(matrix);
        vertices[i].normal.NormalizeVec3();
    }
}

void Mesh::ComputeNormals(bool normalise)
{
    if (VertexCount <= 0)
        return;
    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, 0);
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, D3DLOCK_READONLY);
    MeshVertex* vertices = vertexLock.As<MeshVertex>();
    const uint16_t* indices = indexLock.As<uint16_t>();
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const uint32_t indexCount = Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3 * 3;

    for (uint32_t i = 0; i < vertexCount; ++i)
        vertices[i].normal = Vec3(0.0f, 0.0f, 0.0f);
    for (uint32_t t = 0; t < indexCount; t += 3) {
        const uint16_t a = indices[t];
        const uint16_t b = indices[t + 1];
        const uint16_t c = indices[t + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        Plane plane;
        PlaneFromTriangle(plane, vertices[a].position, vertices[b].position, vertices[c].position);
        const Vec3 n = plane.Normal();
        vertices[a].normal += n;
        vertices[b].normal += n;
        vertices[c].normal += n;
    }
    if (normalise) {
        for (uint32_t i = 0; i < vertexCount; ++i)
            vertices[i].normal.NormalizeVec3();
    }
}

const std::shared_ptr<Mesh::RayGrids>& Mesh::SharedRayGrids() const
{
    if (!rayGrids)
        rayGrids = std::make_shared<RayGrids>();
    return rayGrids;
}

namespace {

struct SharedTestsOnThread;

// The threads' counts, read by Settle once every thread that shared tests is done with them.
struct SharedTestsRegistry
{
    std::mutex mutex;
    std::vector<SharedTestsOnThread*> threads;
};

// Kept to the end of the program: a worker thread's counts let go of their place as the thread ends, which may be
// while the program's statics go.
SharedTestsRegistry& Registry()
{
    static SharedTestsRegistry* registry = new SharedTestsRegistry;
    return *registry;
}

// What the ray tests of a thread that shares the meshes with others would have counted, kept on the thread (no
// lock for each run of tests) until Settle.
struct SharedTestsOnThread
{
    int depth = 0;
    bool registered = false;
    uint32_t tested = 0;
    uint32_t hit = 0;
    std::vector<std::pair<const Mesh*, bool>> withoutGrid;

    ~SharedTestsOnThread()
    {
        if (!registered)
            return;
        SharedTestsRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        std::erase(registry.threads, this);
    }
};

thread_local SharedTestsOnThread sharedTests;

} // namespace

Mesh::SharedRayTests::SharedRayTests()
{
    if (sharedTests.depth++ == 0 && !sharedTests.registered) {
        SharedTestsRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        registry.threads.push_back(&sharedTests);
        sharedTests.registered = true;
    }
}

Mesh::SharedRayTests::~SharedRayTests()
{
    --sharedTests.depth;
}

bool Mesh::SharedRayTests::Allowed()
{
    return (Model::DebugFlags & kDebugRayHitNormals) == 0;
}

void Mesh::SharedRayTests::Settle()
{
    SharedTestsRegistry& registry = Registry();
    std::vector<std::pair<const Mesh*, bool>> withoutGrid;
    {
        std::lock_guard<std::mutex> lock(registry.mutex);
        for (SharedTestsOnThread* thread : registry.threads) {
            TrianglesTested += thread->tested;
            TrianglesHit += thread->hit;
            thread->tested = 0;
            thread->hit = 0;
            withoutGrid.insert(withoutGrid.end(), thread->withoutGrid.begin(), thread->withoutGrid.end());
            thread->withoutGrid.clear();
        }
    }
    // In the order of the threads, not of the tests: a grid reads the same triangles whenever it is built.
    for (const auto& [mesh, downward] : withoutGrid)
        mesh->CountTestWithoutGrid(downward);
}

void Mesh::ReadyForSharedRayTests() const
{
    SharedRayGrids();
    if (VertexCount <= 0)
        return;
    // Probes straight down shared out to threads would each try every triangle until the batch is over, as no
    // thread builds a grid the others read: the grid is built now, as the first tests of one thread would build it.
    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, D3DLOCK_READONLY);
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const uint32_t indexCount = Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3 * 3;
    if (!MeshRayGrid::Worth(indexCount / 3, MeshRayGrid::kTestsBeforeGrid))
        return;
    for (uint32_t test = 0; test < MeshRayGrid::kTestsBeforeGrid && !GridAsItIs(true, vertexCount, indexCount); ++test)
        GridForTest(true, vertexLock.As<MeshVertex>(), vertexCount, indexLock.As<uint16_t>(), indexCount);
}

const MeshRayGrid* Mesh::GridForTest(bool downward, const MeshVertex* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount) const
{
    RayGrids* grids = SharedRayGrids().get();
    const std::shared_ptr<const MeshRayGrid>& shared = downward ? grids->downward : grids->any;
    if (shared && !shared->Matches(VertexBuffer, IndexBuffer, vertexCount, indexCount)) {
        // Grids of other buffers than this mesh's: its copies may still read those, this mesh goes on alone.
        if (rayGrids.use_count() > 1)
            rayGrids = std::make_shared<RayGrids>();
        grids = rayGrids.get();
        (downward ? grids->downward : grids->any).reset();
        (downward ? grids->testsWithoutDownward : grids->testsWithoutAny) = 0;
    }
    std::shared_ptr<const MeshRayGrid>& grid = downward ? grids->downward : grids->any;
    uint32_t& testsWithout = downward ? grids->testsWithoutDownward : grids->testsWithoutAny;
    if (!grid && MeshRayGrid::Worth(indexCount / 3, ++testsWithout)) {
        grid = MeshRayGrid::Build(VertexBuffer, IndexBuffer, vertices, vertexCount, indices, indexCount,
                                  downward ? MeshRayGrid::Kind::kDownward : MeshRayGrid::Kind::kAnyRay);
        testsWithout = 0;
    }
    return grid.get();
}

const MeshRayGrid* Mesh::GridAsItIs(bool downward, uint32_t vertexCount, uint32_t indexCount) const
{
    if (!rayGrids)
        return nullptr;
    const std::shared_ptr<const MeshRayGrid>& grid = downward ? rayGrids->downward : rayGrids->any;
    return grid && grid->Matches(VertexBuffer, IndexBuffer, vertexCount, indexCount) ? grid.get() : nullptr;
}

void Mesh::CountTestWithoutGrid(bool downward) const
{
    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, D3DLOCK_READONLY);
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, D3DLOCK_READONLY);
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const uint32_t indexCount = Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3 * 3;
    GridForTest(downward, vertexLock.As<MeshVertex>(), vertexCount, indexLock.As<uint16_t>(), indexCount);
}

bool Mesh::PassesOver(const RayQuery& query) const
{
    return VertexCount <= 0 || (query.HasHit() && (query.flags & RayQuery::kFirstHit)) ||
           (Material.IsWater == 1 && !(query.flags & RayQuery::kWater));
}

void Mesh::RayTest(const Matrix& world, RayQuery& query, ModelNode* node) const
{
    if (PassesOver(query))
        return;
    // A scale of 0 (a model placed at size 0) gives no hit rather than ending
    // the program.
    Matrix toMesh = world;
    if (toMesh.TryInvert())
        RayTest(world, toMesh, query, node);
}

void Mesh::RayTest(const Matrix& world, const Matrix& toMesh, RayQuery& query, ModelNode* node) const
{
    if (PassesOver(query))
        return;
    const Vec3 start = query.start.TransformCoord(toMesh);
    const Vec3 end = query.end.TransformCoord(toMesh);
    // A line straight up or down in the mesh's space beside the box in x or z misses it whatever its length: the box
    // test below would find no side it crosses there. Ground probes pass most meshes of the models over them so.
    if (start.x == end.x && start.z == end.z && std::isfinite(start.x) && std::isfinite(start.z) &&
        (start.x < Bounds.min.x || start.x > Bounds.max.x || start.z < Bounds.min.z || start.z > Bounds.max.z))
        return;
    const Vec3 dir = (end - start).Normalized();
    float limit = (end - start).Length();
    // Only a hit nearer than the current one is kept: the mesh (or a triangle) met only beyond it is not asked.
    limit = NearerLimit(query, world, toMesh, Bounds, start, end, limit);
    if (!IntersectRayBox(Bounds, start, dir, limit))
        return;

    // Tests shared with other threads read the buffers without locks and count on their own thread.
    const bool sharing = sharedTests.depth > 0;
    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, MeshBufferLock<GfxVertexBuffer>::ReadOnly{sharing});
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, MeshBufferLock<GfxIndexBuffer>::ReadOnly{sharing});
    const MeshVertex* vertices = vertexLock.As<MeshVertex>();
    const uint16_t* indices = indexLock.As<uint16_t>();
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const uint32_t indexCount = Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3 * 3;

    uint32_t& tested = sharing ? sharedTests.tested : TrianglesTested;
    uint32_t& hit = sharing ? sharedTests.hit : TrianglesHit;
    // Tests one triangle; true when the test is over (the query takes the first hit).
    const auto test = [&](uint32_t t) {
        const uint16_t i0 = indices[t];
        const uint16_t i1 = indices[t + 1];
        const uint16_t i2 = indices[t + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
            return false;
        const MeshVertex& v0 = vertices[i0];
        const MeshVertex& v1 = vertices[i1];
        const MeshVertex& v2 = vertices[i2];
        Vec3 h;
        Vec2 weights;
        ++tested;
        if (!IntersectRayTriangle(start, dir, limit, v0.position, v1.position, v2.position, &h, &weights))
            return false;
        ++hit;

        const Vec3 hitPoint = h.TransformCoord(world);
        const float distance = (hitPoint - query.start).Length();
        if (!(distance < query.hitDistance))
            return false;
        // Only a point on the triangle is a hit: the scene's pick passes over objects by their boxes.
        if (!HitNearTriangle(hitPoint, query.start, v0.position.TransformCoord(world),
                             v1.position.TransformCoord(world), v2.position.TransformCoord(world)))
            return false;
        Vec3 normal = v0.normal + (v1.normal - v0.normal) * weights.x + (v2.normal - v0.normal) * weights.y;
        normal = normal.TransformNormal(world);
        normal.NormalizeVec3();
        query.hitPoint = hitPoint;
        query.hitNormal = normal;
        query.hitDistance = distance;
        query.hitData = Material.IsWater;
        query.hitNode = node;
        if (Model::DebugFlags & kDebugRayHitNormals)
            DrawHost::Get().AddLine(hitPoint, hitPoint + normal * 20.0f, kHitNormalColor);
        if (query.flags & RayQuery::kFirstHit)
            return true;
        // Only nearer triangles can still hit.
        limit = (h - start).Length();
        return false;
    };

    // A ray straight down (a ground probe) reads the one column of triangles under its start; other rays the cells
    // near their line. Each kind has its grid, made after a few tests of every triangle.
    const bool downward = dir.x == 0.0f && dir.z == 0.0f && dir.y < 0.0f;
    const MeshRayGrid* grid = nullptr;
    if (!sharing) {
        grid = GridForTest(downward, vertices, vertexCount, indices, indexCount);
    } else {
        // Other threads read the grids meanwhile: a test that finds none is counted toward one when they are done.
        grid = GridAsItIs(downward, vertexCount, indexCount);
        if (!grid)
            sharedTests.withoutGrid.emplace_back(this, downward);
    }
    thread_local std::vector<uint32_t> candidates;
    std::span<const uint32_t> asked;
    if (grid && (downward ? grid->DownwardCandidates(start, dir.y, candidates, asked)
                          : grid->Candidates(start, dir, grid->MarginFor(start), candidates))) {
        if (!downward)
            asked = candidates;
        for (const uint32_t t : asked)
            if (test(t))
                return;
        return;
    }
    for (uint32_t t = 0; t < indexCount; t += 3)
        if (test(t))
            return;
}

bool Mesh::RectOfPoints(const Matrix& view, const Matrix& projection, const ScreenRect& viewport, const Matrix& world,
                        const void* points, int count, ScreenRect& out)
{
    CurrentViewState state;
    state.view = view;
    state.projection = projection;
    state.viewRect = viewport;
    state.clientRect = viewport;
    if (!ScreenRectOfPointsInState(state, world, points, count, sizeof(MeshVertex), out))
        return false;
    out.left = std::max(out.left, viewport.left);
    out.top = std::max(out.top, viewport.top);
    out.right = std::min(out.right, viewport.right);
    out.bottom = std::min(out.bottom, viewport.bottom);
    return !out.IsEmpty();
}

bool Mesh::RectOfPointsInView(const Matrix& world, const void* points, int count, ScreenRect& out)
{
    return ScreenRectOfPointsInView(world, points, count, sizeof(MeshVertex), out);
}

// ---- Streams ----

void Mesh::CreateColorStream()
{
    if (!Colors && VertexCount > 0)
        Colors = NewColorStream();
}

void Mesh::ResetColors()
{
    if (Colors)
        FillWords(Colors.Get(), 0xFFFFFFFFu);
}

void Mesh::SetSinglePart(uint8_t wrapU, uint8_t wrapV)
{
    Parts = std::make_shared<const std::vector<MeshPart>>(std::vector<MeshPart>{MeshPart{0, 0, wrapU, wrapV}});
}

void Mesh::CreateLightmapUVStream()
{
    if (!LightmapUVs && VertexCount > 0)
        LightmapUVs = NewMeshVertexBuffer(MeshBufferBytes(VertexCount, 2 * sizeof(float)));
}
