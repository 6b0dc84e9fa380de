#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

class DataStream;
class Material;
class Mesh;

// The ".ism" model file: a little-endian header (magic, version 102 or 103,
// and in 103 a flags word) followed by one node record tree written depth
// first; each node record is followed by its bone records, its mesh records
// (each with its material record, vertices, indices and optional skin
// records) and then its children. Model and ModelNode read and write the
// header and the node and bone records; the mesh and material records, which
// fill the engine's Mesh and Material, are read and written here.
//
// Every count in a record is checked against the bytes the stream still
// holds before anything is allocated, and every vertex index and bone index
// against what it names: a damaged file fails its read (the model then falls
// back to the default model) instead of sizing memory by a stray number or
// drawing past a buffer.
class ModelFile
{
public:
    static constexpr uint32_t kFileMagic = 0x11111111u;
    static constexpr uint32_t kNodeMagic = 0x22222222u;
    static constexpr uint32_t kMaterialMagic = 0x33333333u;
    static constexpr uint32_t kMeshMagic = 0x44444444u;
    // Version 102 has no flags word; the writer writes 103.
    static constexpr uint32_t kVersion102 = 102;
    static constexpr uint32_t kVersion103 = 103;
    // Header flags (version 103): the model is vertex-lit.
    static constexpr uint32_t kFlagVertexLit = 0x1;

    // Record and field sizes in bytes.
    static constexpr uint32_t kNameSize = 256;
    static constexpr uint32_t kMatrixSize = 64;
    static constexpr uint32_t kNodeRecordSize = 336;
    static constexpr uint32_t kBoneRecordSize = 320;
    static constexpr uint32_t kMeshHeaderSize = 16;
    static constexpr uint32_t kMaterialRecordSize = 532;
    static constexpr uint32_t kVertexSize = 32;
    static constexpr uint32_t kIndexSize = 2;
    static constexpr uint32_t kSkinRecordSize = 16;
    // The writer keeps at most this many characters of a name.
    static constexpr uint32_t kMaxWrittenName = 254;
    // Node records nested deeper than this make the file invalid: no model
    // of ours comes near it, and every walk of the tree is recursive.
    static constexpr int kMaxNodeDepth = 256;

    // Reads one mesh record (header, material, vertices, indices and, when
    // its skin count is not 0, one skin record per vertex) into an empty
    // mesh. boneCount is the number of bone records of the owning node: a
    // skin record naming a palette entry above it fails the read, as does an
    // index naming no vertex or a count beyond the stream's remaining bytes.
    // The version is handed down from the header and not otherwise used.
    static bool ReadMesh(DataStream& stream, uint32_t version, Mesh& mesh, uint32_t boneCount);
    // Reads one material record: colour, main texture (from the texture
    // registry; an empty name makes a plain-colour material) and the render
    // mode its name asks for (water or plain model).
    static bool ReadMaterial(DataStream& stream, uint32_t version, Material& material);
    // Writes one mesh record. A skinned mesh writes its bind pose, not the
    // last skinned pose its vertex buffer holds, so the file reads back to
    // the same model. False as soon as a write comes up short.
    static bool WriteMesh(DataStream& stream, const Mesh& mesh);
    // Writes one material record with an empty name and the main texture's
    // resource name (empty for a plain-colour material).
    static bool WriteMaterial(DataStream& stream, const Material& material);

    // True when the material name asks for the water render mode: after its
    // first "shader_" (any case) the rest of the name is exactly "water" (any
    // case).
    static bool IsWaterMaterialName(std::string_view name);

    // ---- Field helpers shared by the node and bone records ----

    static uint32_t GetU32(const uint8_t* bytes);
    static void PutU32(uint8_t* bytes, uint32_t value);
    static float GetF32(const uint8_t* bytes) { return std::bit_cast<float>(GetU32(bytes)); }
    static void PutF32(uint8_t* bytes, float value) { PutU32(bytes, std::bit_cast<uint32_t>(value)); }
    // A character field: the bytes up to the first zero, or all 256 when
    // none comes first.
    static std::string GetName(const uint8_t* field);
    // Fills a 256-byte field with the name cut to 254 characters and zeros.
    static void PutName(uint8_t* field, std::string_view name);
    // Bytes between the stream's position and its end.
    static uint64_t BytesLeft(DataStream& stream);
};

static_assert(std::endian::native == std::endian::little,
              "vertex, index and skin arrays are read straight into their buffers");
