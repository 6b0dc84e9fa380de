#pragma once

// A landscape with its terrain for the tests of houses: the scene over a headless device with the scene's ground
// heights, helpers that make houses and read their generated nodes back, and the outlines the tests share.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/structures/buildings/Building.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/WithTerrain.h"

// An outline drawn on the ground and which of its walls (wall i from point i to point i + 1) are gable ends.
struct HouseOutline
{
    std::vector<Vec3> points;
    std::vector<float> gables;
};

// The same walls drawn the other way round: the points reversed, each wall keeping its gable value.
inline HouseOutline Reversed(const HouseOutline& outline)
{
    HouseOutline out;
    const size_t n = outline.points.size();
    out.points.assign(outline.points.rbegin(), outline.points.rend());
    out.gables.assign(n, 0.0f);
    // Wall i of the original (points i, i + 1) runs from reversed point n - 2 - i to n - 1 - i.
    for (size_t i = 0; i < n && i < outline.gables.size(); ++i)
        out.gables[(2 * n - 2 - i) % n] = outline.gables[i];
    return out;
}

// Shapes the tests share, counter-clockwise seen from above (x right, z down the screen), placed away from the
// terrain's edge.
inline std::vector<Vec3> RectangleOutline(float x, float z, float w, float d)
{
    return {{x, 0, z}, {x + w, 0, z}, {x + w, 0, z + d}, {x, 0, z + d}};
}

inline std::vector<Vec3> LOutline(float x, float z)
{
    return {{x, 0, z},      {x + 360, 0, z}, {x + 360, 0, z + 180}, {x + 180, 0, z + 180}, {x + 180, 0, z + 420},
            {x, 0, z + 420}};
}

inline std::vector<Vec3> UOutline(float x, float z)
{
    return {{x, 0, z},
            {x + 480, 0, z},
            {x + 480, 0, z + 360},
            {x + 336, 0, z + 360},
            {x + 336, 0, z + 144},
            {x + 144, 0, z + 144},
            {x + 144, 0, z + 360},
            {x, 0, z + 360}};
}

// Twenty corners: a cross-like plan of rectangular wings with a few steps.
inline std::vector<Vec3> TwentyCornerOutline(float x, float z)
{
    const float at[20][2] = {{0, 120},   {120, 120}, {120, 0},   {300, 0},   {300, 96},  {420, 96},  {420, 216},
                             {540, 216}, {540, 360}, {420, 360}, {420, 480}, {276, 480}, {276, 384}, {156, 384},
                             {156, 480}, {36, 480},  {36, 336},  {-60, 336}, {-60, 216}, {0, 216}};
    std::vector<Vec3> points;
    for (const auto& p : at)
        points.push_back({x + p[0], 0, z + p[1]});
    return points;
}

// The vertices of a generated mesh, read back from its buffer.
inline std::vector<MeshVertex> VerticesOfMesh(const Mesh& mesh)
{
    std::vector<MeshVertex> out;
    MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* v = lock.As<MeshVertex>();
    out.assign(v, v + lock.CountOf<MeshVertex>());
    return out;
}

class BuildingsFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        Building::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices();
        if (HasFatalFailure())
            return;
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    Building* MakeHouse(const HouseOutline& outline, float pitch = 45.0f, bool add = true, float wallHeight = 120.0f)
    {
        auto* house = static_cast<Building*>(app.CreateObject(ClassIds::Building));
        Vec3List points;
        for (const Vec3& p : outline.points)
            points.PushBack(p);
        house->Init(points, wallHeight, 0.0f, pitch, Building::kDefaultRoofTexture, Building::kDefaultWallTexture,
                    Building::kDefaultTrimColor);
        if (!outline.gables.empty()) {
            std::vector<float> values = outline.gables;
            values.resize(outline.points.size(), 0.0f);
            house->GetShape()->SetChannelInfo(0, 0.0f, 1.0f, &values, true);
            house->Rebuild();
        }
        if (add) {
            scene->AddObject(house, true);
            Settle();
        }
        return house;
    }
    static ModelNode* Node(Building* house, const char* name)
    {
        return house->GetModel()->GetRootNode()->FindNode(name);
    }
    static std::vector<MeshVertex> VerticesOf(const Mesh& mesh) { return VerticesOfMesh(mesh); }
    static std::vector<Mesh*> MeshesOf(ModelNode* node)
    {
        std::vector<Mesh*> meshes;
        if (node)
            node->CollectMeshes(meshes);
        return meshes;
    }
    // The positions of every vertex of the model in model space (the node transforms applied), rounded to 1/100
    // unit, sorted and without repeats.
    static std::vector<std::array<long, 3>> SortedModelPoints(Building* house)
    {
        std::vector<std::array<long, 3>> out;
        Collect(house->GetModel()->GetRootNode(), Matrix(), out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // The distinct normals (to 1/1000) of the node's meshes: one per plane of a welded mesh.
    static std::vector<std::array<long, 3>> DistinctNormals(ModelNode* node)
    {
        std::vector<std::array<long, 3>> out;
        for (Mesh* mesh : MeshesOf(node))
            for (const MeshVertex& v : VerticesOf(*mesh))
                out.push_back({std::lround(v.normal.x * 1000.0f), std::lround(v.normal.y * 1000.0f),
                               std::lround(v.normal.z * 1000.0f)});
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    static float MaxHeight(ModelNode* node)
    {
        float top = -1e30f;
        for (Mesh* mesh : MeshesOf(node))
            for (const MeshVertex& v : VerticesOf(*mesh))
                top = std::max(top, v.position.y);
        return top;
    }

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;

private:
    static void Collect(ModelNode* node, const Matrix& parent, std::vector<std::array<long, 3>>& out)
    {
        if (!node)
            return;
        const Matrix at = node->matrix * parent;
        for (Mesh* mesh : node->meshes)
            for (const MeshVertex& v : VerticesOf(*mesh)) {
                Vec3 p = v.position;
                at.TransformPoints(&p, 1);
                out.push_back({std::lround(p.x * 100.0f), std::lround(p.y * 100.0f), std::lround(p.z * 100.0f)});
            }
        for (ModelNode* child : node->children)
            Collect(child, at, out);
    }
};
