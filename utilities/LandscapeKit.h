#pragma once

// What the makers of landscapes share: the program's object classes, its services in memory (settings, the data
// folder of the source tree, the resource registries), the software device over a memory window and a new
// landscape, all as the program's start-up makes them; objects are made through their classes and written the way
// the program writes them, and a frame of the scene can be rendered for a preview.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/Settings.h"
#include "app/document/SettingsRenderHost.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneObjectList.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/ByteSink.h"
#include "core/io/DataFileSystem.h"
#include "core/io/PropertyStream.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/EngineClasses.h"
#include "engine/device/RenderHost.h"
#include "engine/device/ScreenFont.h"
#include "engine/render/DrawContext.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "engine/soft/SwDevice.h"
#include "engine/text/GlyphScreenFont.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/Image32.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "platform/seam/Seam.h"
#include "platform/settings/MemorySettingsStore.h"
#include "testkit/DeviceScenes.h"
#include "testkit/SoftSceneRunner.h"
#include "utilities/MakerKit.h"

namespace maker {

// The settings' light, sky and environment as the program draws with them; the software device draws on one
// thread, so that every run gives the same pixels.
class OneThreadRenderHost : public SettingsRenderHost
{
public:
    int32_t GetSoftwareThreads() const override { return 1; }
};

// The program's classes, services and a new landscape on the software device of a width x height memory window;
// the data folder is the one under sourceRoot (with its trailing separator). ok is false when the device does not
// start.
class LandscapeKit
{
public:
    static constexpr uint32_t kWidth = 1024;
    static constexpr uint32_t kHeight = 768;

    explicit LandscapeKit(const std::string& sourceRoot)
    {
        static const bool registered = [] {
            InstallEngineClasses();
            InstallDocumentClasses();
            InstallObjectClasses();
            ClassTable::RegisterAll(ClassRegistry::Get());
            ClassRegistry::Get().InitClasses();
            return true;
        }();
        (void)registered;
        App::Get().ResetForTests();
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        UseMemoryWindowOfSize(kWidth, kHeight);
        files = std::make_unique<DataFileSystem>([sourceRoot] { return sourceRoot; });
        Resources::Get().CreateRegistries();
        renderInstall.Install(&renderHost);
        fontsInstall.Install(&fonts);
        device = std::make_unique<SwDevice>();
        static int window = 0;
        ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr) && device->Viewport.Width == kWidth;
        if (!ok)
            return;
        run = std::make_unique<SceneRun>(*device, kWidth, kHeight);
        scene = Scene::Create();
        groundInstall.Install(&ground);
        scene->NewDocument();
        terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        ok = terrain != nullptr;
        Settle();
    }
    ~LandscapeKit()
    {
        groundInstall.Restore();
        RenderList::Get().Clear();
        run.reset();
        App::Get().ResetForTests();
        settings.reset();
        device.reset();
        fontsInstall.Restore();
        renderInstall.Restore();
        Resources::Get().DeleteRegistries();
        files.reset();
        GfxSetApiFactory({});
        storeInstall.Restore();
    }
    LandscapeKit(const LandscapeKit&) = delete;
    LandscapeKit& operator=(const LandscapeKit&) = delete;

    // A new object of the class, made through the class registry.
    template <class T>
    T* Make(int classId)
    {
        return static_cast<T*>(App::Get().CreateObject(classId));
    }
    // The object added to the scene at once, and the scene brought up to date.
    template <class T>
    T* Add(T* object)
    {
        scene->AddObject(object, true);
        Settle();
        return object;
    }
    void Settle()
    {
        scene->Update();
        scene->Update();
    }

    // The objects with everything they depend on, as the program copies a selection: "FileVersion" 202 and one
    // "[SceneObjects]" block.
    std::vector<uint8_t> ObjectsFile(const std::vector<Object*>& chosen)
    {
        scene->CommitChanges(true);
        std::vector<Object*> copied = chosen;
        std::vector<Object*> reported;
        for (Object* object : chosen) {
            reported.clear();
            object->CollectDependents(reported, -1);
            for (Object* dependent : reported)
                if (dependent && std::find(copied.begin(), copied.end(), dependent) == copied.end())
                    copied.push_back(dependent);
        }
        SceneObjectList block;
        for (Object* object : copied)
            block.Add(object);
        ByteSink sink;
        {
            PropertyStream stream(&sink);
            stream.WriteFileVersion(202);
            block.Save(stream);
        }
        block.Clear();
        return std::move(sink.bytes);
    }

    // Every object of the scene but the landscape's own (terrain, sky box, compass) taken out and deleted.
    void ClearObjects()
    {
        scene->NewDocument();
        terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        Settle();
    }

    // The walkthrough started as the scene starts it (water, sprays and wildlife come alive), or ended.
    void Walkthrough(bool on)
    {
        if (on) {
            scene->SetLiveviewRunning(true);
            scene->GetObjects().BeginLiveviewAll();
            scene->GetObjects().PrepareLiveviewAll();
        } else {
            scene->GetObjects().EndLiveviewAll();
            scene->SetLiveviewRunning(false);
        }
        Settle();
    }

    // One frame of the scene from the eye toward the point, with the camera's vertical field of view in radians.
    Image32 Render(const Vec3& eye, const Vec3& at, float fieldOfView = 0.8f)
    {
        ViewMatrix camera;
        camera.LookAt(eye, at, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, fieldOfView, static_cast<float>(kWidth) / kHeight, 6.0f, 60000.0f);
        return run->Frame(camera, projection, [this](DrawContext& context) { scene->DrawScene(context); });
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<DataFileSystem> files;
    OneThreadRenderHost renderHost;
    ScopedInstall<RenderHost> renderInstall;
    GlyphScreenFontFactory fonts;
    ScopedInstall<ScreenFontFactory> fontsInstall;
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
    std::unique_ptr<SwDevice> device;
    std::unique_ptr<SceneRun> run;
    bool ok = false;
    Scene* scene = nullptr;
    Terrain* terrain = nullptr;
};

// The middle square of a picture made size x size by averaging, for a catalogue preview.
inline Image32 SquarePreview(const Image32& picture, uint32_t size)
{
    const uint32_t side = std::min(picture.Width(), picture.Height());
    Image32 square(side, side);
    const uint32_t left = (picture.Width() - side) / 2, top = (picture.Height() - side) / 2;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            square.At(x, y) = picture.At(left + x, top + y) | 0xFF000000u;
    return Thumbnail(square, size);
}

} // namespace maker
