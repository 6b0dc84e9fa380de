/*
 * Rebuilds a mesh's vertices from a stored rest shape on every call, so the height offsets of one
 * frame never add to those of the last. Attach must run first: it copies positions and normals out
 * of the vertex buffer and groups the vertices that share a position. Displace samples the texture
 * for both layers, writes the moved positions, has the mesh recompute its normals and then copies
 * each group's first vertex over the others. The stored VertexCount ties the two together, and
 * zero turns Displace into a no-op.
 */
#include "engine/mesh/MeshDisplacer.h"

#include <algorithm>
#include <map>

#include "core/math/MathUtil.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/resources/Texture.h"
#include "platform/gfx/Formats.h"

namespace {

// Positions compared x, then y, then z, by exact float equality (a NaN after
// every number), so damaged data still gives a consistent order.
struct PositionLess
{
    // Two NaNs compare equal, which gives std::map the strict ordering it needs. -0.0 and 0.0 also
    // compare equal, so vertices that differ only in that sign are welded.
    static int Compare(float a, float b)
    {
        if (a < b)
            return -1;
        if (b < a)
            return 1;
        const bool nanA = a != a;
        const bool nanB = b != b;
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    }
    bool operator()(const Vec3& a, const Vec3& b) const
    {
        if (const int x = Compare(a.x, b.x))
            return x < 0;
        if (const int y = Compare(a.y, b.y))
            return y < 0;
        return Compare(a.z, b.z) < 0;
    }
};

// The texel's value at the layer's scrolled position: the low byte of the
// 32-bit word. Coordinates go through a signed 64-bit integer before they
// wrap, so negative rows (the scrolling runs backwards) and long running
// times stay defined.
float LayerHeight(const DisplaceLayer& layer, float u, float v, float time, float bias, const uint8_t* bits,
                  uint32_t pitch, uint32_t width, uint32_t height)
{
    // The modulo makes the texture repeat: with uScale 2, u 0.75 and width 64 the product is 96,
    // which reads column 32.
    const uint32_t x = TruncateWrapToUInt32(layer.uScale * u * static_cast<float>(width)) % width;
    // A row of -1 wraps to 4294967295, which for a height of 64 is row 63. Running backwards past
    // row 0 therefore continues at the last row when the height is a power of two.
    const uint32_t y =
        TruncateWrapToUInt32((time * layer.vSpeed + layer.vScale * v) * static_cast<float>(height)) % height;
    // Rows are pitch bytes apart, which may be more than width * 4, and each texel takes four
    // bytes.
    const uint8_t value = bits[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4];
    // The factor is 1/255. With bias -0.5 and amplitude 2, a texel of 255 gives 1.0 and a texel of
    // 0 gives -1.0.
    return (static_cast<float>(value) * 0.003921569f + bias) * layer.amplitude;
}

} // namespace

MeshDisplacer::MeshDisplacer() = default;

MeshDisplacer::~MeshDisplacer()
{
    ClearGroups();
    // HeldTexture is a raw pointer, so no member destructor would give its counted reference back.
    AssignResource(HeldTexture, static_cast<Texture*>(nullptr));
}

void MeshDisplacer::ClearGroups()
{
    Groups.clear();
    // clear() alone keeps the capacity; this asks for the memory to be returned as well.
    Groups.shrink_to_fit();
}

void MeshDisplacer::Attach(Mesh* mesh, float bias)
{
    // Everything from the previous mesh is reset before the early return, so a null or empty mesh
    // leaves VertexCount at 0 and Displace does nothing.
    Bias = bias;
    BasePositions.clear();
    BaseNormals.clear();
    VertexCount = 0;
    ClearGroups();
    DisplacedMesh = mesh;
    if (!mesh || mesh->VertexCount <= 0)
        return;

    MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* vertices = lock.As<MeshVertex>();
    const uint32_t count = std::min(static_cast<uint32_t>(mesh->VertexCount), lock.CountOf<MeshVertex>());
    VertexCount = static_cast<int32_t>(count);
    BasePositions.resize(count);
    BaseNormals.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        BasePositions[i] = vertices[i].position;
        BaseNormals[i] = vertices[i].normal;
    }

    // firstAt maps a position to the lowest vertex index that has it, and groupOf maps that index
    // to its slot in Groups. If vertices 0, 3 and 7 coincide, 3 creates the group {0, {3}} and 7
    // joins it. A vertex that shares its position with no other gets no group.
    std::map<Vec3, int32_t, PositionLess> firstAt;
    std::map<int32_t, size_t> groupOf;
    for (int32_t i = 0; i < VertexCount; ++i) {
        const auto [at, inserted] = firstAt.try_emplace(BasePositions[i], i);
        if (inserted)
            continue;
        const int32_t first = at->second;
        const auto [group, created] = groupOf.try_emplace(first, Groups.size());
        if (created)
            Groups.push_back(WeldGroup{first, {}});
        Groups[group->second].Others.push_back(i);
    }
}

void MeshDisplacer::Displace(Texture& texture, const DisplaceLayer& a, const DisplaceLayer& b, float time,
                             bool normalise)
{
    Mesh* mesh = DisplacedMesh;
    if (!mesh || VertexCount <= 0)
        return;
    TextureLock texels(texture, 1, 0);
    GfxSurfaceDesc desc;
    GfxTexture* device = texture.D3DTexture;
    if (!device || GfxFailed(device->GetLevelDesc(0, &desc)))
        return;
    const uint32_t width = desc.Width;
    const uint32_t height = desc.Height;
    const uint32_t pitch = texels.Pitch();
    const auto* bits = static_cast<const uint8_t*>(texels.Bits());
    // These tests come before any vertex is written. LayerHeight divides by width and height and
    // steps four bytes per texel, so a zero size or a short pitch must not reach it.
    if (!bits || width == 0 || height == 0 || GfxFormatBitsPerPixel(desc.Format) != 32 ||
        GfxFormatIsBlockCompressed(desc.Format) || pitch < width * 4)
        return;

    {
        // The inner scope ends this lock before ComputeNormals works on the mesh.
        MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
        MeshVertex* vertices = lock.As<MeshVertex>();
        const uint32_t count = std::min(static_cast<uint32_t>(VertexCount), lock.CountOf<MeshVertex>());
        for (uint32_t i = 0; i < count; ++i) {
            const float u = vertices[i].u;
            const float v = vertices[i].v;
            const float h = LayerHeight(a, u, v, time, Bias, bits, pitch, width, height) +
                            LayerHeight(b, u, v, time, Bias, bits, pitch, width, height);
            // The offset starts from the stored base, not from the current position. With base y
            // 1, normal (0, 1, 0) and layer heights 0.25 and -0.1, y becomes 1.15.
            vertices[i].position = BasePositions[i] + BaseNormals[i] * h;
        }
    }

    mesh->ComputeNormals(normalise);

    // Seam vertices have different texture coordinates and so may have moved by different heights.
    // The copy has to follow ComputeNormals, which would otherwise overwrite the shared normals.
    MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, 0);
    MeshVertex* vertices = lock.As<MeshVertex>();
    const int32_t count =
        static_cast<int32_t>(std::min(static_cast<uint32_t>(VertexCount), lock.CountOf<MeshVertex>()));
    for (const WeldGroup& group : Groups) {
        // The buffer may hold fewer vertices now than when the groups were built, so both the
        // first and the other indices are checked again.
        if (group.First >= count)
            continue;
        for (int32_t other : group.Others) {
            if (other < count) {
                vertices[other].position = vertices[group.First].position;
                vertices[other].normal = vertices[group.First].normal;
            }
        }
    }
}
