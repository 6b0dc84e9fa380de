#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "app/base/App.h"
#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "core/io/DataFileSystem.h"
#include "engine/device/HeadlessDevice.h"
#include "engine/render/RenderList.h"
#include "engine/resources/Resources.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "support/LogCapture.h"
#include "tests/app/document/HeadlessStart.h"
#include "tests/app/document/SceneTestSupport.h"
#include "tests/objects/terrain/WithTerrain.h"

// Ends what a landscape on a headless device holds, in the order it needs: the render list, the application's
// objects, the settings (they hold environment maps of the registries), the device and the registries.
inline void EndHeadlessLandscape(App& app, std::unique_ptr<Settings>& settings, std::unique_ptr<HeadlessDevice>& device)
{
    RenderList::Get().Clear();
    app.ResetForTests();
    settings.reset();
    device.reset();
    Resources::Get().DeleteRegistries();
}

// A new landscape (a 448 x 448 terrain of 6-unit cells) on a headless device, with the log captured, the data
// folder's files, fresh resource registries and the settings; its terrain has had its first frame. A fatal failure
// in SetUp is the derived fixture's sign to return.
class HeadlessTerrainFixture : public WithTerrain<SceneFixture>
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        StartHeadless(log, files, device, settings, store);
        if (HasFatalFailure())
            return;
        scene->NewDocument();
        terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        ASSERT_NE(terrain, nullptr);
        scene->Update();
    }
    void TearDown() override
    {
        EndHeadlessLandscape(app, settings, device);
        files.reset();
        log.reset();
        SceneFixture::TearDown();
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<DataFileSystem> files;
    std::unique_ptr<HeadlessDevice> device;
    MemorySettingsStore store;
    std::unique_ptr<Settings> settings;
    Terrain* terrain = nullptr;
};
