#pragma once

// A landscape with its terrain for the tests of patios and their stairs: the scene over a headless device with the
// scene's ground heights, ground-shaping test objects, and helpers that make patios and stairs and read their
// generated meshes back.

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
#include "objects/structures/patios/Patio.h"
#include "objects/structures/patios/PatioStairs.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/objects/terrain/WithTerrain.h"

// A rectangle on the ground from (x, z), w along x and d along z.
inline std::vector<Vec3> PatioRectangle(float x, float z, float w, float d)
{
    return {{x, 0, z}, {x + w, 0, z}, {x + w, 0, z + d}, {x, 0, z + d}};
}

inline std::vector<MeshVertex> PatioMeshVertices(const Mesh& mesh)
{
    std::vector<MeshVertex> out;
    MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
    const MeshVertex* v = lock.As<MeshVertex>();
    out.assign(v, v + lock.CountOf<MeshVertex>());
    return out;
}

class PatiosFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        TestModifier::Register();
        Patio::InitClass();
        PatioStairs::InitClass();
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

    // Ground shaped over the box by the rule: the value added or written (in inches), or a plane through 0 at x0
    // rising `rise` a unit along x.
    TestModifier* Shaper(const Box& box, TestModifier::Rule rule, float value, float rise = 0.0f, float x0 = 0.0f)
    {
        auto* shaper = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        shaper->bounds = box;
        shaper->rule = rule;
        shaper->value = static_cast<int16_t>(value * 16.0f);
        shaper->rise = rise;
        shaper->x0 = x0;
        scene->AddObject(shaper, true);
        Settle();
        return shaper;
    }

    Patio* MakePatio(const std::vector<Vec3>& outline, float elevation = 0.0f, float height = 2.0f,
                     float sharpness = 1.0f, float matSize = 36.0f, float matAngle = 0.0f, bool add = true)
    {
        auto* patio = static_cast<Patio*>(app.CreateObject(ClassIds::Patio));
        Vec3List points;
        for (const Vec3& p : outline)
            points.PushBack(p);
        patio->Init(points, std::vector<float>(outline.size(), sharpness), Patio::kDefaultTexture, elevation, height,
                    matSize, matAngle);
        if (add) {
            scene->AddObject(patio, true);
            Settle();
        }
        return patio;
    }

    // Stairs of the numbers on the patio edge nearest to the point.
    PatioStairs* MakeStairs(const Vec3& near, float height = 36.0f, float rise = 7.0f, bool autoHeight = false,
                            float run = 7.0f, float width = 36.0f)
    {
        auto* stairs = static_cast<PatioStairs*>(app.CreateObject(ClassIds::PatioStairs));
        stairs->Init(Vec3(), width, rise, run, autoHeight, height);
        stairs->SnapToNearestPatio(near);
        scene->AddObject(stairs, true);
        Settle();
        return stairs;
    }

    static std::vector<Mesh*> MeshesOf(Model* model, const char* node)
    {
        std::vector<Mesh*> meshes;
        if (ModelNode* found = model->GetRootNode()->FindNode(node))
            found->CollectMeshes(meshes);
        return meshes;
    }

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};
