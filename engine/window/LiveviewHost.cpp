/*
 * Empty defaults, plus the seam instantiation that the header declares extern.
 */
#include "engine/window/LiveviewHost.h"

template class Seam<LiveviewHost>;

void LiveviewHost::StopWalkthrough() {}

void LiveviewHost::MinimizeMainFrame() {}
