/*
 * Builds a fresh document for each test, puts objects into it and reads the results back as plain
 * values. Tests raise ground with a plateau, add walls or edgings along a list of points, and the
 * scene is settled after each addition so that later reads see the updated state. Results come
 * back as vertex positions, raw ground samples or saved text, and the text can be opened again to
 * compare records before and after.
 */
#pragma once

// A landscape with its real terrain for the tests of retaining walls and edgings: the scene over a headless device,
// the scene's ground heights installed as the program installs them, a plateau object that raises a box of the
// ground, and helpers that make walls and edgings and read their meshes back.

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "app/document/objects/SceneHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/io/PropertyStream.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshBufferLock.h"
#include "engine/mesh/MeshVertex.h"
#include "engine/model/Model.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/walls/Edging.h"
#include "objects/terrain/walls/RetWall.h"
#include "support/TestClass.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/app/document/TestPlaced.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/objects/terrain/WithTerrain.h"

// Width, height and sharpness are single values here; Wall() repeats each one for every point, so
// a spec can't describe a wall that varies along its length.
struct WallSpec
{
    std::vector<Vec3> points;
    bool closed = false;
    float width = 12.0f;
    float height = 60.0f;
    float cutHeight = 0.0f;
    bool cut = false;
    bool reverse = false;
    bool cap = true;
    bool level = false;
    bool autoHeight = false;
    float sharpness = 1.0f;
};

class WallsFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        TestModifier::Register();
        RetWall::InitClass();
        Edging::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices();
        // A fatal assertion inside StartServices() leaves only that function, so the failure has
        // to be checked here before the scene is used.
        if (HasFatalFailure())
            return;
        // Installed before NewDocument(), so the new document is already made with the scene's
        // ground heights in place.
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp failed fatally, so this can be reached without
        // a matching Install().
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    TestModifier* Plateau(const Box& box, float height)
    {
        auto* plateau = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        plateau->bounds = box;
        // A plateau for the walls to cut into.
        plateau->rule = TestModifier::Rule::kOverwrite;
        // Ground heights are held in sixteenths of a unit: 60 becomes 960. The cast drops any
        // finer fraction, and int16_t limits the height to just under 2048.
        plateau->value = static_cast<int16_t>(height * 16.0f);
        plateau->updatePriority = RetWall::kBand + 1;
        scene->AddObject(plateau, true);
        Settle();
        return plateau;
    }
    // With add false the wall is initialised but neither added to the scene nor settled.
    RetWall* Wall(const WallSpec& spec, bool add = true)
    {
        auto* wall = static_cast<RetWall*>(app.CreateObject(ClassIds::RetWall));
        Vec3List points;
        for (const Vec3& p : spec.points)
            points.PushBack(p);
        const size_t n = spec.points.size();
        // The sharpness, width and height lists must match the points one for one, hence n copies
        // of each.
        wall->Init(points, std::vector<float>(n, spec.sharpness), spec.closed, std::vector<float>(n, spec.width),
                   std::vector<float>(n, spec.height), spec.cutHeight, spec.cut, spec.autoHeight, spec.reverse,
                   spec.cap, spec.level);
        if (add) {
            scene->AddObject(wall, true);
            Settle();
        }
        return wall;
    }
    Edging* MakeEdging(const std::vector<Vec3>& at, bool closed, float width = 4.0f, float height = 6.0f)
    {
        auto* edging = static_cast<Edging*>(app.CreateObject(ClassIds::Edging));
        Vec3List points;
        for (const Vec3& p : at)
            points.PushBack(p);
        const size_t n = at.size();
        edging->Init(points, std::vector<float>(n, 1.0f), closed, std::vector<float>(n, width),
                     std::vector<float>(n, height));
        scene->AddObject(edging, true);
        Settle();
        return edging;
    }
    static std::vector<Mesh*> MeshesOf(Model* model)
    {
        std::vector<Mesh*> meshes;
        model->CollectMeshes(meshes);
        return meshes;
    }
    static std::vector<Vec3> PositionsOf(const Mesh& mesh)
    {
        std::vector<Vec3> out;
        MeshBufferLock<GfxVertexBuffer> lock(mesh.VertexBuffer, D3DLOCK_READONLY);
        // The pointer is good only while the lock is held, so the positions are copied out.
        const MeshVertex* v = lock.As<MeshVertex>();
        for (size_t i = 0; i < lock.CountOf<MeshVertex>(); ++i)
            out.push_back(v[i].position);
        return out;
    }
    static std::vector<Vec3> AllPositions(Model* model)
    {
        std::vector<Vec3> all;
        for (Mesh* mesh : MeshesOf(model)) {
            const std::vector<Vec3> p = PositionsOf(*mesh);
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }
    // The positions rounded to 1/100 unit and sorted: a set to compare meshes by, whatever their order.
    static std::vector<std::array<long, 3>> SortedSet(const std::vector<Vec3>& points)
    {
        std::vector<std::array<long, 3>> out;
        for (const Vec3& p : points)
            out.push_back({std::lround(p.x * 100.0f), std::lround(p.y * 100.0f), std::lround(p.z * 100.0f)});
        // std::unique removes only neighbouring duplicates, so the sort must come first.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
    // Takes the nearest grid sample without interpolating, in stored sixteenths. With a cell size
    // of 32, x = 50 gives 1.56 and picks column 2. The point must lie on the terrain, as the index
    // isn't range-checked.
    int16_t SampleAt(float x, float z)
    {
        Terrain& terrain = Ground();
        const int gx = static_cast<int>(std::lround(x / terrain.GetCellSize()));
        const int gz = static_cast<int>(std::lround(z / terrain.GetCellSize()));
        return terrain.Heights()[static_cast<size_t>(gz * terrain.GetWidth() + gx)];
    }
    std::string SaveText()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // Doesn't settle the scene, unlike the helpers that add objects.
    bool OpenText(const std::string& text)
    {
        return scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "walls.qdt");
    }
    // The records of the class in the saved landscape, in order, without their own handles (an open gives the
    // objects new ones).
    std::string RecordsOf(const std::string& className)
    {
        const std::string text = SaveText();
        std::string out;
        size_t at = 0;
        // The newline in the pattern keeps a class whose name merely begins with className from
        // matching.
        while ((at = text.find("[Class]=" + className + "\n", at)) != std::string::npos) {
            // npos is the largest size_t, so min picks whichever marker exists; with neither, the
            // record runs to the end of the text.
            const size_t end = std::min(text.find("\n[", at + 1), text.find("\nFilterCount=", at + 1));
            std::string record = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Drop the own handle's two lines (the first "Index" and "Magic").
            const size_t index = record.find("\nIndex=");
            // The + 1 steps over the newline before "Magic=", so this finds the one that ends that
            // line. Erasing up to it keeps the remaining lines separated. If Magic ends the
            // record, the result is npos and the erase runs to the end.
            const size_t afterMagic = record.find('\n', record.find("\nMagic=", index) + 1);
            record.erase(index, afterMagic - index);
            out += record + "\n";
            at = end == std::string::npos ? text.size() : end;
        }
        return out;
    }

    // Declared before groundInstall so that it is destroyed after it.
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};

// A square of the side centred on (x, z), corners clockwise or counter-clockwise seen from above.
inline std::vector<Vec3> Square(float x, float z, float side, bool clockwise)
{
    const float h = side * 0.5f;
    // Square(100, 200, 40, false) starts at (80, 180) and ends at (80, 220). Reversing also
    // changes the starting corner, to (80, 220).
    std::vector<Vec3> points{{x - h, 0, z - h}, {x + h, 0, z - h}, {x + h, 0, z + h}, {x - h, 0, z + h}};
    if (clockwise)
        std::reverse(points.begin(), points.end());
    return points;
}
