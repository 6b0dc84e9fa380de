#pragma once

// Houses with what hangs on their walls: the house fixture with windows, doors and house lights made from the
// bundled models, and the scene's records of a saved landscape.

#include <algorithm>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "objects/structures/buildings/WallObjectKinds.h"
#include "tests/objects/structures/BuildingsFixture.h"

class WallObjectsFixture : public BuildingsFixture
{
protected:
    static void SetUpTestSuite()
    {
        BuildingsFixture::SetUpTestSuite();
        Window::InitClass();
        Door::InitClass();
        BuildingLight::InitClass();
    }

    // A wall object of the class from its defaults, hung on the wall nearest to the point and added to the scene.
    template <class T>
    T* Hang(int classId, const Vec3& near, bool add = true)
    {
        auto* object = static_cast<T*>(app.CreateObject(classId));
        const PropList& defaults = *WallObjectDefaults(classId);
        object->Init(defaults.GetString(WallObject::kPropModel, ""), Vec3(0, 0, 0),
                     defaults.GetFloat(WallObject::kPropElevation, 0.0f));
        object->SnapToNearestWall(near);
        if (add) {
            scene->AddObject(object, true);
            Settle();
        }
        return object;
    }
    Window* HangWindow(const Vec3& near, bool add = true) { return Hang<Window>(ClassIds::Window, near, add); }

    // The model's origin in the world.
    static Vec3 Origin(WallObject* object)
    {
        const Matrix m = object->GetTransform();
        return Vec3(m._41, m._42, m._43);
    }

    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    // The landscape without its block of class defaults (the seeds of the landscape fuzz target).
    static std::string WithoutDefaults(const std::string& file)
    {
        std::string text = file;
        const size_t begin = text.find("[DefaultProps]");
        const size_t end = text.find("[ViewSettings");
        if (begin != std::string::npos && end != std::string::npos && end > begin)
            text.erase(begin, end - begin);
        return text;
    }
    bool Open(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "wallobjects.qdt");
        Settle();
        return opened;
    }
    // The record of the first object of the class in a saved landscape, from its "[Class]=" line to the next record.
    static std::string Record(const std::string& file, const std::string& className, size_t* at = nullptr)
    {
        const size_t begin = file.find("[Class]=" + className + "\n");
        if (begin == std::string::npos)
            return std::string();
        size_t end = file.find("[Class]=", begin + 1);
        const size_t defaults = file.find("[DefaultProps]", begin);
        end = std::min(end, defaults);
        if (at)
            *at = begin;
        return file.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
    // The record's keys in order.
    static std::vector<std::string> Keys(const std::string& record)
    {
        std::vector<std::string> keys;
        size_t at = 0;
        while (at < record.size()) {
            const size_t end = record.find('\n', at);
            const std::string line = record.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (const size_t eq = line.find('='); eq != std::string::npos)
                keys.push_back(line.substr(0, eq));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return keys;
    }
};
