/*
 * Converts mesh and material records between a DataStream and live Mesh and Material objects.
 * ReadMesh takes a fixed header, lets ReadMaterial consume the material record, measures the
 * announced arrays against the bytes left, and then reads them straight into locked buffers.
 * WriteMesh puts out the same parts in the same order, so the two must change together. The
 * functions share no state but the stream's position; after a failed read that position and the
 * mesh are left part-way, so the caller has to give up on both.
 */
#include "engine/model/ModelFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/io/DataStream.h"
#include "core/text/TextUtils.h"
#include "engine/device/Device.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Texture.h"

namespace {

// Writes n bytes of the buffer, then zeros up to wanted bytes, so a record
// always has the length its counts announce.
bool WritePadded(DataStream& stream, const void* data, uint32_t n, uint32_t wanted)
{
    // The source may hold more than the record announces; the surplus is cut off here.
    n = std::min(n, wanted);
    if (n > 0 && stream.Write(data, n) != n)
        return false;
    static const uint8_t zeros[256] = {};
    // With n = 100 and wanted = 700, the zeros go out in chunks of 256, 256 and 88 bytes.
    for (uint32_t written = n; written < wanted;) {
        const uint32_t chunk = std::min<uint32_t>(sizeof zeros, wanted - written);
        if (stream.Write(zeros, chunk) != chunk)
            return false;
        written += chunk;
    }
    return true;
}

} // namespace

// ---- Fields ----

uint32_t ModelFile::GetU32(const uint8_t* bytes)
{
    // Each byte is widened to unsigned 32 bits before its shift, so a top byte of 0x80 or more
    // never lands in a signed int's sign bit. The bytes 67 00 00 00 (hex) give 103.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void ModelFile::PutU32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

std::string ModelFile::GetName(const uint8_t* field)
{
    const auto* text = reinterpret_cast<const char*>(field);
    return std::string(text, ::strnlen(text, kNameSize));
}

void ModelFile::PutName(uint8_t* field, std::string_view name)
{
    // Callers pass uninitialised record arrays, so clearing the whole field keeps stray memory out
    // of the file. With at most 254 characters copied, at least two zeros end the name.
    std::memset(field, 0, kNameSize);
    const size_t n = std::min<size_t>(name.size(), kMaxWrittenName);
    if (n > 0)
        std::memcpy(field, name.data(), n);
}

uint64_t ModelFile::BytesLeft(DataStream& stream)
{
    const uint32_t size = stream.GetSize();
    const uint32_t position = stream.Tell();
    // A position at or past the end gives 0; the plain unsigned subtraction would wrap to a huge
    // count and let the size checks pass.
    return size > position ? size - position : 0;
}

bool ModelFile::IsWaterMaterialName(std::string_view name)
{
    constexpr std::string_view kMarker = "shader_";
    // The marker may stand anywhere: "old_Shader_Water" is water, while "shader_water2" is not,
    // because nothing may follow the word.
    const size_t at = FindNoCase(name, kMarker);
    if (at == std::string_view::npos)
        return false;
    return EqualsNoCase(name.substr(at + kMarker.size()), "water");
}

// ---- Material records ----

bool ModelFile::ReadMaterial(DataStream& stream, uint32_t /*version*/, Material& material)
{
    // Layout: magic at 0, material name at 4, texture name at 260, four colour floats from 516 to
    // the end at 532. WriteMaterial uses the same offsets.
    uint8_t record[kMaterialRecordSize];
    if (stream.Read(record, kMaterialRecordSize) != kMaterialRecordSize || GetU32(record) != kMaterialMagic)
        return false;
    const std::string materialName = GetName(record + 4);
    const std::string textureFile = GetName(record + 260);
    material.Color = Color4(GetF32(record + 516), GetF32(record + 520), GetF32(record + 524), GetF32(record + 528));
    if (!textureFile.empty()) {
        AssignResource(material.Texture, Resources::GetTexture(textureFile));
        // WriteMaterial writes a texture name only while SolidColor is 0, so this marks the
        // texture as one that came from a file.
        material.SolidColor = 0;
    } else {
        material.UpdateColorTexture(1);
    }
    // The material name serves only to choose the mode; it is not kept in the material.
    material.SetRenderMode(IsWaterMaterialName(materialName) ? RenderModeWater : RenderModeModel);
    return true;
}

bool ModelFile::WriteMaterial(DataStream& stream, const Material& material)
{
    uint8_t record[kMaterialRecordSize];
    PutU32(record, kMaterialMagic);
    PutName(record + 4, "");
    // A plain-colour material may carry a generated colour texture (the
    // software device's): it is not a file.
    const bool textured = material.Texture && !material.SolidColor;
    PutName(record + 260, textured ? std::string_view(material.Texture->GetName()) : std::string_view());
    PutF32(record + 516, material.Color.r);
    PutF32(record + 520, material.Color.g);
    PutF32(record + 524, material.Color.b);
    PutF32(record + 528, material.Color.a);
    return stream.Write(record, kMaterialRecordSize) == kMaterialRecordSize;
}

// ---- Mesh records ----

bool ModelFile::ReadMesh(DataStream& stream, uint32_t version, Mesh& mesh, uint32_t boneCount)
{
    uint8_t header[kMeshHeaderSize];
    if (stream.Read(header, kMeshHeaderSize) != kMeshHeaderSize || GetU32(header) != kMeshMagic)
        return false;
    const uint32_t vertexCount = GetU32(header + 4);
    const uint32_t triangleCount = GetU32(header + 8);
    // This word is only a yes or no: whatever nonzero value it has, vertexCount skin records are
    // read.
    const bool skinned = GetU32(header + 12) != 0;

    Material material;
    if (!ReadMaterial(stream, version, material))
        return false;

    // The arrays must all be there before any buffer is made for them.
    const uint64_t vertexBytes = uint64_t{vertexCount} * kVertexSize;
    // The products are 64-bit so that no count can wrap them. For 100 skinned vertices and 50
    // triangles the sum is 3200 + 300 + 1600 = 5100 bytes. As BytesLeft comes from a 32-bit size,
    // passing the check also makes the later casts to uint32_t lossless.
    const uint64_t indexBytes = uint64_t{triangleCount} * 3 * kIndexSize;
    const uint64_t skinBytes = skinned ? uint64_t{vertexCount} * kSkinRecordSize : 0;
    if (vertexBytes + indexBytes + skinBytes > BytesLeft(stream))
        return false;
    // A triangle must name three vertices.
    if (triangleCount > 0 && vertexCount == 0)
        return false;

    mesh.Create(static_cast<int32_t>(vertexCount), static_cast<int32_t>(triangleCount), material);
    {
        // The braces end this lock before the bind pose copy below locks the same buffer again.
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, 0);
        if (vertexBytes > 0 && stream.Read(lock.Data(), static_cast<uint32_t>(vertexBytes)) != vertexBytes)
            return false;
    }
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, 0);
        if (indexBytes > 0) {
            if (stream.Read(lock.Data(), static_cast<uint32_t>(indexBytes)) != indexBytes)
                return false;
            const uint16_t* indices = lock.As<uint16_t>();
            const uint32_t indexCount = triangleCount * 3;
            for (uint32_t i = 0; i < indexCount; ++i) {
                // With 4 vertices the indices 0 to 3 pass and 4 fails.
                if (indices[i] >= vertexCount)
                    return false;
            }
        }
    }
    if (skinned) {
        auto weights = std::make_unique<std::vector<SkinWeight>>(vertexCount);
        if (vertexCount > 0 && stream.Read(weights->data(), static_cast<uint32_t>(skinBytes)) != skinBytes)
            return false;
        // Palette entry 0 is the identity, k the node's k-th bone record.
        for (const SkinWeight& w : *weights) {
            // The bound itself is allowed because entry 0 is extra: with 3 bones the valid entries
            // are 0 to 3.
            if (std::max({w.b0, w.b1, w.b2, w.b3}) > boneCount)
                return false;
        }
        // The buffer still holds the vertices exactly as read, which is the bind pose; the copy
        // has to be taken before any skinning overwrites them.
        auto bindPose = std::make_unique<std::vector<MeshVertex>>(vertexCount);
        if (vertexCount > 0) {
            MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
            std::memcpy(bindPose->data(), lock.Data(), static_cast<size_t>(vertexBytes));
        }
        // Both arrays are handed over together after the last check, so a failed read never leaves
        // weights without a bind pose.
        mesh.SkinWeights = std::move(weights);
        mesh.BindPose = std::move(bindPose);
    }
    mesh.ComputeBounds();
    return true;
}

