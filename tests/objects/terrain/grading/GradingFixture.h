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
#include "tests/objects/terrain/LandscapeFixture.h"

class GradingFixture : public LandscapeFixture
{
protected:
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
};
