// The rendered previews of imported models on the software device: a cube is rendered once, lit over its ground,
// and its model keeps its root matrix and children; a cancelled bake writes nothing and gives nothing; a preview made
// again for an item nothing shows renews only the file; a model without extent and a shipped model are not
// rendered; a model outside the program's folders is rendered but writes no file.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include <gtest/gtest.h>

#include "core/image/DibSection.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "engine/preview/PreviewCache.h"
#include "engine/resources/Material.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/gfx/memory/MemoryApi.h"
#include "support/LogCapture.h"
#include "support/engine/EngineFixture.h"
#include "tests/core/DataTestSupport.h"
#include "tests/engine/TestRenderHost.h"
#include "tests/engine/TestScreenFont.h"
#include "tests/engine/lightmap/TestLightmapHost.h"

namespace {

// One cube in three spellings: the item name with backslashes as the cache takes it, the same file
// as a path below the scratch folder, and the place where its preview has to appear.
constexpr const char* kCube = "data\\models\\imported\\cube.ism";
constexpr const char* kCubeFile = "data/models/imported/cube.ism";
constexpr const char* kCubePreview = "data/models/imported/preview/preview_cube.bmp";

// The six faces of an axis-aligned box of the given corner and side, each a square of two triangles facing out.
void AddBox(std::vector<MeshVertex>& vertices, std::vector<uint16_t>& indices, const Vec3& at, float side)
{
    // Each face has four vertices of its own, as a corner needs a different normal for each of the
    // three faces that meet there: 24 vertices and 36 indices in all.
    const Vec3 x(side, 0, 0), y(0, side, 0), z(0, 0, side);
    auto face = [&](const Vec3& origin, const Vec3& along, const Vec3& across) {
        // The order of along and across decides which way a face looks. For the top face along is
        // x and across is z, and z cross x is +y, outwards; swapping the two would turn the face
        // inwards.
        Vec3 normal = across.Cross(along);
        normal.NormalizeVec3();
        const auto first = static_cast<uint16_t>(vertices.size());
        vertices.push_back(MeshVertex(origin, normal, 0, 0));
        vertices.push_back(MeshVertex(origin + along, normal, 1, 0));
        vertices.push_back(MeshVertex(origin + across, normal, 0, 1));
        vertices.push_back(MeshVertex(origin + along + across, normal, 1, 1));
        // Both triangles wind the same way as the normal: (0, 2, 1) spans across and then along,
        // and (1, 2, 3) keeps that turn.
        for (const int i : {0, 2, 1, 1, 2, 3})
            indices.push_back(static_cast<uint16_t>(first + i));
    };
    face(at + y, x, z);
    face(at, z, x);
    face(at, y, z);
    face(at + x, z, y);
    face(at, x, y);
    face(at + z, y, x);
}

// The test host of the bake, whose Cancel can also be pressed at the first messages a model's bake pumps.
class PreviewLightmapHost : public TestLightmapHost
{
public:
    void PumpPendingMessages() override
    {
        // The base class pumps first. The flag is set only if there is one, so messages pumped
        // while no flag is registered change nothing.
        TestLightmapHost::PumpPendingMessages();
        if (cancelAtOnce && cancelFlag)
            *cancelFlag = true;
    }
    bool cancelAtOnce = false;
};

class PreviewRenderTest : public EngineFixture
{
protected:
    // Builds the world a bake needs, in order: hosts and the graphics factory, the device, the
    // pictures on disk, the data files over them, the device's Init, the registries, and last the
    // models. The writing helpers use ASSERT, which leaves only the helper itself, so a failure
    // there is recorded but the rest of SetUp still runs.
    void SetUp() override
    {
        EngineFixture::SetUp();
        services.CaptureLog(log);
        services.InstallRenderHost(renderHost);
        services.InstallScreenFonts(fontFactory);
        // Whatever backend is asked for, the in-memory one is given, so the tests need no graphics
        // hardware.
        services.SetApiFactory([](GfxBackend) -> GfxApi* { return GfxCreateMemoryApi(); });
        device = std::make_unique<SwDevice>();
        services.KeepDevice(device);
        services.MakeScratchFolder(folder);
        WritePicture("data/default/default.jpg", Image32(16, 16, 0xFF808080u));
        WritePicture("data/default/default_near_detail.jpg", Image32(16, 16, 0xFF808080u));
        // This is the only green picture written here, and red.jpg below the only red one;
        // CountColors tells the ground from the box by these two colours.
        WritePicture("data/terrain/terrain5.jpg", Image32(64, 64, 0xFF30A040u));
        WritePicture("data/models/imported/red.jpg", Image32(16, 16, 0xFFE03030u));
        services.OpenDataFiles(files);
        ASSERT_TRUE(device->Init(reinterpret_cast<GfxWindow>(0x100), nullptr));
        services.CreateRegistries();
        WriteModel("data/default/default.ism", Vec3(0, 0, 0), 10.0f);
        // With its corner at -20 and a side of 40, the cube is centred on the origin in x and z
        // and stands on y = 0.
        WriteModel(kCubeFile, Vec3(-20, 0, -20), 40.0f);
    }
    void TearDown() override
    {
        // The models are unloaded before the base class takes the services down. gtest also calls
        // TearDown when SetUp stopped at a failed ASSERT, so the registry may not exist yet, and a
        // slot may be empty.
        if (ResourceRegistry* models = Resources::Get().GetRegistry(Resources::RegistryKind::Models))
            for (size_t slot = 0; slot < models->SlotCount(); ++slot)
                if (Resource* model = models->At(slot))
                    model->Unload();
        EngineFixture::TearDown();
    }

