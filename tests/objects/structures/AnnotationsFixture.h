#pragma once

// A landscape with its terrain for the tests of the plan's annotations (the compass, dimension chains and text
// labels): the scene over a headless device that keeps a journal of its calls, the scene's ground heights with a
// raised block that a test may put under any point, and the machine's font families as the program lists them.

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/structures/annotations/Compass.h"
#include "objects/structures/annotations/Dimension.h"
#include "objects/structures/annotations/Text.h"
#include "platform/text/FontFamilies.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/WithTerrain.h"

// The scene's ground, with a block of the given height standing over a rectangle of the plan when one is set.
class RaisedGround : public SceneGroundHeightHost
{
public:
    float GroundHeight(const Vec3& point, int mode) override
    {
        const float ground = SceneGroundHeightHost::GroundHeight(point, mode);
        if (mode != GroundHeightHost::kKeepHeight && point.x >= minX && point.x <= maxX && point.z >= minZ &&
            point.z <= maxZ)
            return std::max(ground, top);
        return ground;
    }
    // A block of that top around the point, 20 wide each way.
    void RaiseAround(const Vec3& at, float height)
    {
        minX = at.x - 10.0f, maxX = at.x + 10.0f, minZ = at.z - 10.0f, maxZ = at.z + 10.0f;
        top = height;
    }
    void Flatten() { minX = maxX = minZ = maxZ = -1e30f; }

private:
    float minX = -1e30f, maxX = -1e30f, minZ = -1e30f, maxZ = -1e30f;
    float top = 0.0f;
};

class AnnotationsFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        Dimension::InitClass();
        Text::InitClass();
        Compass::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices();
        if (HasFatalFailure())
            return;
        if (App::Get().GetFontFamilies().empty())
            ListFontFamilies(App::Get().GetFontFamilies());
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    Compass* SceneCompass() { return dynamic_cast<Compass*>(scene->GetCompass()); }

    Dimension* MakeDimension(const std::vector<Vec3>& points, float elevation = 48.0f, bool add = true)
    {
        auto* dimension = static_cast<Dimension*>(app.CreateObject(ClassIds::Dimension));
        Vec3List list;
        for (const Vec3& p : points)
            list.PushBack(p);
        dimension->Init(list, Dimension::kDefaultLineColor, elevation);
        if (add) {
            scene->AddObject(dimension, true);
            Settle();
        }
        return dimension;
    }

    Text* MakeLabel(const std::string& text, float height = 12.0f, int32_t align = 0, int32_t font = -2,
                    uint32_t style = 0)
    {
        auto* label = static_cast<Text*>(app.CreateObject(ClassIds::Text));
        label->Init(Vec3(600, 0, 600), text, font == -2 ? Text::DefaultFontIndex() : font, style, Text::kDefaultColor,
                    height, 0.0f, align);
        return label;
    }

    // The vertices of a generated mesh, read back from its buffer.
    static std::vector<MeshVertex> VerticesOf(const Mesh& mesh)
    {
        std::vector<MeshVertex> out;
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        const MeshVertex* v = lock.As<MeshVertex>();
        out.assign(v, v + lock.CountOf<MeshVertex>());
        return out;
    }
    static std::vector<uint16_t> IndicesOf(const Mesh& mesh)
    {
        std::vector<uint16_t> out;
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
        const uint16_t* v = lock.As<uint16_t>();
        out.assign(v, v + lock.CountOf<uint16_t>());
        return out;
    }
    // The names of the label's line nodes, in order.
    static std::vector<std::string> LineNames(Text* label)
    {
        std::vector<std::string> names;
        for (ModelNode* node : label->GetModel()->GetRootNode()->children)
            names.push_back(node->name);
        return names;
    }
    // Every vertex of the label in world space.
    static std::vector<Vec3> WorldPoints(Text* label)
    {
        std::vector<Vec3> out;
        ModelNode* root = label->GetModel()->GetRootNode();
        for (ModelNode* node : root->children) {
            const Matrix at = node->matrix * root->matrix;
            for (Mesh* mesh : node->meshes)
                for (const MeshVertex& v : VerticesOf(*mesh)) {
                    Vec3 p = v.position;
                    at.TransformPoints(&p, 1);
                    out.push_back(p);
                }
        }
        return out;
    }

    RaisedGround ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};
