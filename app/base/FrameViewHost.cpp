/*
 * Answers for a frame that has no view, and the seam's one explicit instantiation.
 */
#include "app/base/FrameViewHost.h"

template class Seam<FrameViewHost>;

ViewMatrix FrameViewHost::GetCamera() const
{
    return ViewMatrix();
}

Matrix FrameViewHost::GetProjection() const
{
    return Matrix();
}

ScreenRect FrameViewHost::GetClientRect() const
{
    return ScreenRect();
}
