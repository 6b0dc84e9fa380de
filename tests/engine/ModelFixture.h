#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/ByteSink.h"
#include "core/io/MemoryDataStream.h"
#include "core/math/Random.h"
#include "engine/mesh/Mesh.h"
#include "engine/model/AnimationClip.h"
#include "engine/model/Model.h"
#include "engine/model/ModelFile.h"
#include "engine/model/ModelNode.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "tests/engine/TextureFixture.h"

// Textures on the headless device with a scratch data folder that also holds the
// default model (a root "default" with one triangle) and the default clip (one
// second, no tracks), both written by our writers. Models and clips are made
// and read here in memory; every registered model is emptied before the
// registries go, so no model outlives the textures it refers to.
class ModelFixture : public TextureFixture
{
protected:
    void SetUp() override
    {
        TextureFixture::SetUp();
        if (HasFatalFailure())
            return;
        savedSeed = RandomSeed;
        Model::WindAmount = 0;
        Model::DebugFlags = 0;
        {
            Model model(Model::kDefaultFile);
            model.MakeEmpty();
            auto* root = new ModelNode("default", &model);
            root->AddMesh(Triangle(Vec3(0, 0, 0), Vec3(0, 10, 0), Vec3(10, 0, 0)));
            model.SetRootNode(std::unique_ptr<ModelNode>(root));
            folder->WriteBytes("data/default/default.ism", Bytes(model));
        }
        AnimationClip clip(AnimationClip::kDefaultFile);
        clip.length = 1.0f;
        folder->WriteBytes("data/default/default.isa", Bytes(clip));
    }

    void TearDown() override
    {
        if (ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models)) {
            for (size_t slot = 0; slot < models->SlotCount(); ++slot) {
                if (Resource* model = models->At(slot))
                    model->Unload();
            }
        }
        Model::WindAmount = 0;
        Model::DebugFlags = 0;
        RandomSeed = savedSeed;
        TextureFixture::TearDown();
    }

    // ---- Geometry ----

    static MeshVertex Vertex(const Vec3& p, float u = 0.0f, float v = 0.0f)
    {
        return MeshVertex(p, Vec3(0, 0, -1), u, v);
    }
    // A mesh of the vertices and indices as they are (no sorting into parts).
    static Mesh* MakeMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                          const Material& material = Material())
    {
        return new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                        static_cast<int32_t>(indices.size()), material, true);
    }
    // One triangle facing -z (its front faces a camera on the -z side).
    static Mesh* Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Material& material = Material())
    {
        return MakeMesh({Vertex(a, 0, 1), Vertex(b, 0, 0), Vertex(c, 1, 1)}, {0, 1, 2}, material);
    }
    static Matrix Translation(float x, float y, float z)
    {
        Matrix m;
        m.SetTranslationXYZ(x, y, z);
        return m;
    }

    // ---- Bytes ----

    static std::vector<uint8_t> Bytes(const Model& model)
    {
        ByteSink sink;
        EXPECT_TRUE(model.Write(sink));
        return sink.bytes;
    }
    static std::vector<uint8_t> Bytes(const AnimationClip& clip)
    {
        ByteSink sink;
        EXPECT_TRUE(clip.Write(sink));
        return sink.bytes;
    }
    static std::unique_ptr<MemoryDataStream> Stream(const std::vector<uint8_t>& bytes)
    {
        auto stream = std::make_unique<MemoryDataStream>();
        stream->SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return stream;
    }
    // A model of that name read from the bytes; null when the read fails.
    static std::unique_ptr<Model> ReadModel(const std::vector<uint8_t>& bytes, const std::string& name = "test.ism")
    {
        auto model = std::make_unique<Model>(name);
        if (!model->Read(*Stream(bytes)))
            return nullptr;
        return model;
    }
    static void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
    {
        ASSERT_LE(at + 4, bytes.size());
        ModelFile::PutU32(bytes.data() + at, value);
    }

    uint32_t savedSeed = 0;
};
