// The lighting state of Mesh: connected parts for a lightmap, discarding and
// releasing lighting, and the saved lighting block.

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "core/io/DataStream.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuffers.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

uint32_t Usable(int32_t count, uint32_t held)
{
    return count <= 0 ? 0u : std::min(static_cast<uint32_t>(count), held);
}

// No vertex buffer holds more vertices than this; it keeps every block
// length within 32 bits.
constexpr uint32_t kMaxBlockVertices = 0xFFFFFFFFu / 32;

void WriteUInt32(DataStream& stream, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

bool ReadUInt32(DataStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4)
        return false;
    value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
            (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return true;
}

// Writes count elements of elementSize bytes from the stream buffer; what the
// buffer does not hold is written as zeros, so the block always has the
// length its count announces.
void WriteStream(DataStream& stream, GfxVertexBuffer* buffer, uint32_t count, uint32_t elementSize)
{
    MeshBufferLock<GfxVertexBuffer> lock(buffer, D3DLOCK_READONLY);
    const uint32_t wanted = count * elementSize;
    const uint32_t held = std::min(wanted, lock.Size() / elementSize * elementSize);
    stream.Write(lock.Data(), held);
    static const uint8_t zeros[64] = {};
    for (uint32_t written = held; written < wanted;) {
        const uint32_t n = std::min<uint32_t>(sizeof zeros, wanted - written);
        stream.Write(zeros, n);
        written += n;
    }
}

// The working lists of sorting a mesh's triangles by parts.
struct PartSortLists
{
    std::vector<uint32_t> firstUse;
    std::vector<uint32_t> uses;
    std::vector<uint32_t> fill;
    std::vector<uint32_t> partOf;
    std::vector<uint32_t> stack;
    std::vector<uint32_t> order;
    std::vector<uint32_t> newIndexOf;
    std::vector<uint16_t> newIndices;
    std::vector<MeshVertex> newVertices;
};

// A thread keeps the lists of meshes up to this many triangles from one sort to the next: an open
// makes thousands of small meshes, and each sort needed nine lists of its own. A larger mesh's
// lists are its own, so a thread keeps no more than some megabytes.
constexpr uint32_t kKeptSortTriangles = 1u << 15;

PartSortLists& KeptPartSortLists()
{
    thread_local PartSortLists kept;
    return kept;
}

} // namespace

void Mesh::SortByParts()
{
    if (Parts || VertexCount <= 0 || SkinWeights)
        return;
    auto parts = std::make_shared<std::vector<MeshPart>>();
    Parts = parts;
    // The triangles and vertices move.
    rayGrids.reset();

    MeshBufferLock<GfxVertexBuffer> vertexLock(VertexBuffer, 0);
    MeshBufferLock<GfxIndexBuffer> indexLock(IndexBuffer, 0);
    MeshVertex* vertices = vertexLock.As<MeshVertex>();
    uint16_t* indices = indexLock.As<uint16_t>();
    const uint32_t vertexCount = Usable(VertexCount, vertexLock.CountOf<MeshVertex>());
    const uint32_t triangleCount = Usable(IndexCount, indexLock.CountOf<uint16_t>()) / 3;
    if (vertexCount == 0 || triangleCount == 0)
        return;
    auto valid = [vertexCount](uint16_t index) { return index < vertexCount; };

    PartSortLists own;
    PartSortLists& lists = triangleCount <= kKeptSortTriangles ? KeptPartSortLists() : own;

    // The triangles that use each vertex, as one flat list with an offset per
    // vertex.
    std::vector<uint32_t>& firstUse = lists.firstUse;
    firstUse.assign(vertexCount + 1, 0);
    for (uint32_t i = 0; i < triangleCount * 3; ++i) {
        if (valid(indices[i]))
            ++firstUse[indices[i] + 1];
    }
    std::partial_sum(firstUse.begin(), firstUse.end(), firstUse.begin());
    std::vector<uint32_t>& uses = lists.uses;
    uses.resize(firstUse.back());
    {
        std::vector<uint32_t>& fill = lists.fill;
        fill.assign(firstUse.begin(), firstUse.end() - 1);
        for (uint32_t i = 0; i < triangleCount * 3; ++i) {
            if (valid(indices[i]))
                uses[fill[indices[i]]++] = i / 3;
        }
    }

    // Flood every unreached triangle's part through shared vertex indices; a
    // part's id is its lowest triangle. A triangle is pushed once, when its
    // part is set, so the stack never holds more than every triangle: it is
    // had whole beforehand and walked through plain pointers, which the
    // compiler keeps in registers where a growing list's would be read again
    // after every push.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    std::vector<uint32_t>& partOf = lists.partOf;
    partOf.assign(triangleCount, kNone);
    std::vector<uint32_t>& stack = lists.stack;
    if (stack.size() < triangleCount)
        stack.resize(triangleCount);
    uint32_t* const partOfTriangle = partOf.data();
    uint32_t* const pending = stack.data();
    const uint32_t* const firstUseOf = firstUse.data();
    const uint32_t* const usesOf = uses.data();
    uint32_t partCount = 0;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        if (partOfTriangle[t] != kNone)
            continue;
        ++partCount;
        partOfTriangle[t] = t;
        uint32_t top = 0;
        pending[top++] = t;
        while (top > 0) {
            const uint32_t current = pending[--top];
            for (uint32_t corner = 0; corner < 3; ++corner) {
                const uint16_t vertex = indices[current * 3 + corner];
                if (!valid(vertex))
                    continue;
                const uint32_t end = firstUseOf[vertex + 1];
                for (uint32_t u = firstUseOf[vertex]; u < end; ++u) {
                    const uint32_t other = usesOf[u];
                    if (partOfTriangle[other] == kNone) {
                        partOfTriangle[other] = t;
                        pending[top++] = other;
                    }
                }
            }
        }
    }

    // Triangles by part, keeping their order inside a part: counted out by
    // the part's id (its lowest triangle), so the parts follow their lowest
    // triangles.
    std::vector<uint32_t>& order = lists.order;
    order.resize(triangleCount);
    {
        std::vector<uint32_t>& start = lists.fill;
        start.assign(triangleCount + 1, 0);
        for (uint32_t t = 0; t < triangleCount; ++t)
            ++start[partOf[t] + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (uint32_t t = 0; t < triangleCount; ++t)
            order[start[partOf[t]]++] = t;
    }

    // Rewrite: each vertex moves to the end of the new array the first time a
    // triangle uses it. An index that names no vertex is kept as it is.
    std::vector<uint16_t>& newIndices = lists.newIndices;
    newIndices.resize(static_cast<size_t>(triangleCount) * 3);
    std::vector<MeshVertex>& newVertices = lists.newVertices;
    newVertices.clear();
    newVertices.reserve(vertexCount);
    std::vector<uint32_t>& newIndexOf = lists.newIndexOf;
    newIndexOf.assign(vertexCount, kNone);
    parts->reserve(partCount);
    uint32_t currentPart = kNone;
    for (uint32_t written = 0; written < triangleCount; ++written) {
        const uint32_t t = order[written];
        if (partOf[t] != currentPart) {
            currentPart = partOf[t];
            parts->push_back(MeshPart{static_cast<uint16_t>(written), static_cast<uint16_t>(newVertices.size()), 0, 0});
        }
        for (uint32_t corner = 0; corner < 3; ++corner) {
            const uint16_t vertex = indices[t * 3 + corner];
            uint16_t mapped = vertex;
            if (valid(vertex)) {
                if (newIndexOf[vertex] == kNone) {
                    newIndexOf[vertex] = static_cast<uint32_t>(newVertices.size());
                    newVertices.push_back(vertices[vertex]);
                }
                mapped = static_cast<uint16_t>(newIndexOf[vertex]);
            }
            newIndices[written * 3 + corner] = mapped;
        }
    }

    std::copy(newVertices.begin(), newVertices.end(), vertices);
    if (BindPose) {
        // The pose list may be shared: the reordered one is a new list.
        auto pose = std::make_shared<std::vector<MeshVertex>>(*BindPose);
        const size_t n = std::min(newVertices.size(), pose->size());
        std::copy_n(newVertices.begin(), n, pose->begin());
        BindPose = std::move(pose);
    }
    std::copy(newIndices.begin(), newIndices.end(), indices);
}

