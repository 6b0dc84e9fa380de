#pragma once

// A landscape with its real terrain for the tests of fences, their gates and the lot boundary: the scene over a
// headless device with the scene's ground heights, ground-shaping test objects, and helpers that make fences, gates
// and boundaries from the bundled styles and models, set their properties and read saved landscapes.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "core/math/Matrix.h"
#include "objects/structures/LotBoundary.h"
#include "objects/structures/fences/Fence.h"
#include "objects/structures/fences/FenceGate.h"
#include "support/TestClass.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/objects/terrain/WithTerrain.h"

class FencesFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        TestModifier::Register();
        Fence::InitClass();
        FenceGate::InitClass();
        LotBoundary::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices(std::make_unique<HeadlessDevice>(true), HeadlessDevice::Api::Memory);
        if (HasFatalFailure())
            return;
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    TestModifier* Shaper(const Box& box, TestModifier::Rule rule, float value, float rise = 0.0f)
    {
        auto* shaper = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        shaper->bounds = box;
        shaper->rule = rule;
        shaper->value = static_cast<int16_t>(value * 16.0f);
        shaper->rise = rise;
        scene->AddObject(shaper, true);
        Settle();
        return shaper;
    }

    static Vec3List ListOf(const std::vector<Vec3>& points)
    {
        Vec3List list;
        for (const Vec3& p : points)
            list.PushBack(p);
        return list;
    }

    // A fence of the style through the points, added to the scene and built.
    Fence* MakeFence(const std::vector<Vec3>& points, const std::string& style = Fence::kDefaultStyle,
                     bool stepped = false, bool add = true)
    {
        auto* fence = static_cast<Fence*>(app.CreateObject(ClassIds::Fence));
        fence->Init(ListOf(points), Fence::kDefaultTexture, style, 0.0f, stepped, false);
        if (add) {
            scene->AddObject(fence, true);
            Settle();
        }
        return fence;
    }
    // A property set as the panel sets it, then the frames that rebuild.
    void Set(Object* object, int id, const std::string& text)
    {
        object->SetPropertyText(id, text, nullptr);
        Settle();
    }
    static std::string Get(Object* object, int id)
    {
        std::string text;
        object->GetPropertyText(id, text, nullptr);
        return text;
    }

    // A gate of the model and width in the fence nearest to the point, added to the scene.
    FenceGate* MakeGate(const Vec3& near, float width = 36.0f, const std::string& model = FenceGate::kDefaultModel,
                        bool add = true)
    {
        auto* gate = static_cast<FenceGate*>(app.CreateObject(ClassIds::FenceGate));
        gate->Init(model, width, 0.0f, false);
        gate->SnapToNearestFence(near);
        if (add) {
            scene->AddObject(gate, true);
            Settle();
        }
        return gate;
    }

    LotBoundary* MakeBoundary(const std::vector<Vec3>& points, uint32_t color = LotBoundary::kDefaultColor)
    {
        auto* boundary = static_cast<LotBoundary*>(app.CreateObject(ClassIds::LotBoundary));
        boundary->Init(ListOf(points), color);
        scene->AddObject(boundary, true);
        Settle();
        return boundary;
    }

    static Vec3 Origin(const Matrix& m) { return Vec3(m._41, m._42, m._43); }
    static float GroundLength(const Vec3& a, const Vec3& b)
    {
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    }

    std::string Saved()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    bool Open(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "fences.qdt");
        Settle();
        return opened;
    }
    // The record of the first object of the class in a saved landscape, from its "[Class]=" line to the next record.
    static std::string Record(const std::string& file, const std::string& className)
    {
        const size_t begin = file.find("[Class]=" + className + "\n");
        if (begin == std::string::npos)
            return std::string();
        const size_t end = std::min(file.find("[Class]=", begin + 1), file.find("[DefaultProps]", begin));
        return file.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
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

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};

// A straight run along x at z from x, of the length.
inline std::vector<Vec3> FenceRun(float x, float z, float length)
{
    return {{x, 0.0f, z}, {x + length, 0.0f, z}};
}
