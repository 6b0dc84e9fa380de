/*
 * Builds nested chunks in one growing byte vector, lowest byte first, each with a 2-byte id, a
 * 4-byte length and its data. Begin and End work as a stack of start offsets, so chunks must close
 * in reverse order of opening, and a length is right only once its End has run. Write3ds walks a
 * file description through one such writer, and TerraceFile3ds generates a description and hands
 * it on.
 */
#include "testkit/Chunk3dsWriter.h"

#include <bit>
#include <cmath>
#include <iterator>
#include <string>

void Chunk3dsWriter::Begin(uint16_t id)
{
    // An offset rather than a pointer, since the vector may move its storage as it grows.
    open.push_back(bytes.size());
    U16(id);
    U32(0);
}

void Chunk3dsWriter::End()
{
    // A surplus End changes nothing.
    if (open.empty())
        return;
    const size_t start = open.back();
    open.pop_back();
    // The length counts the 6-byte header and all nested chunks: an empty chunk gets 6, one
    // holding a single U32 gets 10.
    const auto length = static_cast<uint32_t>(bytes.size() - start);
    for (int i = 0; i < 4; ++i)
        bytes[start + 2 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
}

// Does not join the stack of open chunks, so it takes no End; an End after it would close the
// chunk around it.
void Chunk3dsWriter::Header(uint16_t id, uint32_t length)
{
    U16(id);
    U32(length);
}

void Chunk3dsWriter::U8(uint8_t value)
{
    bytes.push_back(value);
}

void Chunk3dsWriter::U16(uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Chunk3dsWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Chunk3dsWriter::F32(float value)
{
    U32(std::bit_cast<uint32_t>(value));
}

void Chunk3dsWriter::String(std::string_view text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

std::vector<uint8_t> Write3ds(const File3ds& file)
{
    Chunk3dsWriter w;
    w.Begin(0x4D4D);
    w.Begin(0x0002); // version, skipped by readers that do not need it
    w.U32(3);
    w.End();
    w.Begin(0x3D3D);
    for (const File3dsMaterial& material : file.materials) {
        w.Begin(0xAFFF);
        w.Begin(0xA000);
        w.String(material.name);
        w.End();
        if (material.hasColor) {
            w.Begin(0xA020);
            w.Begin(0x0011);
            // Red goes first: 0x406030 is written as 40, 60, 30.
            w.U8(static_cast<uint8_t>(material.rgb >> 16));
            w.U8(static_cast<uint8_t>(material.rgb >> 8));
            w.U8(static_cast<uint8_t>(material.rgb));
            w.End();
            w.End();
        }
        if (!material.texture.empty()) {
            w.Begin(0xA200);
            w.Begin(0xA300);
            w.String(material.texture);
            w.End();
            w.End();
        }
        w.End();
    }
    for (const File3dsObject& object : file.objects) {
        w.Begin(0x4000);
        w.String(object.name);
        w.Begin(0x4100);
        w.Begin(0x4110);
        // The count field has 16 bits, so an object can hold at most 65,535 vertices; the same
        // limit holds for the other counts here.
        w.U16(static_cast<uint16_t>(object.vertices.size()));
        for (const Vec3& v : object.vertices) {
            w.F32(v.x);
            w.F32(v.y);
            w.F32(v.z);
        }
        w.End();
        if (!object.uvs.empty()) {
            w.Begin(0x4140);
            w.U16(static_cast<uint16_t>(object.uvs.size()));
            for (const auto& uv : object.uvs) {
                w.F32(uv[0]);
                w.F32(uv[1]);
            }
            w.End();
        }
        w.Begin(0x4120);
        w.U16(static_cast<uint16_t>(object.faces.size()));
        for (const auto& face : object.faces) {
            w.U16(face[0]);
            w.U16(face[1]);
            w.U16(face[2]);
            w.U16(7);
        }
        // The groups are nested in the face list, so its End must wait until they are written.
        for (const File3dsGroup& group : object.groups) {
            w.Begin(0x4130);
            w.String(group.material);
            w.U16(static_cast<uint16_t>(group.faces.size()));
            for (uint16_t face : group.faces)
                w.U16(face);
            w.End();
        }
        w.End(); // face list
        w.End(); // triangle mesh
        w.End(); // named object
    }
    w.End(); // editor
    w.End(); // main
    return w.bytes;
}

// Each object has 113 x 113 = 12,769 points and 112 x 112 x 2 = 25,088 faces, so indices and
// counts fit in 16 bits.
std::vector<uint8_t> TerraceFile3ds(int objects)
{
    File3ds file;
    file.materials = {{"Stone", 0x808078, true, ""}, {"Moss", 0x406030, true, ""}, {"Soil", 0x604020, true, ""}};
    for (int o = 0; o < objects; ++o) {
        File3dsObject object;
        object.name = "Terrace" + std::to_string(o);
        for (int r = 0; r < kTerraceSide; ++r) {
            for (int c = 0; c < kTerraceSide; ++c) {
                const float x = static_cast<float>(c);
                // Objects start 120 apart and span 112, which leaves a gap of 8 between
                // neighbours.
                const float y = static_cast<float>(r) + 120.0f * static_cast<float>(o);
                object.vertices.push_back(Vec3(x, y, std::sin(x * 0.21f) * std::cos(y * 0.13f) * 3.0f));
                object.uvs.push_back({x / (kTerraceSide - 1), y / (kTerraceSide - 1)});
            }
        }
        File3dsGroup groups[3] = {{"Stone", {}}, {"Moss", {}}, {"Soil", {}}};
        for (int r = 0; r + 1 < kTerraceSide; ++r) {
            for (int c = 0; c + 1 < kTerraceSide; ++c) {
                const auto i = static_cast<uint16_t>(r * kTerraceSide + c);
                const auto below = static_cast<uint16_t>(i + kTerraceSide);
                // Bands are 16 rows deep: rows 0 to 15 are Stone, 16 to 31 Moss, 32 to 47 Soil,
                // and row 48 is Stone again.
                File3dsGroup& group = groups[(r / 16) % 3];
                // Taken before the push, so the size is the index of the face about to be added.
                group.faces.push_back(static_cast<uint16_t>(object.faces.size()));
                object.faces.push_back({i, static_cast<uint16_t>(i + 1), below});
                group.faces.push_back(static_cast<uint16_t>(object.faces.size()));
                // Shares the edge from i + 1 to below with the first triangle and winds the same
                // way. For r = 1, c = 2 the faces are (115, 116, 228) and (116, 229, 228).
                object.faces.push_back({static_cast<uint16_t>(i + 1), static_cast<uint16_t>(below + 1), below});
            }
        }
        object.groups.assign(std::begin(groups), std::end(groups));
        file.objects.push_back(std::move(object));
    }
    return Write3ds(file);
}
