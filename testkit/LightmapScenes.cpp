#include "testkit/LightmapScenes.h"

#include <cmath>

namespace {

// A grid of columns x rows cells from origin along the two edges, uv 0..1; the surface bumps by bump along its
// normal and the normals waver with it.
void AddGrid(LightmapSceneMesh& mesh, const Vec3& origin, const Vec3& along, const Vec3& across, int columns, int rows,
             float bump, float phase)
{
    const auto first = static_cast<uint16_t>(mesh.vertices.size());
    Vec3 normal = across.Cross(along);
    normal.NormalizeVec3();
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            const float s = static_cast<float>(c) / static_cast<float>(columns);
            const float t = static_cast<float>(r) / static_cast<float>(rows);
            const float wave = std::sin(s * 11.0f + phase) * std::cos(t * 7.0f + phase * 0.5f);
            Vec3 n = normal + (along.Normalized() * std::cos(s * 11.0f + phase) +
                               across.Normalized() * std::sin(t * 7.0f + phase)) *
                                  0.35f;
            n.NormalizeVec3();
            mesh.vertices.push_back(MeshVertex(origin + along * s + across * t + normal * (bump * wave), n, s, t));
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const auto a = static_cast<uint16_t>(first + r * (columns + 1) + c);
            const auto b = static_cast<uint16_t>(a + columns + 1);
            for (uint16_t i :
                 {a, b, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 1), b, static_cast<uint16_t>(b + 1)})
                mesh.indices.push_back(i);
        }
    }
}

} // namespace

LightmapScene ManyTexelLightmapScene(int32_t walls, float groundSize)
{
    LightmapScene scene;
    const float half = groundSize / 2;
    // The ground in four blocks (one chart each, under the largest chart's size at quality 3).
    for (int block = 0; block < 4; ++block) {
        LightmapSceneMesh ground;
        const Vec3 corner(block % 2 ? 0.0f : -half, 0.0f, block / 2 ? 0.0f : -half);
        AddGrid(ground, corner, Vec3(0, 0, half), Vec3(half, 0, 0), 40, 40, 0.6f, static_cast<float>(block));
        scene.meshes.push_back(std::move(ground));
    }
    // Walls on a spiral out from the centre, turned and leaning every way, 40 units long and 10 high.
    for (int32_t i = 0; i < walls; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;
        const float radius = half * 0.9f * std::sqrt((static_cast<float>(i) + 0.5f) / static_cast<float>(walls));
        const Vec3 at(radius * std::cos(angle), 0.0f, radius * std::sin(angle));
        const float turn = static_cast<float>(i) * 0.7f;
        const Vec3 along(40.0f * std::cos(turn), 0.0f, 40.0f * std::sin(turn));
        const float lean = 0.25f * std::sin(static_cast<float>(i) * 1.3f);
        const Vec3 up(lean * std::sin(turn) * 10.0f, 10.0f, -lean * std::cos(turn) * 10.0f);
        LightmapSceneMesh wall;
        AddGrid(wall, at - along * 0.5f, up, along, 8, 20, 0.3f, static_cast<float>(i) * 0.37f);
        scene.meshes.push_back(std::move(wall));
    }
    scene.bounds = Box(Vec3(-half - 25.0f, -2.0f, -half - 25.0f), Vec3(half + 25.0f, 14.0f, half + 25.0f));
    return scene;
}
