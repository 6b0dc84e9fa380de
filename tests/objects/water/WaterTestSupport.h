#pragma once

// A landscape for the water features' tests: the ground fixture with rock strips of known layout written into the
// scratch data folder, and helpers that make rock borders, ponds and streams and read their meshes and water.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/PriceList.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/geometry/RayQuery.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshBuilder.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "objects/water/Pond.h"
#include "objects/water/RockBorder.h"
#include "objects/water/Stream.h"
#include "objects/water/WaterGrid.h"
#include "tests/objects/terrain/ground/GroundTestSupport.h"

class WaterFixture : public GroundFixture
{
protected:
    void SetUp() override
    {
        GroundFixture::SetUp();
        // Outlines lie on the scene's ground, as in the program.
        groundInstall.Install(&ground);
        // The rough strip: three 4-unit cubes centred at x 2, 6 and 10 of a 12-wide strip; the smooth one: two
        // 6-unit cubes centred at 3 and 9.
        WriteStrip("data/rock/rockborder/rock border1.ism", {2.0f, 6.0f, 10.0f}, 2.0f);
        WriteStrip("data/rock/rockborder/rock border2.ism", {3.0f, 9.0f}, 3.0f);
    }

    // A strip model of cubes of the half size centred at the xs, named "rock1", "rock2"...
    void WriteStrip(const std::string& relative, const std::vector<float>& centres, float half)
    {
        Model model("strip");
        model.MakeEmpty();
        ModelNode* root = model.GetRootNode();
        ASSERT_NE(root, nullptr);
        int k = 0;
        for (float x : centres) {
            MeshBuilder builder(false);
            Box box;
            box.min = Vec3(x - half, 0.0f, -half);
            box.max = Vec3(x + half, 2.0f * half, half);
            builder.AddBox(box, Matrix(), 1.0f, true, true);
            auto* node = new ModelNode("rock" + std::to_string(++k), &model);
            node->AddMesh(
                builder.CreateMesh(Material(Color4(1, 1, 1, 1), static_cast<const char*>(nullptr), 0, 0)).release());
            root->AddChild(node);
        }
        // The file's header carries the bounds.
        model.GetBounds();
        const std::string path = folder->Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(model.Save(path.c_str()));
    }

    // The positions of every vertex of the meshes of the model's root.
    static std::vector<Vec3> RootPoints(Model& model)
    {
        std::vector<Vec3> out;
        ModelNode* root = model.GetRootNode();
        for (int m = 0; root && m < root->meshes.GetCount(); ++m) {
            Mesh* mesh = root->meshes[m];
            MeshBufferLock<GfxVertexBuffer> lock(mesh->VertexBuffer, D3DLOCK_READONLY);
            const MeshVertex* v = lock.As<MeshVertex>();
            for (uint32_t i = 0; v && i < lock.CountOf<MeshVertex>(); ++i)
                out.push_back(v[i].position);
        }
        return out;
    }

    RockBorder* AddRockBorder(const Vec3List& points, float size, bool closed, bool smooth = false)
    {
        auto* border = static_cast<RockBorder*>(app.CreateObject(ClassIds::RockBorder));
        border->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), size, smooth, closed,
                     RockBorder::kDefaultTexture);
        scene->AddObject(border, true);
        return border;
    }
    Pond* AddPond(const Vec3List& points, float depth = 24.0f, bool rocks = false, float rockSize = 12.0f)
    {
        auto* pond = static_cast<Pond*>(app.CreateObject(ClassIds::Pond));
        pond->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 1.0f), depth, rockSize, false,
                   RockBorder::kDefaultTexture, rocks, 36.0f);
        scene->AddObject(pond, true);
        return pond;
    }
    Stream* AddStream(const Vec3List& points, float width)
    {
        auto* stream = static_cast<Stream*>(app.CreateObject(ClassIds::Stream));
        stream->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 0.0f),
                     std::vector<float>(static_cast<size_t>(points.Size()), width));
        scene->AddObject(stream, true);
        return stream;
    }
    static Vec3List Rectangle(float x, float z, float width, float length)
    {
        return Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + length), Vec3(x + width, 0, z + length), Vec3(x + width, 0, z)};
    }
    struct Entry
    {
        std::string category;
        float quantity = 0.0f;
        int32_t unitKind = 0;
    };
    // The scene's material list by item name.
    std::map<std::string, Entry> Materials()
    {
        std::map<std::string, Entry> out;
        const PriceList list = MaterialList();
        for (const PriceCategory& category : list.GetCategories())
            for (const PriceItem& item : category.items)
                out[item.name] = Entry{category.name, item.quantity, item.unitKind};
        return out;
    }
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;

    // A vertical ray down through the point with the flags.
    static RayQuery Down(float x, float z, uint32_t flags, int purpose = RayQuery::kPurposeGround)
    {
        return RayQuery(Vec3(x, 1200, z), Vec3(x, -1200, z), flags, {}, {}, nullptr, purpose);
    }
};
