#pragma once

// A landscape for the ground objects' tests: the scene with its terrain, a headless device, resource registries and
// a scratch data folder, and helpers that make regions, paths and overlays and read records from text.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "core/io/MemoryDataStream.h"
#include "core/io/PropertyStream.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/ground/Overlay.h"
#include "objects/terrain/ground/Path.h"
#include "objects/terrain/ground/Region.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/codecs/ImageCodec.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/core/DataTestSupport.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"
#include "tests/objects/terrain/LandscapeFixture.h"

class GroundFixture : public LandscapeFixture
{
protected:
    void BeforeNewDocument() override
    {
        services.MakeScratchFolder(folder);
        // The program's defaults (texture, model) from the repository's data folder.
        std::filesystem::copy(
            std::filesystem::path(BRELLOW_SOURCE_DIR) / "data" / "default", folder->Path("data/default"),
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        services.OpenDataFiles(files);
        Resources::Get().CreateRegistries();
        device = std::make_unique<HeadlessDevice>(true);
        ASSERT_TRUE(device->Start());
    }
    void TearDown() override
    {
        EndHeadlessLandscape(app, settings, device);
        LandscapeFixture::TearDown();
    }

    static Vec3List Square(float x, float z, float side)
    {
        return Vec3List{Vec3(x, 0, z), Vec3(x, 0, z + side), Vec3(x + side, 0, z + side), Vec3(x + side, 0, z)};
    }
    // A region of the outline in the scene, raised by the height.
    Region* AddRegion(const Vec3List& outline, float height = 0.0f, float taper = 0.0f)
    {
        auto* region = static_cast<Region*>(app.CreateObject(ClassIds::Region));
        region->Init(outline, std::vector<float>(static_cast<size_t>(outline.Size()), 1.0f), 36.0f);
        if (height != 0.0f)
            region->SetPropertyText(Region::kPropHeight, Prop::FormatFloat(height), nullptr);
        if (taper != 0.0f)
            region->SetPropertyText(Region::kPropTaper, Prop::FormatFloat(taper), nullptr);
        scene->AddObject(region, true);
        return region;
    }
    Path* AddPath(const Vec3List& points, const std::vector<float>& widths)
    {
        auto* path = static_cast<Path*>(app.CreateObject(ClassIds::Path));
        path->Init(points, std::vector<float>(static_cast<size_t>(points.Size()), 0.0f), widths, 36.0f);
        scene->AddObject(path, true);
        return path;
    }
    Overlay* AddOverlay(const Vec3& position, float width, float length, bool keepAspect, bool persp, bool live,
                        float angle = 0.0f, const std::string& texture = Overlay::kDefaultTexture)
    {
        auto* overlay = static_cast<Overlay*>(app.CreateObject(ClassIds::Overlay));
        overlay->Init(texture, position, width, length, keepAspect, persp, live, angle);
        scene->AddObject(overlay, true);
        return overlay;
    }
    // The object's record as text.
    static std::string Record(Object& object)
    {
        MemoryDataStream data;
        data.Allocate(1u << 22);
        PropertyStream stream(&data);
        object.Save(stream);
        return std::string(reinterpret_cast<const char*>(data.GetData()), data.Tell());
    }
    // A new object of the class read from the record.
    template <class T>
    T* FromRecord(int classId, const std::string& text)
    {
        auto* object = static_cast<T*>(app.CreateObject(classId));
        MemoryDataStream data;
        data.SetData(text.data(), static_cast<uint32_t>(text.size()));
        PropertyStream stream(&data);
        object->Load(stream);
        return object;
    }
    // A grey picture of the size in the scratch folder (the readers go by content, not by name).
    void WritePicture(const std::string& relative, uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(ImageCodec::Encode(Image32(width, height, 0xFF808080u), ImageFileFormat::Png, bytes, {}), D3D_OK);
        folder->WriteBytes(relative, bytes);
    }
    // The material list of the scene.
    PriceList MaterialList()
    {
        PriceList list;
        scene->BuildMaterialList(list);
        return list;
    }

    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
};
