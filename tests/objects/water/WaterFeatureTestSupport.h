#pragma once

// A landscape for the fountains' and waterfalls' tests: the water fixture with the bundled effects (sprays, the
// water sound) in its data folder, the log captured, models made in code from named parts, and readers of the
// water's meshes.

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/base/LogFile.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/effects/EffectList.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Resources.h"
#include "objects/water/Fountain.h"
#include "objects/water/Waterfall.h"
#include "support/LogCapture.h"
#include "tests/objects/ClassDefaults.h"
#include "tests/app/document/objects/TestObjects.h"
#include "tests/objects/water/WaterTestSupport.h"

// Stand-ins for what a fountain may or may not stand on: flat boxes 20 high.
class StandInDeck : public TestObject
{
public:
    explicit StandInDeck(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(StandInDeck, TestObject, ClassIds::Deck);
};

class StandInPondBox : public TestObject
{
public:
    explicit StandInPondBox(const ObjectHandle& ownHandle) : TestObject(ownHandle) {}
    TEST_CLASS(StandInPondBox, TestObject, ClassIds::Pond);
};

// The memory device answering as the software device: effects then draw without compiled shaders.
class SoftwareMemoryDevice : public HeadlessDevice
{
public:
    using HeadlessDevice::HeadlessDevice;
    bool IsSoftware() const override { return true; }
};

class WaterFeatureFixture : public WaterFixture
{
protected:
    static void SetUpTestSuite()
    {
        WaterFixture::SetUpTestSuite();
        StandInDeck::Register();
        StandInPondBox::Register();
    }
    void SetUp() override
    {
        WaterFixture::SetUp();
        if (HasFatalFailure())
            return;
        log = std::make_unique<LogCapture>();
        // The sprays draw through the software device's own pipeline, as the program's do there.
        RenderList::Get().Clear();
        device.reset();
        device = std::make_unique<SoftwareMemoryDevice>(true);
        ASSERT_TRUE(device->Start());
        // The sprays and the water sound as the program has them.
        std::filesystem::copy(
            std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "effect", folder->Path("data/effect"),
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        ASSERT_TRUE(scene->GetEffectLibrary().Load());
    }
    void TearDown() override
    {
        scene->SetLiveviewRunning(false);
        WaterFixture::TearDown();
        log.reset();
        // The class defaults a test built leave no set behind for the landscapes of later tests.
        ClearClassDefaults();
    }

    // One named part of a model made in code; a null mesh makes a part without meshes.
    struct NamedPart
    {
        std::string name;
        Mesh* mesh;
    };
    static void MakeModel(const std::string& name, const std::vector<NamedPart>& parts)
    {
        Model* model = Resources::CreateModel(name);
        auto root = std::make_unique<ModelNode>("root", model);
        for (const NamedPart& part : parts) {
            auto* node = new ModelNode(part.name, model);
            if (part.mesh)
                node->AddMesh(part.mesh);
            root->AddChild(node);
        }
        model->SetRootNode(std::move(root));
    }
    // A box from lo to hi as one mesh of six faces.
    static Mesh* Solid(const Vec3& lo, const Vec3& hi)
    {
        std::vector<MeshVertex> v;
        std::vector<uint16_t> idx;
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z},
                           {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}};
        for (const auto& f :
             {std::array<int, 4>{0, 1, 2, 3}, std::array<int, 4>{7, 6, 5, 4}, std::array<int, 4>{4, 5, 1, 0},
              std::array<int, 4>{3, 2, 6, 7}, std::array<int, 4>{1, 5, 6, 2}, std::array<int, 4>{4, 0, 3, 7}}) {
            const auto b = static_cast<uint16_t>(v.size());
            const Vec3 n = (c[f[1]] - c[f[0]]).Cross(c[f[2]] - c[f[0]]).Normalized();
            for (int i : f)
                v.emplace_back(c[i], n, 0.0f, 0.0f);
            for (int k : {0, 1, 2, 0, 2, 3})
                idx.push_back(static_cast<uint16_t>(b + k));
        }
        return new Mesh(v.data(), idx.data(), 0, static_cast<int32_t>(v.size()), static_cast<int32_t>(idx.size()),
                        Material(Color4(0xFF808080u), static_cast<const char*>(nullptr), 0, 0), false);
    }
    // A small marker box around the point.
    static Mesh* Marker(const Vec3& at) { return Solid(at - Vec3(0.5f, 0.5f, 0.5f), at + Vec3(0.5f, 0.5f, 0.5f)); }