void Mesh::DiscardLightmap()
{
    Parts.reset();
    LightmapUVs.Reset();
    CreateColorStream();
}

void Mesh::ReleaseLighting()
{
    Material.SetRenderMode(UnlitModeFor(Material.RenderMode));
    AssignResource(Material.LightmapTexture, static_cast<Texture*>(nullptr));
}

void Mesh::SaveLightmap(DataStream& stream) const
{
    const uint32_t count = std::min(static_cast<uint32_t>(std::max(VertexCount, 0)), kMaxBlockVertices);
    WriteUInt32(stream, count);
    WriteUInt32(stream, Colors ? count : 0u);
    if (Colors)
        WriteStream(stream, Colors.Get(), count, 4);
    WriteUInt32(stream, LightmapUVs ? count : 0u);
    if (LightmapUVs)
        WriteStream(stream, LightmapUVs.Get(), count, 8);
    stream.WriteString(Material.LightmapTexture ? Material.LightmapTexture->GetName().c_str() : "");
    WriteUInt32(stream, static_cast<uint32_t>(Material.RenderMode));
}

bool Mesh::LoadLightmap(DataStream& stream)
{
    // Every count must be this mesh's vertex count before anything is made
    // from it, and a block that ends early fails.
    const uint32_t count = static_cast<uint32_t>(std::max(VertexCount, 0));
    uint32_t value = 0;
    if (!ReadUInt32(stream, value) || value != count || count > kMaxBlockVertices)
        return false;

    Colors.Reset();
    if (!ReadUInt32(stream, value))
        return false;
    if (value > 0) {
        if (value != count)
            return false;
        Colors = NewMeshVertexBuffer(count * 4);
        MeshBufferLock<GfxVertexBuffer> lock(Colors, 0);
        if (stream.Read(lock.Data(), count * 4) != count * 4)
            return false;
    }

    LightmapUVs.Reset();
    if (!ReadUInt32(stream, value))
        return false;
    if (value >= 1) {
        if (value != count)
            return false;
        LightmapUVs = NewMeshVertexBuffer(count * 8);
        MeshBufferLock<GfxVertexBuffer> lock(LightmapUVs, 0);
        if (stream.Read(lock.Data(), count * 8) != count * 8)
            return false;
    }

    std::string name;
    if (stream.ReadString(name) == 0)
        return false;
    if (!name.empty())
        AssignResource(Material.LightmapTexture, Resources::GetTexture(name));

    if (!ReadUInt32(stream, value))
        return false;
    Material.SetRenderMode(static_cast<int32_t>(value));
    return true;
}
