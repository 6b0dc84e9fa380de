#pragma once

#include "app/view/ViewportHost.h"

// The shell's answers to the viewport: the scene draws itself into the frame and does its work after it (through
// Scene::Get, nothing without a scene), the main frame takes its accelerator keys (none without a main frame), and
// the first frame's tick runs as soon as the view can show it (App::TickForFirstFrame).
class AppViewportHost : public ViewportHost
{
public:
    void DrawScene(DrawContext& context) override;
    void AfterFrame() override;
    bool OnAccelerator(int qtKey, uint32_t qtModifiers) override;
    void DrawFirstFrame() override;
};