bool ModelFile::WriteMesh(DataStream& stream, const Mesh& mesh)
{
    const uint32_t vertexCount = static_cast<uint32_t>(std::max(mesh.VertexCount, 0));
    // Indices that do not complete a triangle are dropped: 10 indices count as 3 triangles, and 9
    // are written.
    const uint32_t triangleCount = static_cast<uint32_t>(std::max(mesh.IndexCount, 0)) / 3;
    const bool skinned = mesh.SkinWeights != nullptr;

    uint8_t header[kMeshHeaderSize];
    PutU32(header, kMeshMagic);
    PutU32(header + 4, vertexCount);
    PutU32(header + 8, triangleCount);
    PutU32(header + 12, skinned ? vertexCount : 0);
    if (stream.Write(header, kMeshHeaderSize) != kMeshHeaderSize)
        return false;
    if (!WriteMaterial(stream, mesh.Material))
        return false;

    const uint64_t vertexBytes64 = uint64_t{vertexCount} * kVertexSize;
    const uint64_t indexBytes64 = uint64_t{triangleCount} * 3 * kIndexSize;
    // Stream lengths are 32-bit, so larger arrays fail here instead of being cut by the casts.
    if (vertexBytes64 > 0xFFFFFFFFu || indexBytes64 > 0xFFFFFFFFu)
        return false;
    const auto vertexBytes = static_cast<uint32_t>(vertexBytes64);
    const auto indexBytes = static_cast<uint32_t>(indexBytes64);

    if (skinned && mesh.BindPose) {
        const std::vector<MeshVertex>& pose = *mesh.BindPose;
        // If the pose holds 8 vertices and the mesh counts 10, held is 256 bytes and WritePadded
        // adds 64 zeros to reach 320.
        const uint32_t held = static_cast<uint32_t>(std::min<size_t>(pose.size(), vertexCount)) * kVertexSize;
        if (!WritePadded(stream, pose.data(), held, vertexBytes))
            return false;
    } else {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        if (!WritePadded(stream, lock.Data(), lock.Size(), vertexBytes))
            return false;
    }
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
        if (!WritePadded(stream, lock.Data(), lock.Size(), indexBytes))
            return false;
    }
    if (skinned) {
        const std::vector<SkinWeight>& weights = *mesh.SkinWeights;
        const uint32_t held = static_cast<uint32_t>(std::min<size_t>(weights.size(), vertexCount)) * kSkinRecordSize;
        // This 32-bit product cannot overflow: a skin record is half the size of a vertex, and the
        // vertex bytes have already been found to fit.
        if (!WritePadded(stream, weights.data(), held, vertexCount * kSkinRecordSize))
            return false;
    }
    return true;
}
