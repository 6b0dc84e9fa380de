/*
 * Supplies the do-nothing default host and the seam instantiation its header declares extern.
 */
#include "app/view/ViewportHost.h"

template class Seam<ViewportHost>;

void ViewportHost::DrawScene(DrawContext&) {}

void ViewportHost::AfterFrame() {}

bool ViewportHost::OnAccelerator(int, uint32_t)
{
    return false;
}

void ViewportHost::DrawFirstFrame() {}
