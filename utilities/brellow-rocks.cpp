// brellow-rocks: writes the rock strips that rock borders and pond edges repeat along their outlines into the data
// folder (the repository's "data"); the rocks' textures and their detail grain come with the rock catalog:
//   rock/rockborder/rock border1.ism   three rough, angular field stones in a row along x (nodes "rock1".."rock3")
//   rock/rockborder/rock border2.ism   three smoother, rounder river stones in the same row
//
//   brellow-rocks DATA_FOLDER
//
// A strip is 36 units long at rock size 12: the layout scales it by the rock size / 12 and repeats it end to end, so
// every stone keeps its own shape, height and sideways offset. Each stone is a subdivided octahedron pushed out to
// an ellipsoid and roughened by integer hashes of its vertices, sunk a little into the ground. Everything comes
// from code and integer hashes alone, so every run writes the same bytes; each file is read back through the
// engine's readers and the tool fails unless it reads back (models write again to the same bytes).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "utilities/MakerKit.h"

namespace {

constexpr const char* kRockTexture = "data\\rock\\rock30.jpg";

uint32_t Mix(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t h = a * 0x9E3779B1u + b * 0x85EBCA77u + c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// A number in [-1, 1] from the three integers.
float Signed(uint32_t a, uint32_t b, uint32_t c)
{
    return static_cast<float>(Mix(a, b, c) & 0xFFFFu) / 32767.5f - 1.0f;
}

// ---- Stones

struct StoneShape
{
    Vec3 centre;
    Vec3 radii;
    float roughness; // share of the radius the surface may stray
    float yaw;       // turn about the vertical axis
    uint32_t seed;
};

// The unit sphere as an octahedron subdivided `levels` times: shared corners, triangles by index.
void Sphere(int levels, std::vector<Vec3>& points, std::vector<std::array<uint16_t, 3>>& triangles)
{
    points = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
    triangles = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
    for (int level = 0; level < levels; ++level) {
        std::map<std::pair<uint16_t, uint16_t>, uint16_t> middles;
        auto middle = [&](uint16_t a, uint16_t b) {
            const auto key = std::minmax(a, b);
            const auto found = middles.find(key);
            if (found != middles.end())
                return found->second;
            points.push_back(((points[a] + points[b]) * 0.5f).Normalized());
            const auto index = static_cast<uint16_t>(points.size() - 1);
            middles.emplace(key, index);
            return index;
        };
        std::vector<std::array<uint16_t, 3>> finer;
        for (const auto& t : triangles) {
            const uint16_t ab = middle(t[0], t[1]), bc = middle(t[1], t[2]), ca = middle(t[2], t[0]);
            finer.push_back({t[0], ab, ca});
            finer.push_back({ab, t[1], bc});
            finer.push_back({ca, bc, t[2]});
            finer.push_back({ab, bc, ca});
        }
        triangles = std::move(finer);
    }
}

Mesh* Stone(const StoneShape& stone, int levels, const Material& material)
{
    std::vector<Vec3> unit;
    std::vector<std::array<uint16_t, 3>> triangles;
    Sphere(levels, unit, triangles);
    const float c = std::cos(stone.yaw), s = std::sin(stone.yaw);
    std::vector<Vec3> points(unit.size());
    for (size_t i = 0; i < unit.size(); ++i) {
        const Vec3& u = unit[i];
        // Roughness from the direction, quantised, so the neighbours of a point stray alike at every level.
        const auto qx = static_cast<uint32_t>(std::lround(u.x * 4.0f) + 8);
        const auto qy = static_cast<uint32_t>(std::lround(u.y * 4.0f) + 8);
        const auto qz = static_cast<uint32_t>(std::lround(u.z * 4.0f) + 8);
        const float coarse = Signed(qx + stone.seed * 17u, qy, qz);
        const float fine = Signed(static_cast<uint32_t>(i), stone.seed, 7u);
        const float scale = 1.0f + stone.roughness * (0.75f * coarse + 0.25f * fine);
        // A flattened underside: stones rest on a bed rather than on a point.
        const float y = u.y < -0.35f ? -0.35f - (u.y + 0.35f) * 0.3f : u.y;
        const Vec3 local(u.x * stone.radii.x * scale, y * stone.radii.y * scale, u.z * stone.radii.z * scale);
        points[i] = Vec3(local.x * c + local.z * s, local.y, -local.x * s + local.z * c) + stone.centre;
    }
    std::vector<Vec3> normals(points.size(), Vec3(0, 0, 0));
    for (const auto& t : triangles) {
        const Vec3 n = (points[t[1]] - points[t[0]]).Cross(points[t[2]] - points[t[0]]);
        for (uint16_t k : t)
            normals[k] = normals[k] + n;
    }
    std::vector<MeshVertex> vertices;
    vertices.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Vec3& p = points[i];
        // The texture wraps round the stone: one repeat every 12 units along the strip and up its sides.
        vertices.emplace_back(p, normals[i].Normalized(), p.x / 12.0f, (p.y + p.z) / 12.0f);
    }
    std::vector<uint16_t> indices;
    for (const auto& t : triangles) {
        // Outward faces: the winding the engine's front faces use.
        indices.push_back(t[0]);
        indices.push_back(t[2]);
        indices.push_back(t[1]);
    }
    return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                    static_cast<int32_t>(indices.size()), material, false);
}

