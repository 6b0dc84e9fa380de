#pragma once

#include <cstdint>

#include "platform/seam/Seam.h"

class DrawContext;

// What the viewport asks of the shell above it: the scene drawn into a frame, the work after each presented frame
// (the movie frame capture), the main frame's accelerator keys, offered before a key becomes input, and the tick of
// the first frame as soon as the window can show it. The shell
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
    // The view's window is shown and has the size its device took for the first frame: the frame tick that draws it
    // runs now. Default: nothing (the main loop's next tick draws it).
    virtual void DrawFirstFrame();
};

extern template class Seam<ViewportHost>;