    void WritePicture(const std::string& relative, const Image32& picture)
    {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(picture, ImageFileFormat::Jpg, bytes), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }

    // A model of one red box (side 0: every corner at one point) under a root node, as an ".ism" file.
    void WriteModel(const std::string& relative, const Vec3& corner, float side)
    {
        // The model lives only for this call: it is put together in memory, serialised into the
        // sink and written out, and the tests later load it from the file like any other model.
        Model model("written");
        model.MakeEmpty();
        auto* root = new ModelNode("box", &model);
        std::vector<MeshVertex> vertices;
        std::vector<uint16_t> indices;
        AddBox(vertices, indices, corner, side);
        const Material material(Color4(1.0f, 1.0f, 1.0f, 1.0f), "data\\models\\imported\\red.jpg", 0, 0);
        root->AddMesh(new Mesh(vertices.data(), indices.data(), 0, static_cast<int32_t>(vertices.size()),
                               static_cast<int32_t>(indices.size()), material, false));
        // From here the model owns the root node; until then it is a bare pointer.
        model.SetRootNode(std::unique_ptr<ModelNode>(root));
        ByteSink sink;
        ASSERT_TRUE(model.Write(sink));
        folder->WriteBytes(relative, sink.bytes);
    }

    static uint32_t Pixel(const DibSection& dib, int x, int y)
    {
        const int bytes = dib.BitsPerPixel() / 8;
        const uint8_t* p = dib.Row(y) + bytes * x;
        return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }

    // How many pixels of the preview are reddish (the box) and greenish (the ground).
    static void CountColors(const DibSection& dib, int& reddish, int& greenish)
    {
        // A pixel counts only if its colour leads by a clear margin, so greys count as neither,
        // and none can be both. The unlit red (224, 48, 48) passes as 224 > 78; the unlit green
        // (48, 160, 64) passes as 160 > 68 and 160 > 64.
        reddish = greenish = 0;
        for (int y = 0; y < dib.Height(); ++y) {
            for (int x = 0; x < dib.Width(); ++x) {
                const uint32_t c = Pixel(dib, x, y);
                const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 0xFF),
                          b = static_cast<int>(c & 0xFF);
                reddish += r > g + 30 && r > b + 30 ? 1 : 0;
                greenish += g > r + 20 && g > b ? 1 : 0;
            }
        }
    }

    // The model's root matrix and the names of its root's children.
    static std::pair<Matrix, std::vector<std::string>> PoseOf(Model& model)
    {
        // Names are enough to notice a child that a render added, removed or moved to another
        // place; the children's own matrices are not compared.
        std::vector<std::string> names;
        ModelNode* root = model.GetRootNode();
        for (int i = 0; i < root->children.GetCount(); ++i)
            names.push_back(root->children[i]->name);
        return {root->matrix, names};
    }

