#pragma once

// The set-up the benchmarks share: the default lot with its terrain and smooth mounds as modifiers (TerrainLot), and
// the software device with the document's services and a new landscape (SceneLot).

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/document/Settings.h"
#include "app/document/objects/Object.h"
#include "app/document/objects/SceneHost.h"
#include "core/io/DataFileSystem.h"
#include "core/math/Matrix.h"
#include "core/math/ViewMatrix.h"
#include "engine/device/RenderHost.h"
#include "engine/render/DrawContext.h"
#include "engine/soft/SwDevice.h"
#include "platform/seam/Seam.h"
#include "platform/settings/MemorySettingsStore.h"

class Scene;
class Terrain;

// A smooth mound over its box, added to the samples.
class BenchMound : public Object
{
public:
    explicit BenchMound(const ObjectHandle& ownHandle);
    const Box& GetBounds() override;
    Matrix GetTransform() override;
    void SetTransform(const Matrix&) override;
    int ModifiesTerrain() const override;
    void ApplyToTerrain(Terrain& terrain, int16_t* heights) override;

    Box bounds;
    float height = 160.0f;
};

// The scene as the terrain and the objects on it see it: the terrain, the modifiers in update order and whether
// the terrain changed.
class BenchSceneHost : public SceneHost
{
public:
    Object* GetTerrain() const override;
    bool IsTerrainChanged() const override { return terrainChanged; }
    void GetObjectsInUpdateOrder(std::vector<Object*>& out) const override
    {
        out.assign(modifiers.begin(), modifiers.end());
    }
    Terrain* terrain = nullptr;
    std::vector<Object*> modifiers;
    bool terrainChanged = false;
};

// The object classes installed and registered, once a program.
// The benchmark library's run over the command line's filters: 1 for an argument it does not know, else 0.
int RunBenchmarks(int argc, char** argv);

void RegisterBenchObjectClasses();

// The default lot (448 x 448 samples): a new terrain with the scene host installed, the object table emptied first.
struct TerrainLot
{
    TerrainLot();
    // Everything applied once, as after an open.
    void Rebuild();
    // count mounds of side x side units, their corners spread evenly (always the same) over from .. to on both
    // axes, each height units at its top, added to the modifiers.
    void AddMounds(int count, float side = 240.0f, float from = 900.0f, float to = 1500.0f, float height = 160.0f);
    // One step of the terrain benchmark's drag of a 240 x 240 unit mound: its box invalidated, moved on by 6 units
    // (back to the start past 50), invalidated again and the terrain rebuilt.
    void DragStep(BenchMound& mound, float& offset);

    BenchSceneHost host;
    ScopedInstall<SceneHost> install;
    Terrain* terrain = nullptr;
    std::vector<std::unique_ptr<BenchMound>> mounds;
};

// Classes a scene lot registers beside the document's and the objects' (once a program): the engine's first, the
// tools' after (and then every class initialised).
struct SceneClasses
{
    bool engine = false;
    bool tools = false;
};

// The software device of a 1024 x 768 window, the document's services (settings in memory, the data folder, the
// resource registries) and a new landscape. Made in two steps, so that a lot can install hosts of its own before
// the device and the scene, and taken down in two, so that it can restore them after the scene and the device.
class SceneLot
{
public:
    static constexpr uint32_t kWidth = 1024;
    static constexpr uint32_t kHeight = 768;

    // The classes registered and the services started. dataRoot answers the data folder's root; empty, the data
    // folder's own default.
    explicit SceneLot(SceneClasses classes = {}, const DataFileSystem::InstallFolderQuery& dataRoot = {});
    ~SceneLot();

    // The device and a new landscape; false (and ok false) without a software device.
    bool Open();
    // The scene and the device taken down (again by the destructor, harmlessly).
    void Close();
    // Gently rolling ground, height units at its crests, told to the terrain's tiles.
    void Roll(float height, float alongX, float alongZ, float phase = 0.0f);
    // One frame of the whole window seen from eye toward at: draw(context) fills it, then the render list is flushed
    // and the picture finished.
    template <class Draw>
    void Frame(const Vec3& eye, const Vec3& at, Draw&& draw)
    {
        ViewMatrix camera;
        camera.LookAt(eye, at, Vec3(0, 1, 0));
        Matrix projection;
        Matrix::SetPerspective(projection, 1.0f, static_cast<float>(kWidth) / kHeight, 6.0f, 30000.0f);
        device->BeginScene();
        DrawContext context(camera, projection, ScreenRect(0, 0, kWidth, kHeight));
        draw(context);
        context.FlushRenderItems();
        device->EndScene(context);
        device->WaitForFrame();
    }

    // The services, made in this order and restored in the reverse.
    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<DataFileSystem> files;
    RenderHost host;
    ScopedInstall<RenderHost> install;
    // The device and the landscape, once opened.
    bool ok = false;
    std::unique_ptr<SwDevice> device;
    Scene* scene = nullptr;
    Terrain* terrain = nullptr;
};
