/*
 * Bakes small models with LightmapBuilder and checks what ends up in their meshes. Make builds one
 * fixed scene, a roof square above a ground square plus a small vertex-lit square, so the expected
 * triangle and point counts can be worked out by hand. Results are judged by the builder's
 * counters, by texels read from its sheet and by buffer bytes copied out through locks. Two tests
 * go on to bake or load into copies of a model, to show what copies share and what becomes their
 * own. The fixture owns the models and releases them before the base fixture is torn down.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/io/ByteSink.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/Device.h"
#include "engine/lightmap/LightmapBuilder.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderItem.h"
#include "engine/render/RenderList.h"
#include "tests/engine/ModelFixture.h"
#include "tests/engine/lightmap/TestLightmapHost.h"

namespace {

// Straight down, so a shadow lies exactly below what casts it: the roof's x and z range of -8 to 8
// is also its range on the ground.
const Vec3 kSunDown(0.0f, -1.0f, 0.0f);

class ModelLightingTest : public ModelFixture
{
protected:
    // The order matters: the render list is emptied while the models still exist, and the models
    // go before the base fixture takes down what it set up.
    void TearDown() override
    {
        RenderList::Get().Clear();
        // Reset by hand so a test that stopped in the middle of a flush can't leave the flag set
        // for the next one.
        RenderList::Get().flushing = false;
        models.clear();
        ModelFixture::TearDown();
    }

    // A square facing up of edge size at (x, y, z): a mesh with parts, or vertex-lit.
    static Mesh* Square(float x, float y, float z, float size, bool vertexLit)
    {
        // Corners run (x, z), (x, z+size), (x+size, z), (x+size, z+size), with u following x and v
        // following z. The texel lookup in the roof shadow test relies on this order.
        const std::vector<MeshVertex> vertices = {
            MeshVertex({x, y, z}, {0, 1, 0}, 0, 0), MeshVertex({x, y, z + size}, {0, 1, 0}, 0, 1),
            MeshVertex({x + size, y, z}, {0, 1, 0}, 1, 0), MeshVertex({x + size, y, z + size}, {0, 1, 0}, 1, 1)};
        // Both triangles wind so that edge 1 cross edge 2 points to +y: for 0, 1, 2 that is +z
        // cross +x. Changing the order would turn the face away from its up normals.
        const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
        return new Mesh(vertices.data(), indices.data(), 0, 4, 6, Material(), vertexLit);
    }

    // root (lit, casting) -> "roof" (translated up 5) with a lightmapped square, and "ground" with a lightmapped
    // square and a vertex-lit one.
    Model& Make(const std::string& name)
    {
        // The vector holds pointers, so references returned by earlier calls stay valid when it
        // grows.
        models.push_back(std::make_unique<Model>(name));
        Model& model = *models.back();
        model.MakeEmpty();
        auto* root = new ModelNode("root", &model);
        auto* roof = new ModelNode("roof", &model);
        Matrix up;
        up.SetTranslationXYZ(0, 5, 0);
        roof->SetTransform(up);
        // Child and mesh order fix the indices used by the tests: CollectMeshes gives 0 for the
        // roof square, 1 for the lightmapped ground square and 2 for the vertex-lit one.
        roof->AddMesh(Square(-8, 0, -8, 16, false));
        auto* ground = new ModelNode("ground", &model);
        ground->AddMesh(Square(-20, 0, -20, 40, false));
        // Its corner is at (12, 12), outside the roof's reach of 8, so the roof casts no shadow on
        // it under kSunDown.
        ground->AddMesh(Square(12, 0, 12, 2, true));
        root->AddChild(roof);
        root->AddChild(ground);
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
        return model;
    }
    // The copy lands in the same vector as its source, so a test that releases models by index
    // depends on the order of the Make and CopyOf calls.
    Model& CopyOf(Model& source, const std::string& name)
    {
        models.push_back(std::make_unique<Model>(name));
        models.back()->CopyFrom(source);
        return *models.back();
    }

    // Copies the whole buffer out. The returned vector is built before the lock goes out of scope,
    // so no pointer into locked memory escapes.
    static std::vector<uint8_t> BytesOf(const GfxRef<GfxVertexBuffer>& buffer)
    {
        MeshBufferLock<GfxVertexBuffer> lock(buffer, D3DLOCK_READONLY);
        return std::vector<uint8_t>(lock.As<uint8_t>(), lock.As<uint8_t>() + lock.Size());
    }
    static std::vector<uint8_t> BytesOf(const GfxRef<GfxIndexBuffer>& buffer)
    {
        MeshBufferLock<GfxIndexBuffer> lock(buffer, D3DLOCK_READONLY);
        return std::vector<uint8_t>(lock.As<uint8_t>(), lock.As<uint8_t>() + lock.Size());
    }

    // Counts the indexed draw calls of one model drawn alone. The camera looks at the origin from
    // about 57 units away with a 90 degree field of view, well within the 1 to 1000 depth range.
    int Draws(Model& model)
    {
        ViewMatrix camera;
        camera.LookAt(Vec3(0, 40, -40), Vec3(0, 0, 0), Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.5707964f, 640.0f / 480.0f, 1.0f, 1000.0f);
        // Drops calls recorded earlier, so the count covers this draw alone.
        device->ClearCalls();
        DrawContext context(camera, projection, ScreenRect{0, 0, 640, 480});
        model.Draw(context);
        // The count is read after the flush, so draws issued by it are included.
        context.FlushRenderItems();
        return device->CountOf("DrawIndexedTriList");
    }

    TestLightmapHost host;
    std::vector<std::unique_ptr<Model>> models;
};

TEST_F(ModelLightingTest, AModelBakesWithTheRoofsShadowOnTheGround)
{
    Model& model = Make("house");
    LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    ASSERT_TRUE(builder.Build("preview", &model));
    EXPECT_EQ(host.passesRun.size(), 0u) << "the scene takes no part in a model's bake";
    // Three squares of two triangles each cast: 3 * 2 = 6. The two lightmapped squares give 4
    // chart triangles, and the four corners of the vertex-lit square give 4 points.
    EXPECT_EQ(builder.GetExpectedCasters(), 6);
    EXPECT_EQ(builder.GetCasters(), 6);
    EXPECT_EQ(builder.GetExpectedChartTris(), 4);
    EXPECT_EQ(builder.GetChartTris(), 4);
    EXPECT_EQ(builder.GetExpectedPoints(), 4);
    EXPECT_EQ(builder.GetPoints(), 4);
    Mesh* ground = model.FindNode("ground")->meshes[0];
    ASSERT_EQ(builder.GetSheets().size(), 1u);
    EXPECT_EQ(ground->Material.LightmapTexture, builder.GetSheets()[0]);
    // The roof is lifted by its node's matrix: its shadow falls on the middle of the ground (wide enough that the
    // smoothing of the sheet leaves the middle of the shadow and the far corner alone).
    std::vector<uint32_t> texels(builder.GetSheetTexels(), builder.GetSheetTexels() + 512 * 512);
    // The lock has to stay alive as long as uv is read, which the lambda below does on each call.
    MeshBufferLock<GfxVertexBuffer> uvs(ground->LightmapUVs, D3DLOCK_READONLY);
    const float* uv = uvs.As<float>();
    auto texelAt = [&](float s, float t) {
        // Two floats per vertex: uv[0] and uv[1] belong to corner 0, uv[4] is the u of corner 2
        // (far x) and uv[3] the v of corner 1 (far z). So s runs along x and t along z, wherever
        // the chart was placed in the sheet.
        const float u = uv[0] + (uv[4] - uv[0]) * s, v = uv[1] + (uv[3] - uv[1]) * t;
        return texels[static_cast<size_t>(v * 512) * 512 + static_cast<size_t>(u * 512)];
    };
    // s = t = 0.5 is x = z = -20 + 40 * 0.5 = 0, under the middle of the roof.
    EXPECT_EQ(texelAt(0.5f, 0.5f), 0xFF3F3F3Fu) << "in the shadow";
    // s = t = 0.1 is x = z = -16, well outside the roof's edge at -8.
    EXPECT_EQ(texelAt(0.1f, 0.1f), 0xFF9B9B9Bu) << "in the sun";
}

// Changes the flags of the root alone while its children keep theirs, so a count that falls to 0
// shows that a node's missing flag shuts out its whole subtree.
TEST_F(ModelLightingTest, NodesTakePartByTheirFlagsAndTheirSubtreesWithThem)
{
    struct Case
    {
        const char* what;
        uint32_t rootFlags;
        int32_t casters;
        int32_t chartTris;
        int32_t points;
    };
    // Counts are triangles, triangles and vertices. Losing Lit leaves the casters alone, losing
    // ShadowCaster leaves the receivers alone, and losing Drawn stops both.
    const Case cases[] = {
        {"lit and casting", ModelNode::kDefaultFlags, 6, 4, 4},
        {"not lit", ModelNode::Drawn | ModelNode::ShadowCaster, 6, 0, 0},
        {"casting nothing", ModelNode::Drawn | ModelNode::Lit, 0, 4, 4},
        {"not drawn", ModelNode::ShadowCaster | ModelNode::Lit, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Model& model = Make(std::string("flags ") + c.what);
        model.root->flags = c.rootFlags;
        LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
        ASSERT_TRUE(builder.Build("preview", &model)) << c.what;
        EXPECT_EQ(builder.GetExpectedCasters(), c.casters) << c.what;
        EXPECT_EQ(builder.GetCasters(), c.casters) << c.what;
        EXPECT_EQ(builder.GetExpectedChartTris(), c.chartTris) << c.what;
        EXPECT_EQ(builder.GetChartTris(), c.chartTris) << c.what;
        EXPECT_EQ(builder.GetPoints(), c.points) << c.what;
        const Mesh* ground = model.FindNode("ground")->meshes[0];
        // Lightmap UVs appear exactly in the cases where charts were made; an unlit ground keeps
        // none.
        EXPECT_EQ(ground->LightmapUVs.Get() != nullptr, c.chartTris > 0) << c.what;
    }
    // A child that casts nothing keeps its subtree out of the caster passes only.
    Model& model = Make("roof casts nothing");
    model.FindNode("roof")->flags &= ~ModelNode::ShadowCaster;
    LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    ASSERT_TRUE(builder.Build("preview", &model));
    // The roof's 2 triangles drop out of the 6 casters, while its chart still counts among the 4
    // lit triangles.
    EXPECT_EQ(builder.GetCasters(), 4);
    EXPECT_EQ(builder.GetChartTris(), 4);
}

TEST_F(ModelLightingTest, UseLightmapModesSwitchesEveryMesh)
{
    Model& model = Make("modes");
    model.UseLightmapModes();
    std::vector<Mesh*> meshes;
    model.CollectMeshes(meshes);
    // The vertex-lit square is included: the switch applies to it as well as to the two
    // lightmapped ones.
    ASSERT_EQ(meshes.size(), 3u);
    for (Mesh* mesh : meshes)
        EXPECT_EQ(mesh->Material.RenderMode, LightmappedModeFor(0));
}

// Private copies share their meshes' buffers with the source: baking the copies gives each its own lighting
// and leaves every shared buffer as it was, so the source still draws (clean under AddressSanitizer).
TEST_F(ModelLightingTest, BakingCopiesLeavesTheSourceAndItsBuffersAlone)
{
    Model& source = Make("shared");
    std::vector<Mesh*> sourceMeshes;
    source.CollectMeshes(sourceMeshes);
    // Snapshots have to be taken before any bake, since a write into a shared buffer would show up
    // in the source too.
    std::vector<std::vector<uint8_t>> vertexBytes, indexBytes;
    std::vector<Texture*> sourceLightmaps;
    for (Mesh* mesh : sourceMeshes) {
        sourceLightmaps.push_back(mesh->Material.LightmapTexture);
        vertexBytes.push_back(BytesOf(mesh->VertexBuffer));
        indexBytes.push_back(BytesOf(mesh->IndexBuffer));
    }
    const std::vector<uint8_t> sourceColors = BytesOf(sourceMeshes[2]->Colors);
    Model& first = CopyOf(source, "shared|1");
    Model& second = CopyOf(source, "shared|2");
    {
        // The builders end with this block, so the checks below look at what the meshes keep after
        // the bake.
        LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
        ASSERT_TRUE(builder.Build("copy 1", &first));
        // Different settings from the first bake, and a slanted sun, so the two copies don't
        // merely repeat one result.
        LightmapBuilder again(3, Vec3(0.3f, -1, 0.1f).Normalized(), Vec3(0.1f, 0.1f, 0.1f), Vec3(1, 1, 1));
        ASSERT_TRUE(again.Build("copy 2", &second));
    }
    std::vector<Mesh*> firstMeshes, secondMeshes;
    first.CollectMeshes(firstMeshes);
    second.CollectMeshes(secondMeshes);
    ASSERT_EQ(firstMeshes.size(), 3u);
    ASSERT_EQ(secondMeshes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(firstMeshes[i]->VertexBuffer.Get(), sourceMeshes[i]->VertexBuffer.Get()) << "still shared";
        EXPECT_EQ(BytesOf(sourceMeshes[i]->VertexBuffer), vertexBytes[i]) << i;
        EXPECT_EQ(BytesOf(sourceMeshes[i]->IndexBuffer), indexBytes[i]) << i;
        // New UV buffers belong to the copy that was baked; the source never gains any.
        EXPECT_EQ(sourceMeshes[i]->LightmapUVs.Get(), nullptr) << i;
        EXPECT_EQ(sourceMeshes[i]->Material.LightmapTexture, sourceLightmaps[i]) << i;
    }
    // Meshes 0 and 1 are the lightmapped squares; mesh 2 is lit through its vertex colours and is
    // checked separately below.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(firstMeshes[i]->LightmapUVs) << i;
        ASSERT_TRUE(secondMeshes[i]->LightmapUVs) << i;
        EXPECT_NE(firstMeshes[i]->LightmapUVs.Get(), secondMeshes[i]->LightmapUVs.Get());
        EXPECT_NE(firstMeshes[i]->Material.LightmapTexture, secondMeshes[i]->Material.LightmapTexture);
    }
    // Geometry stays shared but colours can't: each bake has to give its copy a colour buffer of
    // its own, or the source would change with it.
    EXPECT_NE(firstMeshes[2]->Colors.Get(), sourceMeshes[2]->Colors.Get());
    EXPECT_NE(secondMeshes[2]->Colors.Get(), sourceMeshes[2]->Colors.Get());
    EXPECT_EQ(BytesOf(sourceMeshes[2]->Colors), sourceColors) << "the source's colours stay white";
    EXPECT_NE(BytesOf(firstMeshes[2]->Colors), sourceColors);

    // One draw call per mesh, so 3 for each model.
    EXPECT_EQ(Draws(source), 3);
    EXPECT_EQ(Draws(first), 3);
    // The copies go first; the source still draws from its own buffers.
    models[2].reset();
    // reset leaves an empty slot, so the indices don't shift. From here on first, second and the
    // mesh pointers collected from them must not be used.
    models[1].reset();
    EXPECT_EQ(Draws(source), 3);
}

// Saves the lighting of a baked copy and loads it into an unbaked copy of the same source, then
// into models whose trees differ.
TEST_F(ModelLightingTest, SavedLightmapsLoadBackIntoTheSameShapeOnly)
{
    Model& source = Make("saved");
    Model& baked = CopyOf(source, "saved|1");
    LightmapBuilder builder(2, kSunDown, Vec3(0.3f, 0.3f, 0.3f), Vec3(0.8f, 0.8f, 0.8f));
    ASSERT_TRUE(builder.Build("bake", &baked));
    ByteSink sink;
    baked.SaveLightmaps(sink);

    Model& fresh = CopyOf(source, "saved|2");
    // Each load gets a new stream over the same bytes, so every attempt starts reading at the
    // beginning.
    ASSERT_TRUE(fresh.LoadLightmaps(*Stream(sink.bytes)));
    std::vector<Mesh*> bakedMeshes, freshMeshes;
    baked.CollectMeshes(bakedMeshes);
    fresh.CollectMeshes(freshMeshes);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(BytesOf(freshMeshes[i]->LightmapUVs), BytesOf(bakedMeshes[i]->LightmapUVs)) << i;
        EXPECT_EQ(BytesOf(freshMeshes[i]->Colors), BytesOf(bakedMeshes[i]->Colors)) << i;
        // Compares pointers: the loaded model has to refer to the same texture object as the baked
        // one, not to an equal copy.
        EXPECT_EQ(freshMeshes[i]->Material.LightmapTexture, bakedMeshes[i]->Material.LightmapTexture) << i;
        EXPECT_EQ(freshMeshes[i]->Material.RenderMode, bakedMeshes[i]->Material.RenderMode) << i;
    }

    Model& moreMeshes = Make("saved more meshes");
    // Same three nodes, but the ground now has 3 meshes where the saved data has 2.
    moreMeshes.FindNode("ground")->AddMesh(Square(0, 1, 0, 1, true));
    EXPECT_FALSE(moreMeshes.LoadLightmaps(*Stream(sink.bytes)));
    Model& moreNodes = Make("saved more nodes");
    // Same three meshes, but four nodes instead of three. A check of the mesh total alone would
    // let this one through.
    moreNodes.FindNode("roof")->AddChild(new ModelNode("chimney", &moreNodes));
    EXPECT_FALSE(moreNodes.LoadLightmaps(*Stream(sink.bytes)));
}

} // namespace
