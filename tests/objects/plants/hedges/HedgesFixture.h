/*
 * Gives each hedge test a fresh document over real terrain and ways to shape the ground, plant a
 * hedge and pass the scene through its saved form. A test fills a HedgePlan, often with points
 * from Line, and MakeHedge turns it into a Hedge. Helpers that change the scene call Settle before
 * returning, so a test can look at the result at once.
 */
#pragma once

// A landscape with its real terrain for the tests of hedges: the scene over a headless device, the scene's ground
// heights installed as the program installs them, ground-shaping test objects, and helpers that make hedges.

#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/geometry/GroundHeightHost.h"
#include "engine/model/Model.h"
#include "engine/model/ModelNode.h"
#include "objects/plants/hedges/Hedge.h"
#include "objects/terrain/Terrain.h"
#include "support/TestClass.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/TestModifier.h"
#include "tests/objects/terrain/WithTerrain.h"

struct HedgePlan
{
    std::vector<Vec3> points;
    float width = 36.0f;
    float height = 48.0f;
    float roundness = 25.0f;
    float leafDensity = 50.0f;
    float sharpness = 0.0f;
};

class HedgesFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        TestModifier::Register();
        Hedge::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices(std::make_unique<HeadlessDevice>(true), api);
        // A fatal assertion inside StartServices only leaves that function, so the check stops the
        // set-up from going on without its services.
        if (HasFatalFailure())
            return;
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        // The ground heights are put back while the scene they were installed for has not yet been
        // torn down.
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    TestModifier* Shaper(const Box& box, TestModifier::Rule rule, float value, float rise = 0.0f)
    {
        auto* shaper = static_cast<TestModifier*>(app.CreateObject(TestModifier::classId));
        shaper->bounds = box;
        shaper->rule = rule;
        // The value is stored in sixteenths, cut toward zero: 2.5 becomes 40. It must stay below
        // 2048 in size to fit 16 bits.
        shaper->value = static_cast<int16_t>(value * 16.0f);
        shaper->rise = rise;
        scene->AddObject(shaper, true);
        Settle();
        return shaper;
    }
    Hedge* MakeHedge(const HedgePlan& plan, bool add = true)
    {
        auto* hedge = static_cast<Hedge*>(app.CreateObject(ClassIds::Hedge));
        Vec3List points;
        for (const Vec3& p : plan.points)
            points.PushBack(p);
        const size_t n = plan.points.size();
        // Init takes sharpness, width and height per point, so the plan's single values are
        // repeated n times. With add false the hedge is returned outside the scene and nothing is
        // settled.
        hedge->Init(points, std::vector<float>(n, plan.sharpness), std::vector<float>(n, plan.width),
                    std::vector<float>(n, plan.height), plan.leafDensity, plan.roundness);
        if (add) {
            scene->AddObject(hedge, true);
            Settle();
        }
        return hedge;
    }
    static ModelNode* LeafNode(Hedge& hedge)
    {
        ModelNode* root = hedge.GetModel()->GetRootNode();
        // Gives the root's first child, or null when there is no root or it has no children.
        return root && root->children.GetCount() > 0 ? root->children[0] : nullptr;
    }
    std::string SaveText()
    {
        const std::vector<uint8_t> bytes = scene->SaveToMemory();
        return std::string(bytes.begin(), bytes.end());
    }
    bool OpenText(const std::string& text)
    {
        const bool opened =
            scene->OpenFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), "hedges.qdt");
        Settle();
        return opened;
    }

    // The graphics backend under the headless device (the null device fails the calls a test names).
    HeadlessDevice::Api api = HeadlessDevice::Api::Memory;
    // Declared before groundInstall, so it is destroyed after it.
    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};

// A straight line of the length along x at z, starting at x.
inline std::vector<Vec3> Line(float x, float z, float length, int points = 2)
{
    std::vector<Vec3> out;
    // Both ends are included: x 100, length 200 and 3 points give 100, 200 and 300. At least 2
    // points are needed, as the step divides by points - 1.
    for (int i = 0; i < points; ++i)
        out.push_back({x + length * static_cast<float>(i) / static_cast<float>(points - 1), 0.0f, z});
    return out;
}
