#pragma once

#include "platform/seam/Seam.h"

// What the walkthrough window asks of the walkthrough it shows, beside the input it sends to the input target: the
// end of the walkthrough when the user closes the window, and the main frame minimised when a system key leaves
// full screen. The scene installs its own while it exists; until then (and in tests that install nothing) nothing
// happens.
class LiveviewHost : public Seam<LiveviewHost>
{
public:
    // Stops the walkthrough. Default: nothing.
    virtual void StopWalkthrough();
    // Minimises the main frame. Default: nothing.
    virtual void MinimizeMainFrame();
};

extern template class Seam<LiveviewHost>;
