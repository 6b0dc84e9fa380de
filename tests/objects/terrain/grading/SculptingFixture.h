#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "objects/terrain/grading/HeightGrid.h"
#include "objects/terrain/grading/HeightMap.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/HeadlessTerrainFixture.h"
#include "tests/objects/terrain/LandscapeText.h"

// A new landscape (a 448 x 448 terrain of 6-unit cells) on a headless device, so that height maps read their
// pictures as in the program, with the data folder's files and a scratch folder for pictures made by the tests.
class SculptingFixture : public HeadlessTerrainFixture
{
protected:
    void SetUp() override
    {
        HeadlessTerrainFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The second frame: nothing is pending.
        scene->Update();
        scratch = std::filesystem::temp_directory_path() /
                  ("brellow-sculpting-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch);
    }
    void TearDown() override
    {
        HeadlessTerrainFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }
    // The sample nearest below the world point, in sixteenths.
    int SampleAt(float x, float z)
    {
        Terrain& ground = Ground();
        const int gx = static_cast<int>(x / ground.GetCellSize());
        const int gz = static_cast<int>(z / ground.GetCellSize());
        return ground.Heights()[static_cast<size_t>(gz * ground.GetWidth() + gx)];
    }
    HeightGrid* AddGrid(const Vec3& centre, float width, float length, int nu, int nv, float angle = 0.0f)
    {
        auto* grid = static_cast<HeightGrid*>(app.CreateObject(ClassIds::HeightGrid));
        grid->Init(centre, width, length, nu, nv, angle);
        scene->AddObject(grid, true);
        return grid;
    }
    HeightMap* AddMap(const std::string& picture, const Vec3& centre, float width, float length, float height,
                      float angle = 0.0f)
    {
        auto* map = static_cast<HeightMap*>(app.CreateObject(ClassIds::HeightMap));
        map->Init(picture, centre, width, length, height, angle);
        scene->AddObject(map, true);
        return map;
    }

    std::filesystem::path scratch;
};
