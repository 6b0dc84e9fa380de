#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

class DrawContext;

// What the viewport asks of the shell above it: the scene drawn into a frame, the work after each presented frame
// (the movie frame capture), and the main frame's accelerator keys, offered before a key becomes input. The shell
// installs its own at start-up; until then (and in tests that install nothing) the default host draws nothing, does
// nothing after a frame and takes no key.
class ViewportHost : public Seam<ViewportHost>
{
public:
    // Draws the scene into the frame. Default: nothing.
    virtual void DrawScene(DrawContext& context);
    // After each presented frame. Default: nothing.
    virtual void AfterFrame();
    // A key pressed in the viewport (Qt's key and modifiers); true when the main frame took it as an accelerator.
    // Default: false.
    virtual bool OnAccelerator(int qtKey, uint32_t qtModifiers);
};

extern template class Seam<ViewportHost>;
