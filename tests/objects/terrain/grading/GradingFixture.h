#pragma once

// A new landscape with its terrain for the tests of the grading objects: objects made by class id, the ground's
// samples read back, frames run until the terrain has caught up, landscapes saved and opened in memory.

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/document/Scene.h"
#include "app/document/Settings.h"
#include "app/document/objects/SceneHost.h"
#include "objects/terrain/Terrain.h"
#include "platform/settings/MemorySettingsStore.h"
#include "tests/app/base/AnsweringMessageBoxes.h"
#include "tests/app/document/SceneTestSupport.h"

class GradingFixture : public SceneFixture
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
    template <class T>
    T* Make(int classId)
    {
        return static_cast<T*>(app.CreateObject(classId));
    }
    // Adds the object to the scene and lets the terrain catch up.
    template <class T>
    T* Place(T* object)
    {
        scene->AddObject(object, true);
        Settle();
        return object;
    }
    int16_t At(int x, int z) { return Ground().Heights()[static_cast<size_t>(z * Ground().GetWidth() + x)]; }
    // The sample nearest to the world point.
    int16_t Near(float x, float z)
    {
        const float inv = Ground().GetInvCellSize();
        return At(static_cast<int>(std::lround(x * inv)), static_cast<int>(std::lround(z * inv)));
    }
    bool Flat()
    {
        for (int16_t h : Ground().Heights())
            if (h != 0)
                return false;
        return true;
    }
    std::vector<int16_t> Grid() { return Ground().Heights(); }
    std::string SaveText()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    bool OpenText(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "grading.qdt");
        Settle();
        return opened;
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
