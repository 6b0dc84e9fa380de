#pragma once

#include <cstdint>
#include <vector>

#include "core/math/Box.h"
#include "engine/mesh/MeshVertex.h"

// A scene of many lightmap texels for the bake's tests and benchmark: a rolling terrain-like grid and walls
// standing in every direction, some of them leaning, each wall and each block of the ground a mesh of one chart.
// The walls' normals waver along them and they shade the ground and each other, so nearly every chart gets light
// that varies texel by texel and keeps its own area of the sheets instead of sharing a tile of one colour.
struct LightmapSceneMesh
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};

struct LightmapScene
{
    std::vector<LightmapSceneMesh> meshes;
    Box bounds;
};

// walls: how many walls stand on the ground, groundSize its side in units (the benchmark's 300 walls on 200 units
// give about 190,000 texels at quality 3; the tests take fewer).
LightmapScene ManyTexelLightmapScene(int32_t walls, float groundSize);
