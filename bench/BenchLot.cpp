/*
 * Builds the worlds the benchmarks run on and starts the benchmark library. A terrain lot pairs a
 * bare terrain with a host that lists mounds as modifiers, and each mound adds its bump to the
 * height samples it is handed. A scene lot starts the services in its constructor, then makes the
 * device and landscape in a separate step that must succeed before anything is rolled or drawn.
 * Both work on process-wide state (the class registry, and the object table or the application),
 * which they reset on construction, so lots should live one after another.
 */
#include "bench/BenchLot.h"

#include <random>

#include <benchmark/benchmark.h>

#include "app/base/App.h"
#include "app/document/DocumentClasses.h"
#include "app/document/Scene.h"
#include "core/base/ClassRegistry.h"
#include "core/base/ClassTable.h"
#include "core/base/ObjectTable.h"
#include "engine/EngineClasses.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "objects/ObjectClasses.h"
#include "objects/terrain/Terrain.h"
#include "platform/gfx/gl/GfxApiFactory.h"
#include "testkit/SoftSceneRunner.h"
#include "tools/ToolClasses.h"

BenchMound::BenchMound(const ObjectHandle& ownHandle) : Object(ownHandle) {}

const Box& BenchMound::GetBounds()
{
    return bounds;
}

Matrix BenchMound::GetTransform()
{
    return Matrix();
}

void BenchMound::SetTransform(const Matrix&) {}

int BenchMound::ModifiesTerrain() const
{
    return 1;
}

void BenchMound::ApplyToTerrain(Terrain& terrain, int16_t* heights)
{
    GridRect rect;
    // A box that yields no cell rectangle leaves the samples untouched.
    if (!terrain.WorldBoxToCellRect(bounds, rect))
        return;
    const float w = static_cast<float>(rect.Width()), h = static_cast<float>(rect.Height());
    for (int z = rect.top; z < rect.bottom; ++z)
        for (int x = rect.left; x < rect.right; ++x) {
            // Sampling at cell centres keeps the bump symmetric: over 4 cells u is 0.125, 0.375,
            // 0.625, 0.875, so the sine gives about 0.38, 0.92, 0.92, 0.38.
            const float u = (static_cast<float>(x - rect.left) + 0.5f) / w;
            const float v = (static_cast<float>(z - rect.top) + 0.5f) / h;
            const float bump = std::sin(3.14159f * u) * std::sin(3.14159f * v);
            int16_t& sample = heights[z * terrain.GetWidth() + x];
            // Added rather than assigned, so overlapping mounds pile up; the cast drops the bump's
            // fraction.
            sample = static_cast<int16_t>(sample + static_cast<int16_t>(height * bump));
        }
}

Object* BenchSceneHost::GetTerrain() const
{
    return terrain;
}

void RegisterBenchObjectClasses()
{
    static const bool registered = [] {
        InstallObjectClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        return true;
    }();
    (void)registered;
}

// ---- TerrainLot

TerrainLot::TerrainLot()
{
    RegisterBenchObjectClasses();
    ObjectTable::Get().Reset();
    install.Install(&host);
    terrain = static_cast<Terrain*>(ObjectTable::Get().CreateObject(ClassIds::Terrain));
    host.terrain = terrain;
}

void TerrainLot::Rebuild()
{
    terrain->InvalidateCells();
    terrain->UpdateDirtyRegion();
}

void TerrainLot::AddMounds(int count, float side, float from, float to, float height)
{
    // The fixed seed is set anew in each call, so a repeated call with the same range puts its
    // mounds at the same corners.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(from, to);
    for (int i = 0; i < count; ++i) {
        auto mound = std::make_unique<BenchMound>(ObjectHandle());
        const Vec3 corner(place(random), 0.0f, place(random));
        mound->bounds = Box(corner, corner + Vec3(side, 0.0f, side));
        mound->height = height;
        // The host keeps a bare pointer while the lot's list owns the mound, so a mound dropped
        // from one must leave the other too.
        host.modifiers.push_back(mound.get());
        mounds.push_back(std::move(mound));
    }
}

void TerrainLot::DragStep(BenchMound& mound, float& offset)
{
    // The old box is marked before the move and the new one after it, so the single update covers
    // both the ground left behind and the ground now raised.
    terrain->InvalidateBox(mound.bounds);
    // The test precedes the step, so the offset runs 0, 6, ... 48, 54 and then returns to 0.
    offset = offset > 50.0f ? 0.0f : offset + 6.0f;
    mound.bounds = Box(Vec3(1100.0f + offset, 0.0f, 1100.0f), Vec3(1340.0f + offset, 0.0f, 1340.0f));
    terrain->InvalidateBox(mound.bounds);
    terrain->UpdateDirtyRegion();
}

// ---- SceneLot

SceneLot::SceneLot(SceneClasses classes, const DataFileSystem::InstallFolderQuery& dataRoot)
{
    // Runs for the first scene lot only, whose choice of classes then holds for the whole program.
    static const bool registered = [classes] {
        if (classes.engine)
            InstallEngineClasses();
        InstallDocumentClasses();
        InstallObjectClasses();
        if (classes.tools)
            InstallToolClasses();
        ClassTable::RegisterAll(ClassRegistry::Get());
        if (classes.tools)
            ClassRegistry::Get().InitClasses();
        return true;
    }();
    (void)registered;
    App::Get().ResetForTests();
    storeInstall.Install(&store);
    settings = std::make_unique<Settings>(store);
    UseMemoryWindowOfSize(kWidth, kHeight);
    files = dataRoot ? std::make_unique<DataFileSystem>(dataRoot) : std::make_unique<DataFileSystem>();
    Resources::Get().CreateRegistries();
    install.Install(&host);
}

SceneLot::~SceneLot()
{
    // Runs before the registries are deleted, since the settings hold resources that live in them.
    Close();
    install.Restore();
    Resources::Get().DeleteRegistries();
    files.reset();
    GfxSetApiFactory({});
    storeInstall.Restore();
}

bool SceneLot::Open()
{
    static int window = 0;
    device = std::make_unique<SwDevice>();
    // The address of a static int serves as a non-null window handle.
    ok = device->Init(reinterpret_cast<GfxWindow>(&window), nullptr);
    if (!ok)
        return false;
    scene = Scene::Create();
    scene->NewDocument();
    terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
    return true;
}

void SceneLot::Close()
{
    RenderList::Get().Clear();
    App::Get().ResetForTests();
    // The settings hold the environment maps, which live in the registries.
    settings.reset();
    device.reset();
}

void SceneLot::Roll(float height, float alongX, float alongZ, float phase)
{
    int16_t* heights = terrain->GetHeights();
    for (int z = 0; z < terrain->GetHeight(); ++z)
        for (int x = 0; x < terrain->GetWidth(); ++x)
            heights[z * terrain->GetWidth() + x] = static_cast<int16_t>(
                height * std::sin(alongX * static_cast<float>(x) + phase) * std::cos(alongZ * static_cast<float>(z)));
    // The samples were written directly, so the terrain has to be told that all of them changed.
    terrain->InvalidateAll();
}

int RunBenchmarks(int argc, char** argv)
{
    // Takes the flags the library knows out of the arguments, so whatever remains is reported as
    // unrecognised.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
