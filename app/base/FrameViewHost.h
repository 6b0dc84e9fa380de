#pragma once

#include "core/math/Matrix.h"
#include "core/math/ScreenRect.h"
#include "core/math/ViewMatrix.h"
#include "platform/seam/Seam.h"

// What the application's frame (App::Render) asks of the view above it: the camera, the projection and the client
// rectangle the control list is drawn with. The view installs its own, which answers the current view's; until then,
// and in programs and tests without a view, the default host answers the identity camera and projection and the
// empty rectangle.
class FrameViewHost : public Seam<FrameViewHost>
{
public:
    // Default: the identity camera.
    virtual ViewMatrix GetCamera() const;
    // Default: the identity.
    virtual Matrix GetProjection() const;
    // Default: the empty rectangle.
    virtual ScreenRect GetClientRect() const;
};

extern template class Seam<FrameViewHost>;