    // The cache is declared last and so destroyed first, while the data files, the folder and the
    // device members are still there.
    std::unique_ptr<LogCapture> log;
    TestRenderHost renderHost;
    TestScreenFontFactory fontFactory;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    PreviewLightmapHost lightmapHost;
    PreviewCache cache;
};

TEST_F(PreviewRenderTest, AnImportedCubeIsRenderedOnceOverItsGroundAndItsFileWritten)
{
    std::unique_ptr<PreviewRef> preview = cache.GetPreview(kCube);
    ASSERT_NE(preview->GetData(), nullptr);
    // This reference points into the preview's data and must not be used after the reset further
    // down.
    const DibSection& picture = *preview->GetData();
    EXPECT_EQ(picture.Width(), 112);
    EXPECT_EQ(picture.Height(), 112);
    int reddish = 0, greenish = 0;
    CountColors(picture, reddish, greenish);
    EXPECT_GT(reddish, 300) << "the box is missing";
    EXPECT_GT(greenish, 300) << "the ground is missing";
    EXPECT_EQ(lightmapHost.caption, "Rendering preview for cube...");
    // The count of closed progress displays stands for the number of bakes: one now, and still one
    // at the end of the test.
    EXPECT_EQ(lightmapHost.progressClosed, 1);
    EXPECT_FALSE(cache.IsBusy());
    ASSERT_TRUE(std::filesystem::exists(folder->root / kCubePreview));
    // Reads the file itself, past the cache's records, to show that what was stored is what was
    // shown.
    std::unique_ptr<DibSection> stored = PreviewCache::LoadPreviewFile(kCube);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Pixel(*stored, 56, 56), Pixel(picture, 56, 56));

    // Once made, the stored preview serves: no second bake, also after the record was freed.
    preview.reset();
    cache.UnloadUnused(0);
    // With no record left, the next request can be answered only from the stored file or by
    // another bake.
    ASSERT_EQ(cache.RecordCount(), 0u);
    std::unique_ptr<PreviewRef> again = cache.GetPreview(kCube);
    ASSERT_NE(again->GetData(), nullptr);
    EXPECT_EQ(lightmapHost.progressClosed, 1);
}

TEST_F(PreviewRenderTest, AGivenModelKeepsItsRootMatrixAndChildrenAndRendersTheSameBytesAgain)
{
    Model* model = Resources::GetModelInstance(kCube, "wizard");
    ASSERT_NE(model, nullptr);
    Matrix placed;
    placed.SetTranslationXYZ(5, 6, 7);
    // The root is moved off its default place first, so a render that put back an identity matrix
    // instead of the old one would be noticed.
    model->GetRootNode()->SetTransform(placed);
    const auto before = PoseOf(*model);
    std::unique_ptr<DibSection> first = cache.RenderPreview(kCube, true, model);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PoseOf(*model), before);
    // A second render of the same model brings to light anything the first one left behind in the
    // model or the cache.
    std::unique_ptr<DibSection> second = cache.RenderPreview(kCube, true, model);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(PoseOf(*model), before);
    for (int y = 0; y < 112; ++y)
        ASSERT_TRUE(std::equal(first->Row(y), first->Row(y) + 3 * 112, second->Row(y))) << "row " << y;
}

TEST_F(PreviewRenderTest, ACancelledBakeWritesNothingGivesNothingAndRestoresTheModel)
{
    Model* model = Resources::GetModelInstance(kCube, "cancelled");
    ASSERT_NE(model, nullptr);
    const auto before = PoseOf(*model);
    // Stays set for the whole test, so the request through the cache further down is cancelled as
    // well.
    lightmapHost.cancelAtOnce = true;
    EXPECT_EQ(cache.RenderPreview(kCube, true, model), nullptr);
    // Shows that the bake really got as far as pumping messages, and that the null result did not
    // come from an earlier refusal.
    EXPECT_GT(lightmapHost.pumps, 0);
    EXPECT_EQ(PoseOf(*model), before);
    // A cancelled bake has to clear the busy state too, or the cache would still count as
    // rendering.
    EXPECT_FALSE(cache.IsBusy());
    EXPECT_FALSE(std::filesystem::exists(folder->root / kCubePreview));
    // Through the cache: a null preview, cached under its name.
    std::unique_ptr<PreviewRef> preview = cache.GetPreview(kCube);
    EXPECT_EQ(preview->GetData(), nullptr);
    EXPECT_EQ(preview->GetKey(), kCube);
    EXPECT_FALSE(std::filesystem::exists(folder->root / kCubePreview));
}