    Fountain* AddFountain(const std::string& model, const Vec3& at)
    {
        auto* fountain = static_cast<Fountain*>(app.CreateObject(ClassIds::Fountain));
        fountain->Init(model, at, 0.0f);
        scene->AddObject(fountain, true);
        return fountain;
    }
    Waterfall* AddWaterfall(const std::string& model, const Vec3& at)
    {
        auto* waterfall = static_cast<Waterfall*>(app.CreateObject(ClassIds::Waterfall));
        waterfall->Init(model, at, 0.0f);
        scene->AddObject(waterfall, true);
        return waterfall;
    }
    template <class T>
    T* AddStandIn(const Vec3& at)
    {
        T* object = Add<T>("under");
        object->bounds = Box(Vec3(at.x - 50, 0, at.z - 50), Vec3(at.x + 50, 20, at.z + 50));
        object->pickBounded = true;
        object->BoundsChanged();
        return object;
    }

    // The model's nodes whose names start with the prefix.
    static std::vector<ModelNode*> Nodes(Accessory& object, const std::string& prefix)
    {
        std::vector<NodeMatrixEntry> entries;
        if (object.GetModel())
            object.GetModel()->CollectNodes(prefix, entries);
        std::vector<ModelNode*> out;
        for (const NodeMatrixEntry& entry : entries)
            out.push_back(entry.node);
        return out;
    }
    static std::vector<MeshVertex> VerticesOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        const auto* v = lock.As<MeshVertex>();
        return v ? std::vector<MeshVertex>(v, v + lock.CountOf<MeshVertex>()) : std::vector<MeshVertex>();
    }
    static std::vector<uint32_t> ColorsOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.Colors, D3DLOCK_READONLY);
        const auto* c = lock.As<uint32_t>();
        return c ? std::vector<uint32_t>(c, c + lock.CountOf<uint32_t>()) : std::vector<uint32_t>();
    }
    // The world positions of a water node's mesh (the node undoes the model's root transform).
    static std::vector<Vec3> WorldPoints(Accessory& object, ModelNode& node)
    {
        std::vector<Vec3> out;
        const Matrix world = node.matrix * object.GetModel()->GetRootNode()->matrix;
        for (const MeshVertex& v : VerticesOf(*node.meshes[0]))
            out.push_back(v.position.TransformCoord(world));
        return out;
    }
    // Chooses the time of day, whose sky picture (one of its own in the scratch folder) the water should mirror.
    Texture* ChooseSky(int32_t preset)
    {
        Settings* current = Settings::Get();
        if (!current)
            return nullptr;
        const std::string name = current->GetPreset(preset).name;
        WritePicture("data/envmap/" + name + "_env.jpg", 8 + static_cast<uint32_t>(preset), 8);
        current->SetTimeOfDay(preset);
        return current->GetEnvironmentTexture();
    }
    // The main textures of the object's water meshes, in the model's order.
    static std::vector<Texture*> WaterPictures(Accessory& object)
    {
        std::vector<Mesh*> meshes;
        if (object.GetModel() && object.GetModel()->GetRootNode())
            object.GetModel()->GetRootNode()->CollectMeshes(meshes);
        std::vector<Texture*> out;
        for (const Mesh* mesh : meshes)
            if (mesh->Material.IsWater)
                out.push_back(mesh->Material.Texture);
        return out;
    }
    // Draws the object as a frame of a camera looking at it from 300 units south and above does.
    static void DrawInView(Object& object)
    {
        const Vec3 at = object.GetBounds().Center();
        Matrix look;
        Matrix::SetLookAt(look, at + Vec3(0.0f, 150.0f, -300.0f), at, Vec3(0.0f, 1.0f, 0.0f));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, 4.0f / 3.0f, 1.0f, 5000.0f);
        DrawContext context(ViewMatrix(look), projection, ScreenRect{0, 0, 640, 480});
        object.Draw(context);
        context.FlushRenderItems();
    }
    int CountEffects(int classId)
    {
        int count = 0;
        EffectList& list = scene->GetEffects();
        for (int i = 0; i < list.GetCount(); ++i)
            count += list.GetAt(i) && list.GetAt(i)->IsKindOf(classId);
        return count;
    }
    void StartWalkthrough(const std::vector<Object*>& objects)
    {
        scene->SetLiveviewRunning(true);
        for (Object* object : objects)
            object->BeginLiveview();
    }
    void EndWalkthrough(const std::vector<Object*>& objects)
    {
        scene->SetLiveviewRunning(false);
        for (Object* object : objects)
            object->EndLiveview();
    }
    static void Read(Object& object, const std::string& text)
    {
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream stream(&data);
        object.Load(stream);
    }

    // The log's messages holding the text; lines the walkthrough held back are written out first.
    int LogLinesWith(const std::string& text)
    {
        LogFile::Get().Flush();
        return log->CountLinesWith(text);
    }

    std::unique_ptr<LogCapture> log;
};
