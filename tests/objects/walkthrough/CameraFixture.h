#pragma once

// A landscape with its terrain for the tests of camera paths: the scene over a headless device with the scene's
// ground heights, helpers that make camera paths and step their playback on a fixed clock.

#include <string>
#include <vector>

#include "app/document/Scene.h"
#include "app/document/SceneGroundHeightHost.h"
#include "core/base/FrameClock.h"
#include "core/geometry/GroundHeightHost.h"
#include "objects/walkthrough/LiveviewCamera.h"
#include "tests/app/document/SceneDeviceFixture.h"
#include "tests/objects/terrain/WithTerrain.h"

class CameraFixture : public WithTerrain<SceneDeviceFixture>
{
protected:
    static void SetUpTestSuite()
    {
        SceneDeviceFixture::SetUpTestSuite();
        LiveviewCamera::InitClass();
    }
    void SetUp() override
    {
        SceneDeviceFixture::SetUp();
        StartServices();
        if (HasFatalFailure())
            return;
        groundInstall.Install(&ground);
        scene->NewDocument();
        Settle();
    }
    void TearDown() override
    {
        FrameClock::SetRunningTime(0.0f);
        FrameClock::SetTimeStep(0.0f);
        groundInstall.Restore();
        SceneDeviceFixture::TearDown();
    }

    // A path through the points (each at its Elevation, 72, above the level 0), every corner smooth; with add, in
    // the scene.
    LiveviewCamera* MakeCamera(const std::vector<Vec3>& points, bool closed = false, const std::string& name = "Path",
                               bool add = true)
    {
        auto* camera = static_cast<LiveviewCamera*>(app.CreateObject(ClassIds::LiveviewCamera));
        Vec3List list;
        for (const Vec3& p : points)
            list.PushBack(p);
        const std::vector<float> none(points.size(), 0.0f);
        camera->Init(name, list, none, none, none, closed);
        if (add) {
            scene->AddObject(camera, true);
            Settle();
        }
        return camera;
    }
    // Every point of the channel set to the value.
    static void SetChannel(LiveviewCamera* camera, int channel, const std::vector<float>& values)
    {
        const LiveviewCamera::ChannelRange& range = LiveviewCamera::kChannelRanges[channel];
        camera->GetShape()->SetChannelInfo(channel, range.min, range.max, &values, false);
    }
    // The playback from its start on a clock at 1 s stepping by step seconds.
    static void StartPlayback(LiveviewCamera* camera, float step)
    {
        camera->BuildSegments();
        FrameClock::SetRunningTime(1.0f);
        FrameClock::SetTimeStep(step);
    }
    // One playback step, then the clock moves on.
    static void Step(LiveviewCamera* camera)
    {
        camera->Advance(false);
        FrameClock::SetRunningTime(FrameClock::GetRunningTime() + FrameClock::GetTimeStep());
    }

    SceneGroundHeightHost ground;
    ScopedInstall<GroundHeightHost> groundInstall;
};
