#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Material.h"
#include "tests/engine/DeviceFixture.h"

// Reading a mesh's buffers back and making meshes of exact contents (needs a
// current device).
struct MeshTestData
{
    static std::vector<MeshVertex> VerticesOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        return std::vector<MeshVertex>(lock.As<MeshVertex>(), lock.As<MeshVertex>() + lock.CountOf<MeshVertex>());
    }
    static std::vector<uint16_t> IndicesOf(const Mesh& mesh)
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, D3DLOCK_READONLY);
        return std::vector<uint16_t>(lock.As<uint16_t>(), lock.As<uint16_t>() + lock.CountOf<uint16_t>());
    }
    static std::vector<uint32_t> WordsOf(GfxVertexBuffer* buffer)
    {
        MeshBufferLock<GfxVertexBuffer> lock(buffer, D3DLOCK_READONLY);
        return std::vector<uint32_t>(lock.As<uint32_t>(), lock.As<uint32_t>() + lock.CountOf<uint32_t>());
    }
    static std::vector<uint32_t> WordsOf(const GfxRef<GfxVertexBuffer>& buffer) { return WordsOf(buffer.Get()); }
    static void WriteVertices(Mesh& mesh, const std::vector<MeshVertex>& vertices)
    {
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, 0);
        ASSERT_GE(lock.CountOf<MeshVertex>(), vertices.size());
        std::memcpy(lock.Data(), vertices.data(), vertices.size() * sizeof(MeshVertex));
    }
    static void WriteIndices(Mesh& mesh, const std::vector<uint16_t>& indices)
    {
        MeshBufferLock<GfxIndexBuffer> lock(mesh.IndexBuffer, 0);
        ASSERT_GE(lock.CountOf<uint16_t>(), indices.size());
        std::memcpy(lock.Data(), indices.data(), indices.size() * sizeof(uint16_t));
    }
    // A mesh of exactly these vertices and indices, neither sorted into parts
    // nor given colours (as a model file's mesh before its lighting).
    static std::unique_ptr<Mesh> RawMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices,
                                         const Material& material = Material())
    {
        auto mesh = std::make_unique<Mesh>();
        mesh->Create(static_cast<int32_t>(vertices.size()), static_cast<int32_t>(indices.size() / 3), material);
        WriteVertices(*mesh, vertices);
        WriteIndices(*mesh, indices);
        mesh->ComputeBounds();
        return mesh;
    }

    // Four vertices of a unit square in the plane y = height facing up
    // (+y), at (x, z), and its two triangles after `first` vertices.
    static void AddUpQuad(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, float x, float height,
                          float z, float size = 1.0f)
    {
        const auto first = static_cast<uint16_t>(vertices.size());
        const Vec3 up(0.0f, 1.0f, 0.0f);
        vertices.push_back(MeshVertex({x, height, z}, up, 0.0f, 0.0f));
        vertices.push_back(MeshVertex({x, height, z + size}, up, 0.0f, 1.0f));
        vertices.push_back(MeshVertex({x + size, height, z}, up, 1.0f, 0.0f));
        vertices.push_back(MeshVertex({x + size, height, z + size}, up, 1.0f, 1.0f));
        for (uint16_t i : {0, 1, 2, 2, 1, 3})
            indices.push_back(static_cast<uint16_t>(first + i));
    }
};

// A headless device on the null graphics device, ready to make meshes.
class MeshFixture : public DeviceFixture, public MeshTestData
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        services.UseRenderList();
        ASSERT_TRUE(InitDevice());
    }
};

inline void ExpectVec3Near(const Vec3& got, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, expected.x, tolerance);
    EXPECT_NEAR(got.y, expected.y, tolerance);
    EXPECT_NEAR(got.z, expected.z, tolerance);
}