void BuildStrip(Model& model, bool smooth)
{
    const Material material = maker::Textured(kRockTexture);
    model.MakeEmpty();
    ModelNode* root = model.GetRootNode();
    // Three stones of a 36-unit strip, each about the rock size across, a little apart in height and sideways.
    const StoneShape rough[] = {
        {Vec3(6.0f, 2.2f, 0.6f), Vec3(6.0f, 4.2f, 5.0f), 0.22f, 0.35f, 11u},
        {Vec3(18.0f, 2.8f, -0.8f), Vec3(6.2f, 5.0f, 5.6f), 0.26f, -0.6f, 23u},
        {Vec3(30.0f, 1.8f, 0.3f), Vec3(5.9f, 3.6f, 4.6f), 0.20f, 1.1f, 37u},
    };
    const StoneShape round[] = {
        {Vec3(6.0f, 1.8f, 0.4f), Vec3(6.0f, 3.6f, 4.8f), 0.07f, 0.2f, 41u},
        {Vec3(18.0f, 2.2f, -0.6f), Vec3(6.2f, 4.2f, 5.4f), 0.08f, -0.4f, 53u},
        {Vec3(30.0f, 1.6f, 0.5f), Vec3(5.9f, 3.2f, 4.4f), 0.06f, 0.9f, 67u},
    };
    const StoneShape* stones = smooth ? round : rough;
    for (int k = 0; k < 3; ++k) {
        char name[16];
        std::snprintf(name, sizeof(name), "rock%d", k + 1);
        auto* node = new ModelNode(name, &model);
        node->AddMesh(Stone(stones[k], smooth ? 3 : 2, material));
        root->AddChild(node);
    }
    // The file's header carries the bounds, which the strip's width is read from.
    model.GetBounds();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brellow-rocks DATA_FOLDER\n");
        return 2;
    }
    maker::MakerName() = "brellow-rocks";
    const std::filesystem::path data = argv[1];
    DataFileSystem files;
    Resources::Get().CreateRegistries();
    HeadlessDevice device;
    if (!device.Start()) {
        std::fprintf(stderr, "brellow-rocks: no memory device\n");
        return 1;
    }
    bool ok = maker::EmitModel(data / "rock" / "rockborder" / "rock border1.ism",
                               [](Model& model) { BuildStrip(model, false); });
    ok = ok && maker::EmitModel(data / "rock" / "rockborder" / "rock border2.ism",
                                [](Model& model) { BuildStrip(model, true); });
    Resources::Get().DeleteRegistries();
    if (!ok)
        return 1;
    std::printf("brellow-rocks: wrote the rock strips and their detail texture into %s\n", data.c_str());
    return 0;
}
