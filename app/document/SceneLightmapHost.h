#pragma once

#include "engine/lightmap/LightmapHost.h"

// The scene's answers to the lightmap bake: the bounds of the scene's saved objects (the terrain included, the
// excluded objects left out), one pass over the scene's objects (Scene::RenderObjects), the lamps of the scene's
// effect list, the landscape file's path, the pending window messages (PumpPendingMessages) and the wait cursor of
// the scene's shell. Without a scene it answers as the default host. Its progress display shows nothing: the shell
// installs a host of its own over this one that shows the progress dialog.
class SceneLightmapHost : public LightmapHost
{
public:
    Box GetSceneBounds() const override;
    void RunScenePass(LightmapBuilder& builder) override;
    void CollectSceneLights(std::vector<LightEffect*>& lights) const override;
    std::string GetLandscapePath() const override;
    // The display of MakeProgressDisplay; the host keeps the cancel flag while the display lives.
    std::unique_ptr<LightmapProgress> CreateProgress(const std::string& caption, bool* cancelFlag) final;
    // Dispatches the waiting events. When the program is asked to quit meanwhile, the cancel flag of the live
    // progress display is set, so the bake stops at once and the main loop can end the program.
    void PumpPendingMessages() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;

protected:
    // The progress display itself: one that shows nothing here.
    virtual std::unique_ptr<LightmapProgress> MakeProgressDisplay(const std::string& caption, bool* cancelFlag);

private:
    class TrackedProgress;

    // The cancel flag of the live progress display (null: none, or no display).
    bool* cancelFlag = nullptr;
};
