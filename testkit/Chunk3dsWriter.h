#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/Vec3.h"

// Writes ".3ds" chunk trees for the importer's tests, benchmark and fuzz
// seeds: chunks by hand (Begin, the data, End patches the length), or a whole
// file of objects and materials through Write3ds.
class Chunk3dsWriter
{
public:
    // Opens a chunk: its id and a length that End fills in.
    void Begin(uint16_t id);
    // Closes the innermost open chunk.
    void End();
    // A chunk with a length of its own choosing, whatever follows.
    void Header(uint16_t id, uint32_t length);

    void U8(uint8_t value);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void F32(float value);
    // The text and its terminating zero.
    void String(std::string_view text);

    std::vector<uint8_t> bytes;

private:
    std::vector<size_t> open;
};

// What Write3ds puts in a file: file axes (z up), face corners as stored.
struct File3dsGroup
{
    std::string material;
    std::vector<uint16_t> faces;
};

struct File3dsObject
{
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<std::array<uint16_t, 3>> faces;
    // Written only when not empty: (u, v) per vertex.
    std::vector<std::array<float, 2>> uvs;
    std::vector<File3dsGroup> groups;
};

struct File3dsMaterial
{
    std::string name;
    // 0xRRGGBB; written as a diffuse color only when hasColor.
    uint32_t rgb = 0xFFFFFF;
    bool hasColor = true;
    // Written as a texture map when not empty.
    std::string texture;
};

struct File3ds
{
    std::vector<File3dsMaterial> materials;
    std::vector<File3dsObject> objects;
};

// The file: a main chunk with the editor chunk, the materials, then the
// objects.
std::vector<uint8_t> Write3ds(const File3ds& file);

// A terraced field of kTerraceSide x kTerraceSide points an object, that many objects side by side, over three
// coloured materials in bands: about 25,000 faces an object, a large file for the importer's benchmarks.
constexpr int kTerraceSide = 113;
std::vector<uint8_t> TerraceFile3ds(int objects);
