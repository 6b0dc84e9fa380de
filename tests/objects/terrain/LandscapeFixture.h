#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"

// A new landscape with its terrain, once nothing is pending: the settings over a store of their own, message boxes
// answered OK, the terrain at hand and frames run until it has caught up.
class LandscapeFixture : public SceneFixture
{
protected:
    void SetUp() override
    {
        storeInstall.Install(&store);
        settings = std::make_unique<Settings>(store);
        SceneFixture::SetUp();
        messageBoxesInstall.Install(&messageBoxes);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        messageBoxesInstall.Restore();
        SceneFixture::TearDown();
        settings.reset();
        storeInstall.Restore();
    }
    // The scene's terrain; a scene without one fails the test.
    Terrain& Ground()
    {
        auto* terrain = dynamic_cast<Terrain*>(scene->GetTerrain());
        if (!terrain)
            throw std::runtime_error("the scene has no terrain");
        return *terrain;
    }
    // Frames until nothing is pending.
    void Settle()
    {
        scene->Update();
        scene->Update();
    }
    // Objects of the class in the scene.
    std::vector<Object*> OfClass(int classId)
    {
        std::vector<Object*> found;
        for (int i = 0; i < scene->GetObjects().GetCount(); ++i)
            if (Object* object = scene->GetObjects().GetUpdateObject(i); object->IsKindOf(classId))
                found.push_back(object);
        return found;
    }

    MemorySettingsStore store;
    ScopedInstall<SettingsStore> storeInstall;
    std::unique_ptr<Settings> settings;
    AnsweringMessageBoxes messageBoxes{[](const std::string&, uint32_t, QWidget*) { return App::kIdOk; }};
    ScopedInstall<MessageBoxHost> messageBoxesInstall;
};
