#pragma once

#include <functional>
#include <utility>

#include "engine/device/RenderHost.h"
#include "testkit/DeviceScenes.h"

// The render host of a scene run: the frame a device draws when it captures the walkthrough background and the
// content of the images it renders are what the scene sets through its run; every other answer is the default
// host's (the light and settings the goldens were drawn with).
class SceneRunHost : public RenderHost
{
public:
    // Points the run's setters at this host.
    void Attach(SceneRun& run)
    {
        run.setFrameRenderer = [this](std::function<void()> render) { frame = std::move(render); };
        run.setImageContent = [this](std::function<void(DrawContext&)> draw) { content = std::move(draw); };
    }

    bool RenderFrame() override
    {
        if (!frame)
            return false;
        frame();
        return true;
    }
    void DrawSceneObjects(DrawContext& context) override
    {
        if (content)
            content(context);
    }

private:
    std::function<void()> frame;
    std::function<void(DrawContext&)> content;
};
