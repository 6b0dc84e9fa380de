/*
 * Installs itself as the lightmap host on construction and restores the earlier state on
 * destruction, so a build run in between calls into the test. RunScenePass notes the builder
 * before it runs the test's scene, and CreateProgress keeps the build's cancel flag.
 * PumpPendingMessages needs both to cancel, so nothing is cancelled until a pass has run and a
 * display exists.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/lightmap/LightmapBuilder.h"
#include "engine/lightmap/LightmapHost.h"

// A lightmap host for the tests: its scene is a function run for every pass, its progress display records the
// range and the positions, and it can press Cancel while messages are pumped in a chosen pass.
class TestLightmapHost : public LightmapHost
{
public:
    class Progress : public LightmapProgress
    {
    public:
        explicit Progress(TestLightmapHost& owner) : host(owner) {}
        ~Progress() override { ++host.progressClosed; }
        void SetRange(int32_t range) override { host.ranges.push_back(range); }
        void SetPos(int32_t position) override { host.positions.push_back(position); }

    private:
        TestLightmapHost& host;
    };

    // The install member is declared last, so every field a call could touch is ready before this
    // body runs.
    TestLightmapHost() { install.Install(this); }
    ~TestLightmapHost() override { install.Restore(); }

    Box GetSceneBounds() const override { return bounds; }
    void RunScenePass(LightmapBuilder& builder) override
    {
        current = &builder;
        passesRun.push_back(builder.GetPass());
        // Calling an empty std::function throws, so a test without a scene still gets its passes
        // recorded.
        if (scene)
            scene(builder);
    }
    void CollectSceneLights(std::vector<LightEffect*>& out) const override
    {
        out.insert(out.end(), lights.begin(), lights.end());
    }
    std::string GetLandscapePath() const override { return landscapePath; }
    std::unique_ptr<LightmapProgress> CreateProgress(const std::string& text, bool* flag) override
    {
        caption = text;
        cancelFlag = flag;
        return std::make_unique<Progress>(*this);
    }
    void PumpPendingMessages() override
    {
        ++pumps;
        // The pointer stays set after the pass returns, so the builder must outlive any later
        // pump. The flag belongs to the caller of CreateProgress and must live as long.
        if (current && current->GetPass() == cancelInPass && cancelFlag)
            *cancelFlag = true;
    }
    void BeginWaitCursor() override { ++cursorShown; }
    void EndWaitCursor() override { ++cursorHidden; }

    std::function<void(LightmapBuilder&)> scene;
    Box bounds{Vec3(-50, -1, -50), Vec3(50, 20, 50)};
    std::vector<LightEffect*> lights;
    std::string landscapePath = "/home/user/gardens/Back Yard.lsc";
    int32_t cancelInPass = -1;

    LightmapBuilder* current = nullptr;
    std::vector<int32_t> passesRun;
    std::vector<int32_t> ranges;
    std::vector<int32_t> positions;
    std::string caption;
    bool* cancelFlag = nullptr;
    int pumps = 0;
    int cursorShown = 0;
    int cursorHidden = 0;
    int progressClosed = 0;

private:
    ScopedInstall<LightmapHost> install;
};