TEST_F(PreviewRenderTest, RenderingAgainAnItemNothingShowsRenewsTheFileAndCachesNothing)
{
    // No model is passed, so the cache has to get the cube by its item name.
    cache.RefreshRendered(kCube, nullptr);
    EXPECT_EQ(cache.RecordCount(), 0u);
    ASSERT_TRUE(std::filesystem::exists(folder->root / kCubePreview));
    // A shown item takes the new picture.
    folder->WriteBytes(kCubePreview, std::vector<uint8_t>{'B', 'M'});
    std::unique_ptr<PreviewRef> shown = cache.GetPreview(kCube);
    ASSERT_NE(shown->GetData(), nullptr) << "a damaged preview file of an imported model is rendered again";
    cache.RefreshRendered(kCube, nullptr);
    ASSERT_NE(shown->GetData(), nullptr);
    EXPECT_EQ(shown->GetData()->Width(), 112);
    EXPECT_EQ(cache.RecordCount(), 1u);
}

TEST_F(PreviewRenderTest, ModelsThatAreNotRenderedGiveNoPreviewAndNoFile)
{
    struct Case
    {
        const char* what;
        // Null means that no model file is written, which makes the missing item.
        const char* file;
        const char* item;
        // Side 0 puts all the corners on (3, 3, 3). The shipped model has a real extent of 40, so
        // only where it lies keeps it from being rendered.
        float side;
    };
    const Case cases[] = {
        {"a model without extent", "data/models/imported/point.ism", "data\\models\\imported\\point.ism", 0.0f},
        {"a shipped model", "data/models/shipped.ism", "data\\models\\shipped.ism", 40.0f},
        {"an imported model that is missing", nullptr, "data\\models\\imported\\missing.ism", 0.0f},
    };
    for (const Case& c : cases) {
        if (c.file)
            WriteModel(c.file, Vec3(3, 3, 3), c.side);
        std::unique_ptr<PreviewRef> preview = cache.GetPreview(c.item);
        EXPECT_EQ(preview->GetData(), nullptr) << c.what;
        std::string file = PreviewCache::PreviewPath(c.item);
        // On a POSIX system a backslash is an ordinary character in a file name. Without the
        // replacement the path would never name a real preview, and the check below would pass
        // whatever happened.
        std::replace(file.begin(), file.end(), '\\', '/');
        EXPECT_FALSE(std::filesystem::exists(folder->root / file)) << c.what;
    }
    // Checked after the loop, so it covers all three cases: each was turned down before a bake
    // began.
    EXPECT_EQ(lightmapHost.progressClosed, 0) << "nothing was baked";
}

TEST_F(PreviewRenderTest, AModelOutsideTheProgramsFoldersIsRenderedButWritesNoFile)
{
    // Another scratch folder, outside the home folder and its data.
    std::string pattern = (std::filesystem::temp_directory_path() / "brellow-outside-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so the string has to be
    // writable and is read as a path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path elsewhere = pattern;
    const std::filesystem::path outside = elsewhere / "imported/cube.ism";
    std::filesystem::create_directories(outside.parent_path());
    // Only the model file is copied. Its material names the red picture by its path under data, so
    // that picture is not needed beside the copy.
    std::filesystem::copy_file(folder->root / kCubeFile, outside);
    std::unique_ptr<PreviewRef> preview = cache.GetPreview(outside.string());
    EXPECT_NE(preview->GetData(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(outside.parent_path() / "preview"));
    // Exactly one bake shows that the picture was really rendered, although nothing was stored.
    EXPECT_EQ(lightmapHost.progressClosed, 1);
    // The checks since the folder was made are EXPECTs, so a failed one still lets the folder be
    // removed.
    std::filesystem::remove_all(elsewhere);
}

} // namespace
